// Dot products, the toolkit's random sequence and small integer helpers.
#pragma once

#include <cstdint>

namespace pictor {

// How a float becomes an integer: floor(x + 0.5), floor or ceiling.
enum ebs_FloatConvType : int32_t { ebs_CONV_ROUND = 1, ebs_CONV_FLOOR = 2, ebs_CONV_CEIL = 3 };

// Integer sums wrap. Floating-point sums add the rounded products in element order, so that they
// are the same on every machine.
int32_t ebs_dotProduct(const int8_t* left, const int8_t* right, int32_t count);
int32_t ebs_dotProduct(const int16_t* left, const int16_t* right, int32_t count);
float ebs_dotProduct(const float* left, const float* right, int32_t count);
double ebs_dotProduct(const double* left, const double* right, int32_t count);

// One step of the minimal-standard generator, from a state clamped to [1, 2147483646].
uint32_t ebs_random(uint32_t state);

// The same step on states scaled to [0, 1].
double ebs_randomDouble(double previous);

// The exponent of a power of two; any other width is an ert_RangeError.
int32_t ebs_safeLog2(int32_t width);

}  // namespace pictor
