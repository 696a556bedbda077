#include "vocalis/synthesis/linguistic/labels/label_question.h"

#include <cstring>
#include <string_view>

namespace speech::fenra::hmm {

bool GlobMatch(const char* text, const char* pattern, int depth, int limit) {
  for (;;) {
    if (depth > limit) return false;
    if (*text == '\0' && *pattern == '\0') return true;
    if (*pattern == '*') {
      if (GlobMatch(text + 1, pattern, depth + 1, limit)) return true;
      ++pattern;
      continue;
    }
    if (*text != *pattern && *pattern != '?') return false;
    ++text;
    ++pattern;
    ++depth;
    ++limit;
  }
}

bool PattMatch(const char* text, const char* pattern) {
  int stars = 0;
  int wildcards = 0;
  int others = 0;
  const size_t length = std::strlen(pattern);
  for (size_t i = 0; i < length; ++i) {
    if (pattern[i] == '*') {
      ++stars;
    } else {
      wildcards += pattern[i] == '?';
      ++others;
    }
  }
  if (stars == 2 && wildcards == 0 && pattern[0] == '*' && pattern[length - 1] == '*') {
    return std::string_view(text).find(std::string_view(pattern + 1, length - 2)) !=
           std::string_view::npos;
  }
  return GlobMatch(text, pattern, 0, static_cast<int>(std::strlen(text)) - others);
}

bool PattMatchQuestion::Answer(const Predictee& predictee) const {
  // Trees of pattern questions are asked only about labels.
  const char* label = static_cast<const PattMatchPredictee&>(predictee).label().c_str();
  for (const std::string& pattern : patterns_) {
    if (PattMatch(label, pattern.c_str())) return true;
  }
  return false;
}

}  // namespace speech::fenra::hmm
