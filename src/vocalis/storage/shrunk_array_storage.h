// A packed array inside a data file. Stored as the 16-byte header, a 32-bit word count and the
// 64-bit words, without padding.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/storage/packed/shrunk_array.h"
#include "vocalis/storage/stored_bytes.h"

namespace speech::fenra {

// Threads may share a storage for reading.
class ShrunkArrayStorage {
 public:
  ShrunkArrayStorage() = default;
  explicit ShrunkArrayStorage(const std::vector<uint32_t>& values);

  // The reader points into the words, which stay where they are in a move but not in a copy.
  ShrunkArrayStorage(ShrunkArrayStorage&&) = default;
  ShrunkArrayStorage& operator=(ShrunkArrayStorage&&) = default;

  // Uses the words in place when the file is in memory, which must then outlive the storage. A
  // failure is logged and leaves the storage empty.
  bool Read(tts::FileResource& file);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const;

  void Clear() { *this = ShrunkArrayStorage(); }
  bool empty() const { return words_.view().empty(); }

  // Whether the words are long enough for `count` elements. The count itself is not stored.
  bool Holds(uint64_t count) const { return count == 0 || (!empty() && reader_.Holds(count)); }

  // Stores the low bits of element `index`. False, leaving `value` alone, when the storage is empty
  // or its words do not hold the element. One reader, set up when the words are read, serves
  // every call: TryGet keeps no place between calls, so each gives what a reader made for that
  // call alone would give, without allocating one per element.
  template <typename T>
  bool Get(uint32_t index, T* value) const {
    uint64_t element;
    if (empty() || !reader_.TryGet(index, &element)) return false;
    *value = static_cast<T>(element);
    return true;
  }

 private:
  uint32_t num_words() const { return words_.view().size() / sizeof(uint64_t); }
  bool InitReader();

  ShrunkArray::Header decode_key_ = {};
  StoredBytes words_;
  ShrunkArray::Reader reader_;
};

}  // namespace speech::fenra
