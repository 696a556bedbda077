// The Fourier transform of the analysis frames.
#pragma once

#include <complex>
#include <cstdint>
#include <vector>

namespace speech::fenra {

// The smallest power of two that is not below `value`, and 1 for 0. A value above 2^30 has no such
// power in an int: 2^31 wraps to the smallest int, and larger values give 0.
int NextPowerOfTwo(uint32_t value);

// The unscaled forward transform X of N real samples, as the N/2 values X[0] to X[N/2 - 1]. X[0]
// and X[N/2] are real, so element 0 holds the latter as its imaginary part. Returns false unless N
// is 1024 or 2048.
bool RealFft(const std::vector<float>& samples, std::vector<std::complex<float>>* spectrum);

}  // namespace speech::fenra
