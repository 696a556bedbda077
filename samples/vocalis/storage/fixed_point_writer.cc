#include "samples/vocalis/storage/fixed_point_writer.h"

#include <algorithm>
#include <cmath>

#include "vocalis/storage/shrunk_array_storage.h"

namespace samples {

using speech::fenra::WriteField;

bool WriteFixedPointArray(const std::vector<float>& values, int integer_bits, int fraction_bits,
                          speech::tts::FileResource& file) {
  const int magnitude_bits = integer_bits + fraction_bits;
  const int64_t limit = int64_t{1} << magnitude_bits;
  std::vector<uint32_t> elements;
  for (const double value : values) {
    const int64_t rounded = std::llround(std::ldexp(value, fraction_bits));
    const auto number = static_cast<uint32_t>(std::clamp(rounded, -limit, limit - 1));
    elements.push_back(__builtin_bswap32(number << (31 - magnitude_bits)));
  }
  return WriteField<int32_t>(file, integer_bits) && WriteField<int32_t>(file, fraction_bits) &&
         WriteField<int32_t>(file, values.size()) &&
         speech::fenra::ShrunkArrayStorage(elements).Write(file);
}

float StoredFixedPointValue(float value, int integer_bits, int fraction_bits) {
  const int64_t limit = int64_t{1} << (integer_bits + fraction_bits);
  const int64_t rounded = std::clamp<int64_t>(
      std::llround(std::ldexp(double{value}, fraction_bits)), -limit, limit - 1);
  return static_cast<float>(std::ldexp(static_cast<double>(rounded), -fraction_bits));
}

}  // namespace samples
