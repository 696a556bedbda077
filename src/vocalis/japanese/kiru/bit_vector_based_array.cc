#include "vocalis/japanese/kiru/bit_vector_based_array.h"

#include "base/bytes.h"
#include "vocalis/japanese/kiru/logging.h"

#undef LOG_SOURCE
#define LOG_SOURCE "ime/kiru/storage/louds/bit_vector_based_array"

namespace speech::kiru {
namespace {

constexpr size_t kHeaderSize = 16;

int32_t ReadInt32(const uint8_t* bytes) { return base::LoadLittleEndian<int32_t>(bytes); }

}  // namespace

bool BitVectorBasedArray::Open(const uint8_t* image, size_t size) {
  if (size < kHeaderSize) {
    KIRU_LOG(ERROR) << "the array image is shorter than its header";
    return false;
  }
  const int32_t index_length = ReadInt32(image);
  const int32_t base_length = ReadInt32(image + 4);
  const int32_t step_length = ReadInt32(image + 8);
  if (ReadInt32(image + 12) != 0 || index_length < 0 || index_length % 4 != 0 || base_length < 0 ||
      step_length < 0) {
    KIRU_LOG(ERROR) << "an array header of the wrong form";
    return false;
  }
  if (kHeaderSize + uint64_t(index_length) > size) {
    KIRU_LOG(ERROR) << "the index runs past its image";
    return false;
  }
  index_.Init(image + kHeaderSize, index_length);
  base_length_ = base_length;
  step_length_ = step_length;
  data_ = image + kHeaderSize + index_length;
  data_size_ = size - kHeaderSize - index_length;
  return true;
}

bool BitVectorBasedArray::Holds(size_t count) const {
  if (count == 0) return true;
  // Each element ends where the next begins, so the last one that is asked for ends last.
  const size_t last = count - 1;
  const size_t zero = index_.Select0(last + 1);
  if (zero >= index_.bit_count()) return false;
  size_t steps = 0;
  while (zero + 1 + steps < index_.bit_count() && index_.Get(zero + 1 + steps)) ++steps;
  const uint64_t start =
      uint64_t{last} * base_length_ + uint64_t{step_length_} * index_.Rank1(zero);
  return start + base_length_ + uint64_t{step_length_} * steps <= data_size_;
}

std::string_view BitVectorBasedArray::Get(size_t i) const {
  const size_t zero = index_.Select0(i + 1);
  KIRU_CHECK_LT(zero, index_.bit_count()) << "no element " << i;
  size_t steps = 0;
  while (zero + 1 + steps < index_.bit_count() && index_.Get(zero + 1 + steps)) ++steps;
  const uint64_t start = uint64_t{i} * base_length_ + uint64_t{step_length_} * index_.Rank1(zero);
  const uint64_t length = base_length_ + uint64_t{step_length_} * steps;
  KIRU_CHECK_LE(start + length, data_size_) << "element " << i << " runs past the array";
  return {reinterpret_cast<const char*>(data_) + start, static_cast<size_t>(length)};
}

}  // namespace speech::kiru
