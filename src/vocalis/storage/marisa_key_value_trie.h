// A map from strings to unsigned numbers, inside a data file. Stored as its 32-bit total size (that
// field included), a MarisaDictionary of the keys and a ShrunkArrayStorage with a value per key id.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace speech::fenra {

// A trie is either built (Add, then Build) or read. Threads may share it for look-ups. Everything
// but a look-up logs why it returns false.
class MarisaKeyValueTrie {
 public:
  // Of equal keys, the last one added gives the value.
  void Add(std::string key, uint32_t value);

  // `configuration` is that of MarisaDictionary::Build.
  bool Build(int configuration);

  // Adds all entries of `other`, and builds.
  bool CopyFrom(const MarisaKeyValueTrie& other, int configuration);

  // Borrows the file's memory as its two parts do. A failure leaves the trie empty.
  bool Read(tts::FileResource& file);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const;

  // Stores the low bits of the key's value. False, leaving `value` alone, for an absent key.
  template <typename T>
  bool Find(std::string_view key, T* value) const {
    uint32_t id;
    return keys_.Find(key, &id) && values_.Get(id, value);
  }

  int Size() const { return keys_.Size(); }
  bool KeyOf(uint32_t id, std::string* key) const { return keys_.KeyOf(id, key); }
  const MarisaDictionary& keys() const { return keys_; }

  // Whether both have the same key and value at every id.
  bool Equals(const MarisaKeyValueTrie& other) const;

 private:
  bool ReadParts(tts::FileResource& file);
  bool EntryForComparison(int id, std::string* key, uint32_t* value) const;

  MarisaDictionary keys_;
  std::vector<uint32_t> pending_values_;
  ShrunkArrayStorage values_;
};

}  // namespace speech::fenra
