// The rules of the sample English front end's grammar archive, over bytes.
//
// "TOKENIZE_AND_CLASSIFY" reads everyday text: words (with inner apostrophes; hyphens split them),
// cardinals with or without thousands commas, negative and decimal numbers, ordinals such as
// "29th", percentages, money in dollars, pounds and euros (also "$4.5 million"), times such as
// "10:30 a.m." and dates such as "December 29, 2026" or "29 Dec 2026". Quotes are dropped, commas,
// semicolons, colons, brackets and dashes are short pauses, and ".", "!" and "?" end a phrase.
// Space, tabs and newlines separate tokens.
//
// "ALL" says each class in words, numbers up to 999 trillion.
#pragma once

#include "vocalis/fst/vector_fst.h"

namespace samples {

// The number scheme whose factorised digits the "ALL" rule reads.
inline constexpr char kEnglishNumberScheme[] = "WShort";

nlp_fst::StdVectorFst EnglishTokenizeRule();
nlp_fst::StdVectorFst EnglishVerbalizeRule();

}  // namespace samples
