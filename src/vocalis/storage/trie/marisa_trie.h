// A static set of strings with dense ids, held in a trie of the marisa-trie library. Nothing here
// throws: the library's failures become null, false or "absent". A trie never changes, so threads
// may share it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace marisa {
class Trie;
}

namespace speech {

class MarisaTrie {
 public:
  // Each factory returns null after one ERROR line when the library fails.

  // `flags` are the library's build options. Duplicate keys count once.
  static std::unique_ptr<MarisaTrie> Build(const std::vector<std::string>& keys, int flags = 0);

  // Uses a serialised trie in place; the bytes must outlive it. The library checks the sizes of an
  // image's sections but trusts what they hold.
  static std::unique_ptr<MarisaTrie> Map(const void* address, size_t size);

  // As Map, on a copy of the bytes.
  static std::unique_ptr<MarisaTrie> Read(std::string_view bytes);

  ~MarisaTrie();

  const marisa::Trie& trie() const { return *trie_; }

 private:
  MarisaTrie();
  void MapCopy(const void* address, size_t size);

  std::vector<uint64_t> image_;  // Empty unless the trie stands on a copy of its own.
  std::unique_ptr<marisa::Trie> trie_;
};

// The id of `key`, below TrieSize, or -1 when it is absent.
int32_t TrieLookup(const MarisaTrie& trie, std::string_view key);

// The number of keys.
size_t TrieSize(const MarisaTrie& trie);

// The key with that id, or the empty string for an unknown id.
std::string TrieRestore(const MarisaTrie& trie, uint32_t id);

// The longest key that `text` starts with. Returns false and leaves `key` alone when there is none.
bool TrieLongestPrefix(const MarisaTrie& trie, std::string_view text, std::string* key);

// The image that MarisaTrie::Map and MarisaTrie::Read take.
bool TrieSerialize(const MarisaTrie& trie, std::string* bytes);

}  // namespace speech
