#include "vocalis/fst/io/split_string.h"

#include <cstring>

namespace nlp_fst {

void SplitString(char* text, const char* delimiters, std::vector<char*>* pieces, bool omit_empty) {
  for (char* piece = text;;) {
    char* const end = piece + std::strcspn(piece, delimiters);
    const bool last = *end == '\0';
    *end = '\0';
    if (!omit_empty || end != piece) pieces->push_back(piece);
    if (last) return;
    piece = end + 1;
  }
}

}  // namespace nlp_fst
