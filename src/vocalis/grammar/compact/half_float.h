// The 16-bit weights of compact grammars: the bit pattern of an IEEE 754 binary16 number.
#pragma once

#include <cstdint>

namespace speech {

// Drops the low 13 bits of the mantissa: it truncates toward zero and never rounds, as the stored
// grammars were made. 65536 and more become infinity; a NaN whose top ten mantissa bits are zero
// becomes an infinity too.
uint16_t FloatToHalf(float value);

// Exact.
float HalfToFloat(uint16_t half);

}  // namespace speech
