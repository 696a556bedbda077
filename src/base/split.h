// Splitting byte strings at delimiters.
//
//   Split("a,,b", ByChar{','})                      gives "a", "", "b"
//   Split("a b\tc", ByAnyOf{" \t"}, kSkipEmpty)     gives "a", "b", "c"
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace base {

// A delimiter's Find() views its next occurrence at or after a position, or the empty text at the
// end when there is none. An empty literal or set separates every byte from the next.
struct ByChar {
  std::string_view Find(std::string_view text, size_t position) const;
  char delimiter;
};

struct ByString {
  std::string_view Find(std::string_view text, size_t position) const;
  std::string_view delimiter;
};

struct ByAnyOf {
  std::string_view Find(std::string_view text, size_t position) const;
  std::string_view delimiters;
};

enum EmptyPieces { kKeepEmpty, kSkipEmpty };

// Yields the pieces of a text one by one, as views into it.
template <typename Delimiter>
class StringSplitter {
 public:
  // With a piece limit other than 0, the last piece holds all the rest of the text.
  StringSplitter(std::string_view text, Delimiter delimiter, EmptyPieces empty = kKeepEmpty,
                 int piece_limit = 0)
      : text_(text), delimiter_(delimiter), empty_(empty), piece_limit_(piece_limit) {}

  // False when there are no more pieces.
  bool Next(std::string_view* piece) {
    while (!done_) {
      const std::string_view found = ++piece_count_ == piece_limit_
                                         ? text_.substr(text_.size())
                                         : delimiter_.Find(text_, position_);
      const size_t end = found.data() - text_.data();
      *piece = text_.substr(position_, end - position_);
      position_ = end + found.size();
      done_ = end == text_.size();
      if (empty_ == kKeepEmpty || !piece->empty()) return true;
    }
    return false;
  }

  void AppendTo(std::vector<std::string>* pieces) {
    for (std::string_view piece; Next(&piece);) pieces->emplace_back(piece);
  }

 private:
  std::string_view text_;
  Delimiter delimiter_;
  EmptyPieces empty_;
  int piece_limit_;
  int piece_count_ = 0;
  size_t position_ = 0;
  bool done_ = false;
};

template <typename Delimiter>
std::vector<std::string> Split(std::string_view text, Delimiter delimiter,
                               EmptyPieces empty = kKeepEmpty, int piece_limit = 0) {
  std::vector<std::string> pieces;
  StringSplitter(text, delimiter, empty, piece_limit).AppendTo(&pieces);
  return pieces;
}

// Both split at every byte of the set and append to `pieces`.
void SplitKeepingEmpty(std::string_view text, std::string_view delimiters, int piece_limit,
                       std::vector<std::string>* pieces);
void SplitSkippingEmpty(std::string_view text, std::string_view delimiters,
                        std::vector<std::string>* pieces);

// Splits a line such as "key=a,b". Without value delimiters, the rest of the line is one value.
// False when there is no key delimiter or no value; the key is set if it was found.
bool SplitKeyAndValues(std::string_view line, std::string_view key_value_delimiters,
                       std::string_view value_delimiters, std::string* key,
                       std::vector<std::string>* values);

// Splits a line such as "a=1 b=2". A malformed pair is kept as far as it was understood, and makes
// the result false.
bool SplitStringIntoKeyValuePairs(std::string_view line, std::string_view key_value_delimiters,
                                  std::string_view pair_delimiters,
                                  std::vector<std::pair<std::string, std::string>>* pairs);

}  // namespace base
