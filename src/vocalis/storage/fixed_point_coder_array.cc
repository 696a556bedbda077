#include "vocalis/storage/fixed_point_coder_array.h"

#include <cmath>

#include "base/logging.h"

namespace speech::fenra {

// The numbers of m integer bits and n fraction bits after a sign bit. Wide enough that m + n + 1
// cannot overflow whatever a file holds.
class FixedPointDecoder {
 public:
  FixedPointDecoder(int64_t m, int64_t n) : m_(m), n_(n) {
    CHECK(m_ >= 0);
    CHECK(n_ >= 0);
    CHECK(m_ + n_ + 1 <= 64);
  }

  // The low `width` bits of `element`, their bytes reversed for the wider widths, as a number.
  float Decode(uint64_t element, int64_t width) const {
    uint64_t raw = element & (width >= 64 ? ~uint64_t{0} : (uint64_t{1} << width) - 1);
    if (width == 16) raw = __builtin_bswap16(static_cast<uint16_t>(raw));
    if (width == 32) raw = __builtin_bswap32(static_cast<uint32_t>(raw));
    const uint64_t sign = uint64_t{1} << (m_ + n_);
    const auto value = static_cast<int64_t>((raw ^ sign) - sign);
    return static_cast<float>(static_cast<double>(value) / std::ldexp(1.0, n_));
  }

 private:
  const int64_t m_;
  const int64_t n_;
};

bool FixedPointCoderArray::Read(tts::FileResource& file) {
  // A short header ends the read; the numbers read before it stay, and so does the width.
  const bool whole = ReadField(file, &integer_bits_) && ReadField(file, &fraction_bits_) &&
                     ReadField(file, &num_values_);
  // Negative bit counts are no coding at all, and a count of values beyond what the words hold
  // would size the values that GetAll returns by a number from the file that nothing backs; both
  // are refused here, leaving the array empty, rather than met on a later read. So are such bit
  // counts in a short header: beside the width kept from an earlier read, they would end the
  // process at the decoder's checks when a value is read.
  const int64_t width = int64_t{integer_bits_} + fraction_bits_ + 1;
  if (integer_bits_ < 0 || fraction_bits_ < 0 || num_values_ < 0 || width > 64) {
    *this = FixedPointCoderArray();
    return false;
  }
  if (!whole) return false;
  encoding_bits_ = static_cast<int32_t>(width);
  if (!storage_.Read(file)) return false;
  if (!storage_.empty() && !storage_.Holds(num_values_)) {
    *this = FixedPointCoderArray();
    return false;
  }
  return true;
}

bool FixedPointCoderArray::Get(int index, float* value) const {
  if (!CheckEncoding()) return false;
  const FixedPointDecoder decoder(integer_bits_, fraction_bits_);
  if (Decode(decoder, index, value)) return true;
  LOG(ERROR) << "Failed to read val at index " << index;
  return false;
}

bool FixedPointCoderArray::GetAll(std::vector<float>* values) const {
  values->clear();
  if (!CheckEncoding()) return false;
  // An empty storage fails at its first value, so there is nothing to reserve for.
  if (!storage_.empty()) values->reserve(num_values_);
  const FixedPointDecoder decoder(integer_bits_, fraction_bits_);
  for (int i = 0; i < num_values_; ++i) {
    float value;
    if (!Decode(decoder, i, &value)) {
      LOG(ERROR) << "Failed to read val " << i;
      return false;
    }
    values->push_back(value);
  }
  return true;
}

bool FixedPointCoderArray::CheckEncoding() const {
  if (encoding_bits_ == 8 || encoding_bits_ == 16 || encoding_bits_ == 32) return true;
  LOG(ERROR) << "Corrupt encoding size: " << encoding_bits_;
  return false;
}

bool FixedPointCoderArray::Decode(const FixedPointDecoder& decoder, int index, float* value) const {
  uint32_t element;
  // An index taken from damaged model data is refused past the stored count, where the words hold
  // only padding or nothing at all.
  if (index < 0 || index >= num_values_ || !storage_.Get(index, &element)) return false;
  *value = decoder.Decode(element, encoding_bits_);
  return true;
}

}  // namespace speech::fenra
