#include "vocalis/japanese/text/chunk_splitter.h"

#include "base/logging.h"
#include "vocalis/japanese/kiru/text_util.h"

namespace speech::japanese {

std::unique_ptr<ChunkSplitter> ChunkSplitter::Create(const std::set<std::string>& keys) {
  std::unique_ptr<MarisaTrie> trie = MarisaTrie::Build({keys.begin(), keys.end()});
  if (!trie) return nullptr;
  return std::unique_ptr<ChunkSplitter>(new ChunkSplitter(std::move(trie)));
}

std::vector<std::string> ChunkSplitter::Split(std::string_view word) const {
  std::vector<std::string> pieces;
  if (word.empty()) {
    LOG(ERROR) << "Input word is empty.";
    return pieces;
  }
  while (!word.empty()) {
    std::string key;
    // An empty key would match without using up anything and never end the word: such a key
    // counts as no match.
    if (!TrieLongestPrefix(*trie_, word, &key) || key.empty()) {
      key = std::string(word.substr(0, kiru::Utf8CharLength(word[0])));
    }
    word.remove_prefix(std::min(key.size(), word.size()));
    pieces.push_back(std::move(key));
  }
  return pieces;
}

}  // namespace speech::japanese
