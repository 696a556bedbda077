// The rules of the sample English front end's grammar archive, over bytes.
//
// "TOKENIZE_AND_CLASSIFY" reads everyday text: words (with inner apostrophes; hyphens split them),
// cardinals with or without thousands commas, negative and decimal numbers, ordinals such as
// "29th", percentages, money in dollars, pounds and euros (also "$4.5 million"), times such as
// "10:30 a.m." and dates such as "December 29, 2026" or "29 Dec 2026". Quotes are dropped, commas,
// semicolons, colons, brackets and dashes are short pauses, and ".", "!" and "?" end a phrase.
// White space (ASCII's and Unicode's, such as the no-break space) separates tokens; combining
// marks after a letter and a byte-order mark that opens the text are not read. Any other
// well-formed UTF-8 character that it does not read becomes a token of `letters` that "ALL" does
// not say, so that the verbaliser logs it and goes on; text that is not UTF-8 has no reading.
//
// "ALL" says each class in words, whole numbers up to 999 trillion; a longer number is read digit
// by digit.
#pragma once

#include "vocalis/fst/vector_fst.h"

namespace samples {

// The number scheme whose factorised digits the "ALL" rule reads.
inline constexpr char kEnglishNumberScheme[] = "WShort";

nlp_fst::StdVectorFst EnglishTokenizeRule();
nlp_fst::StdVectorFst EnglishVerbalizeRule();

}  // namespace samples
