#include "vocalis/storage/fixed_point_coder_array.h"

#include "base/logging.h"

namespace speech::fenra {

bool FixedPointCoderArray::Read(tts::FileResource& file) {
  // A short header ends the read; the numbers read before it stay.
  if (!ReadField(file, &integer_bits_) || !ReadField(file, &fraction_bits_) ||
      !ReadField(file, &num_values_)) {
    return false;
  }
  // Negative bit counts are no coding at all, and a count of values beyond what the words hold
  // would size the values that GetAll returns by a number from the file that nothing backs; both
  // are refused here, leaving the array empty, rather than met on a later read.
  const bool coded =
      integer_bits_ >= 0 && fraction_bits_ >= 0 && num_values_ >= 0 && encoding_bits() <= 64;
  if (!coded) {
    *this = FixedPointCoderArray();
    return false;
  }
  if (!storage_.Read(file)) return false;
  if (!storage_.empty() && !storage_.Holds(num_values_)) {
    *this = FixedPointCoderArray();
    return false;
  }
  return true;
}

bool FixedPointCoderArray::Get(int index, float* value) const {
  if (!CheckEncoding()) return false;
  if (Decode(index, value)) return true;
  LOG(ERROR) << "Failed to read val at index " << index;
  return false;
}

bool FixedPointCoderArray::GetAll(std::vector<float>* values) const {
  values->clear();
  if (!CheckEncoding()) return false;
  // An empty storage fails at its first value, so there is nothing to reserve for.
  if (!storage_.empty()) values->reserve(num_values_);
  for (int i = 0; i < num_values_; ++i) {
    float value;
    if (!Decode(i, &value)) {
      LOG(ERROR) << "Failed to read val " << i;
      return false;
    }
    values->push_back(value);
  }
  return true;
}

bool FixedPointCoderArray::CheckEncoding() const {
  const int64_t bits = encoding_bits();
  if (bits == 8 || bits == 16 || bits == 32) return true;
  LOG(ERROR) << "Corrupt encoding size: " << bits;
  return false;
}

bool FixedPointCoderArray::Decode(int index, float* value) const {
  uint32_t element;
  // An index taken from damaged model data is refused past the stored count, where the words hold
  // only padding or nothing at all.
  if (index < 0 || index >= num_values_ || !storage_.Get(index, &element)) return false;
  // Reversing all four bytes puts the number at the top, from where the shift extends its sign.
  const int32_t number = static_cast<int32_t>(__builtin_bswap32(element)) >> (32 - encoding_bits());
  *value = static_cast<float>(static_cast<double>(number) / (uint32_t{1} << fraction_bits_));
  return true;
}

}  // namespace speech::fenra
