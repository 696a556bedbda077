// Writes the weights of sample models in the form that FixedPointCoderArray reads.
#pragma once

#include <vector>

#include "vocalis/framework/file/file_resource.h"

namespace samples {

// With the sign, the bits must add up to 8, 16 or 32. Values are rounded and clamped to fit.
bool WriteFixedPointArray(const std::vector<float>& values, int integer_bits, int fraction_bits,
                          speech::tts::FileResource& file);

// A value as the stored form rounds and clamps it, for oracles that must agree to the last bit.
float StoredFixedPointValue(float value, int integer_bits, int fraction_bits);

}  // namespace samples
