// The rules of the sample English front end's grammar archive, over bytes.
//
// "TOKENIZE_AND_CLASSIFY" reads everyday text: words (with inner apostrophes; hyphens split them),
// cardinals with or without thousands commas, negative and decimal numbers (also "-.5" and ".5"),
// ordinals such as "29th", percentages, fractions ("1/2", "1 1/2", "½"), numbers joined by points
// such as "2.3.2" or "127.0.0.1", scientific notation ("1.5e-3"), money in dollars, pounds and
// euros (also "$4.5 million", "$5k", "-$5", "5€") and cents ("75¢"), times such as "10:30 a.m." or
// "09:57:35", dates such as "December 29, 2026", "29 Dec 2026", "7/3/92", "2020/03/26",
// "2000-02-12" or "07/10" (a month and a day of two digits each, one with a leading zero, or after
// a word such as "on" or after such a date and "and", "to" or a comma: "the 11/23" and "PDP-11/24"
// are model numbers), years after a word such as "in" ("nineteen ninety six"; before 1700 only
// where no count would stand, "In 1469 Gutenberg", not "in 1380 ms") or after the time of a log's
// date ("Oct 18 09:40:57 1994"), decades ("the 1980s"), digits grouped the SI way ("299 792 458",
// "1.602 176 634"; five groups are a list) and "No. 6". A minus sign or a point begins a number
// after a space, a mark or the start of the text, and a number or symbol straight after a word
// ("v8.6", "x=-2") is read with the word kept whole. A number with a leading zero ("007") is read
// digit by digit. Two numbers that only white space separates ("20 7") have a short pause between
// them. In formulas "*" is "times" between numbers, after a closing bracket or a power of ten and
// between a number or a one-letter name and another, "**" and a caret after a number, a closing
// bracket or a one-letter name are powers ("x^2"), and a hyphen between a one-letter name of its
// own (not "2023c-1") and a number ("n-1", "(U-12)") or, inside a bracket or before a closing
// bracket or an operator, another such name ("(n-k)"; not a range, "(a-z)"), one between a number
// and a lower-case name before a closing bracket or an operator ("(1-x)", "1-x^2"; not a label,
// "section 3-k"), one before a number after a power or an operator ("2^31-1"), and a spaced one
// between numbers or one-letter names that an operator or bracket shows to be a formula ("5 - 3 =
// 2", "x = n - 1") is "minus". Quotes are dropped, commas, semicolons, colons, brackets, ruled
// lines and dashes (and a hyphen between numbers) are short pauses, and ".", "!" and "?" end a
// phrase. White space (ASCII's and Unicode's, such as the no-break space) separates tokens;
// combining marks after a letter and a byte-order mark that opens the text are not read, and a
// Latin letter with marks is read as the plain letter (latin_letters.inc). Any other well-formed
// UTF-8 character that it does not read becomes a token of `letters` that "ALL" does not say, so
// that the verbaliser logs it and goes on; text that is not UTF-8 has no reading.
//
// "ALL" says each class in words, whole numbers up to 999 trillion; a longer number is read digit
// by digit. Money in whole hundredths is said in units and subunits ("twelve dollars and ninety
// nine cents"), any other amount from its point ("four point five dollars").
#pragma once

#include "vocalis/fst/vector_fst.h"

namespace samples {

// The number scheme whose factorised digits the "ALL" rule reads.
inline constexpr char kEnglishNumberScheme[] = "WShort";

// The tokenising rule is built on the first call, and each call returns a copy of it.
nlp_fst::StdVectorFst EnglishTokenizeRule();
nlp_fst::StdVectorFst EnglishVerbalizeRule();

}  // namespace samples
