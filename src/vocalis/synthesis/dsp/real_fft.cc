#include "vocalis/synthesis/dsp/real_fft.h"

#include <array>

#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

using Complex = std::complex<float>;

constexpr size_t kMaxSize = 2048;
using TwiddleTable = std::array<Complex, kMaxSize / 2>;

// Element k is e^(-2 pi i k / kMaxSize).
const TwiddleTable& Twiddles() {
  static const TwiddleTable table = [] {
    TwiddleTable twiddles;
    for (size_t k = 0; k < twiddles.size(); ++k) {
      twiddles[k] = Complex(std::polar(1.0, -2 * kPi * k / kMaxSize));
    }
    return twiddles;
  }();
  return table;
}

// The standard product calls a library routine for the sake of infinities.
Complex Times(Complex a, Complex b) {
  return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

// The transform of the samples taken in pairs as complex numbers, by radix-2 decimation in time.
void TransformPairs(const std::vector<float>& samples, std::vector<Complex>& z) {
  const size_t size = z.size();
  for (size_t i = 0, reversed = 0; i < size; ++i) {
    z[reversed] = {samples[2 * i], samples[2 * i + 1]};
    size_t bit = size / 2;
    for (; reversed & bit; bit /= 2) reversed ^= bit;
    reversed |= bit;
  }
  const TwiddleTable& twiddles = Twiddles();
  for (size_t half = 1; half < size; half *= 2) {
    const size_t stride = kMaxSize / (2 * half);
    for (size_t start = 0; start < size; start += 2 * half) {
      for (size_t k = 0; k < half; ++k) {
        const Complex even = z[start + k];
        const Complex odd = Times(z[start + k + half], twiddles[k * stride]);
        z[start + k] = even + odd;
        z[start + k + half] = even - odd;
      }
    }
  }
}

// Separates the spectra of the even and the odd samples and joins them into that of all samples.
void Untangle(std::vector<Complex>& z) {
  const size_t size = z.size();
  const TwiddleTable& twiddles = Twiddles();
  z[0] = {z[0].real() + z[0].imag(), z[0].real() - z[0].imag()};
  for (size_t k = 1; k <= size / 2; ++k) {
    const Complex mirrored = std::conj(z[size - k]);
    const Complex even = (z[k] + mirrored) * 0.5f;
    const Complex odd = Times(z[k] - mirrored, {0, -0.5f});
    const Complex rotated = Times(odd, twiddles[k * (kMaxSize / (2 * size))]);
    z[k] = even + rotated;
    z[size - k] = std::conj(even - rotated);
  }
}

}  // namespace

int NextPowerOfTwo(uint32_t value) {
  return static_cast<int>(value <= 1 ? 1 : uint32_t{2} << (31 - __builtin_clz(value - 1)));
}

bool RealFft(const std::vector<float>& samples, std::vector<Complex>* spectrum) {
  if (samples.size() != kMaxSize && samples.size() != kMaxSize / 2) return false;
  spectrum->resize(samples.size() / 2);
  TransformPairs(samples, *spectrum);
  Untangle(*spectrum);
  return true;
}

}  // namespace speech::fenra
