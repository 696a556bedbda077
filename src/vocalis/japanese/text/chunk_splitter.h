// Cuts a word into the longest pieces that a fixed set of keys knows, and single characters
// between them.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/storage/trie/marisa_trie.h"

namespace speech::japanese {

class ChunkSplitter {
 public:
  // Null when the trie cannot be built (logged). A splitter without its trie would cut every word
  // into single characters, so every reading built from its pieces would be wrong long after the
  // one line at set-up; callers refuse to set up instead.
  static std::unique_ptr<ChunkSplitter> Create(const std::set<std::string>& keys);

  // The pieces of `word`; an empty word logs an error and has none.
  std::vector<std::string> Split(std::string_view word) const;

 private:
  explicit ChunkSplitter(std::unique_ptr<MarisaTrie> trie) : trie_(std::move(trie)) {}

  std::unique_ptr<MarisaTrie> trie_;
};

}  // namespace speech::japanese
