// Strings with dense ids, inside a data file. Stored as a 32-bit length, a trie image of that
// length (none for 0) and zeros up to a multiple of 4.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/storage/stored_bytes.h"
#include "vocalis/storage/trie/marisa_trie.h"

namespace speech::fenra {

// A dictionary is either built (Add, then Build) or read; until then every look-up fails. Threads
// may share it for look-ups. Build, Read and Write log their failures.
class MarisaDictionary {
 public:
  // The build configuration that gives the smallest trie: five levels.
  static constexpr int MAXIMUM = 5;

  void Add(std::string key) { pending_keys_.push_back(std::move(key)); }

  // Builds the trie of all keys added so far; without any it changes nothing. `configuration` holds
  // the trie library's build flags.
  bool Build(int configuration);

  // Uses the image in place when the file is in memory, which must then outlive the dictionary. A
  // failure leaves no trie.
  bool Read(tts::FileResource& file);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const;

  // The number of keys of the trie, or of those added when there is none.
  int Size() const;

  // An absent key gives false and the id with all bits set.
  bool Find(std::string_view key, uint32_t* id) const;
  bool Contains(std::string_view key) const;

  // The longest key that `text` starts with.
  bool FindLongestPrefix(std::string_view text, std::string* key) const;

  // False for an unknown id, and for the empty key.
  bool KeyOf(uint32_t id, std::string* key) const;

  const std::vector<std::string>& pending_keys() const { return pending_keys_; }

 private:
  bool Serialize(std::string* image) const;

  std::vector<std::string> pending_keys_;
  StoredBytes image_;  // What a trie that was read stands on.
  uint32_t trie_size_ = 0;
  std::unique_ptr<MarisaTrie> trie_;
};

}  // namespace speech::fenra
