#include "vocalis/storage/bit_vector.h"

#include <algorithm>
#include <utility>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr uint32_t WordsFor(uint32_t num_bits) { return num_bits / 32 + 1; }

}  // namespace

BitVector::BitVector(uint32_t size, bool initial) {
  if (size > 0) Resize(size, initial);
}

BitVector& BitVector::operator=(const BitVector& other) {
  if (this == &other) return *this;
  size_ = other.size_;
  num_words_ = other.num_words_;
  TakeCopyOf(other.bytes());
  return *this;
}

BitVector& BitVector::operator=(BitVector&& other) noexcept {
  size_ = std::exchange(other.size_, 0);
  num_words_ = std::exchange(other.num_words_, 0);
  own_words_ = std::exchange(other.own_words_, {});
  mapped_words_ = std::exchange(other.mapped_words_, nullptr);
  owns_ = std::exchange(other.owns_, true);
  return *this;
}

void BitVector::Clear() {
  size_ = 0;
  num_words_ = 0;
  own_words_ = {};
  mapped_words_ = nullptr;
}

void BitVector::TakeCopyOf(const char* words) {
  own_words_.resize(num_words_);
  std::copy_n(words, num_words_ * sizeof(uint32_t), reinterpret_cast<char*>(own_words_.data()));
  mapped_words_ = nullptr;
}

void BitVector::Set(uint32_t index, bool value) {
  if (index >= size_) FENRA_LOG_FATAL("Out of range in bitvector set ( %d >= %d )", index, size_);
  // A vector read in place stands on the file's memory, which may be read-only and is shared by
  // every reader of the file; changing it there would crash or change their bits.
  if (mapped_words_ != nullptr) TakeCopyOf(mapped_words_);
  const uint32_t mask = uint32_t{1} << index % 32;
  uint32_t& word = own_words_[index / 32];
  word = value ? word | mask : word & ~mask;
}

void BitVector::Resize(uint32_t size, bool fill) {
  // As in Set: the file's memory is neither changed nor left behind unfreed-yet-unowned; the
  // vector resizes a copy of its own.
  if (mapped_words_ != nullptr) TakeCopyOf(mapped_words_);
  const uint32_t old_size = std::exchange(size_, size);
  const uint64_t old_capacity = uint64_t{32} * std::exchange(num_words_, WordsFor(size));
  own_words_.resize(num_words_, fill ? ~uint32_t{0} : 0);
  for (uint32_t index = old_size; index < size && index < old_capacity; ++index) Set(index, fill);
}

bool BitVector::operator==(const BitVector& other) const {
  return owns() == other.owns() && size_ == other.size_ && num_words_ == other.num_words_ &&
         std::equal(bytes(), bytes() + num_words_ * sizeof(uint32_t), other.bytes());
}

bool BitVector::Read(tts::FileResource& file) { return ReadWords(file, false); }

bool BitVector::ReadMapped(tts::FileResource& file) { return ReadWords(file, true); }

bool BitVector::ReadWords(tts::FileResource& file, bool in_place) {
  Clear();
  if (in_place) owns_ = false;
  uint32_t num_words, size;
  if (!ReadField(file, &num_words) || !ReadField(file, &size)) return false;
  // A word count that does not fit the bit count would let Get and Set run past the words.
  const bool never_sized = num_words == 0 && size == 0;
  StoredBytes words;
  if ((num_words != WordsFor(size) && !never_sized) || (in_place && !file.is_memory()) ||
      !words.Read(file, num_words * sizeof(uint32_t))) {
    return false;
  }
  size_ = size;
  num_words_ = num_words;
  if (in_place) {
    mapped_words_ = words.view().data();
  } else {
    TakeCopyOf(words.view().data());
  }
  return true;
}

bool BitVector::Write(tts::FileResource& file) const {
  return WriteField(file, num_words_) && WriteField(file, size_) &&
         WriteBytes(file, bytes(), num_words_ * sizeof(uint32_t));
}

}  // namespace speech::fenra
