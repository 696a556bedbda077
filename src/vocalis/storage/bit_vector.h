// A vector of bits that a data file can hold. Bit i is bit i % 32 of word i / 32, and n bits take
// n / 32 + 1 words (a vector that was never sized has none). Stored as the 32-bit word count, the
// 32-bit bit count and the words.
#pragma once

#include <cstdint>
#include <vector>

#include "base/bytes.h"
#include "vocalis/storage/stored_bytes.h"

namespace speech::fenra {

class BitVector {
 public:
  BitVector() = default;
  BitVector(uint32_t size, bool initial);

  // A copy always has words of its own.
  BitVector(const BitVector& other) { *this = other; }
  BitVector& operator=(const BitVector& other);
  BitVector(BitVector&& other) noexcept { *this = std::move(other); }
  BitVector& operator=(BitVector&& other) noexcept;

  uint32_t size() const { return size_; }
  uint32_t num_words() const { return num_words_; }

  // True from construction, false once ReadMapped has begun; nothing else changes it, so that
  // operator== tells a vector read in place from a copy. The words of a vector read in place are
  // copied before any change, and a copy is freed with the vector whatever this says.
  bool owns() const { return owns_; }

  // `index` must be below num_words().
  uint32_t word(uint32_t index) const {
    return base::LoadLittleEndian<uint32_t>(bytes() + size_t{index} * sizeof(uint32_t));
  }

  // Bits beyond the size read as clear.
  bool Get(uint32_t index) const { return index < size_ && (word(index / 32) >> index % 32 & 1); }

  // An index beyond the size is fatal.
  void Set(uint32_t index, bool value = true);

  // Keeps the existing bits; new ones take the value `fill`.
  void Resize(uint32_t size, bool fill);
  // Keeps owns(), so that a vector read in place still compares unequal to a copy.
  void Clear();

  // Compares owns() and whole words, the unused bits of the last included.
  bool operator==(const BitVector& other) const;
  bool operator!=(const BitVector& other) const { return !(*this == other); }

  // Read copies the words. ReadMapped needs a file in memory, which must outlive the vector. Both
  // fail without a message on a short file or counts that disagree, and leave the vector empty.
  bool Read(tts::FileResource& file);
  bool ReadMapped(tts::FileResource& file);
  bool Write(tts::FileResource& file) const;
  uint32_t SerializedSize() const { return (2 + num_words_) * sizeof(uint32_t); }

 private:
  const char* bytes() const {
    return mapped_words_ == nullptr ? reinterpret_cast<const char*>(own_words_.data())
                                    : mapped_words_;
  }
  bool ReadWords(tts::FileResource& file, bool in_place);
  void TakeCopyOf(const char* words);

  uint32_t size_ = 0;
  uint32_t num_words_ = 0;
  std::vector<uint32_t> own_words_;
  const char* mapped_words_ = nullptr;
  bool owns_ = true;
};

}  // namespace speech::fenra
