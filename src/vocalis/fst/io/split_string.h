// Cutting a text into pieces in place, for the readers of label and symbol text.
#pragma once

#include <vector>

namespace nlp_fst {

// Overwrites each character of the NUL-terminated `text` that occurs in `delimiters` with a NUL,
// and appends a pointer to each piece, in order, to `pieces`, which is not cleared first. With
// `omit_empty`, the empty pieces (between two delimiters in a row, or before or after a delimiter
// at either end) are left out. The pieces point into `text`.
void SplitString(char* text, const char* delimiters, std::vector<char*>* pieces, bool omit_empty);

}  // namespace nlp_fst
