// The conversions that turn the spectral parameters of HMM synthesis into the coefficients of the
// synthesis filters, and the two postfilters that sharpen a frame's spectrum.
//
// A spectral vector of order m holds m + 1 floats: the gain term first, then the coefficients.
// `alpha` is the all-pass warping factor of mel-cepstra and `gamma` the generalized-cepstrum
// exponent (-1 / stage count). Unless said otherwise a routine may run in place.
#pragma once

#include <cstdint>
#include <vector>

namespace speech::fenra {

// The length of the impulse response over which a filter's energy is measured.
inline constexpr int kImpulseResponseLength = 96;

// Work areas of the conversions, owned by their vocoder. They only grow.
struct SpectralScratch {
  std::vector<float> diagonals;  // Of FrequencyTransform: anti-diagonals of its passes.
  std::vector<float> sharpened;  // Of MelCepstrumPostfilter: the sharpened coefficients.
  std::vector<float> energy;     // Of FilterEnergy: its mel-cepstrum, cepstra and response.
};

// Mel-cepstrum c to the coefficients b of the MLSA filter, and back.
void McToB(const float* c, float* b, int m, float alpha);
void BToMc(const float* b, float* c, int m, float alpha);

// Warps the cepstrum c1 of order m1 into c2 of order m2 (a positive alpha towards the mel scale).
// c2 must not overlap c1.
void FrequencyTransform(const float* c1, int m1, float* c2, int m2, float alpha,
                        SpectralScratch* scratch);

// The first `hlen` samples of the minimum-phase impulse response of the cepstrum c[0..clen).
void CepstrumToImpulseResponse(const float* c, int clen, float* h, int hlen);

// The energy of the first kImpulseResponseLength samples of the MLSA filter b's impulse response.
float FilterEnergy(const float* b, int m, float alpha, SpectralScratch* scratch);

// Gain normalisation of a generalized cepstrum, and its inverse. gamma = 0 is the plain cepstrum,
// whose gain is exp(c[0]).
void GainNormalize(const float* in, float* out, int m, float gamma);
void GainDenormalize(const float* in, float* out, int m, float gamma);

// A sine by a parabola, taken at x + pi/2 so that it gives cos x, good to about 1e-3, for the
// fixed-point conversion.
float FastSine(float x);

// Line spectral pairs to the predictor a[0..m] (a[0] = 1, A(z) = sum of a[k] z^-k). The work is
// done in double precision, or, with `fixed_point`, in integers with 49 fractional bits.
class LspToLpc {
 public:
  void set_fixed_point(bool fixed_point) { fixed_point_ = fixed_point; }
  bool fixed_point() const { return fixed_point_; }

  // lsp holds the m frequencies in radians, without gain.
  void Convert(const float* lsp, float* a, int m);

 private:
  void ConvertFloat(const float* lsp, float* a, int m);
  void ConvertFixed(const float* lsp, float* a, int m);

  bool fixed_point_ = true;
  std::vector<double> float_area_;
  std::vector<int64_t> fixed_area_;
};

// An LSP vector (gain first) to a generalized mel-cepstrum of `stages` stages (gamma = -1 /
// stages). mgc must not overlap lsp.
void LspToMgc(const float* lsp, float* mgc, int m, float gamma, int stages, LspToLpc* converter);

// Sharpens the formants of MLSA coefficients b by `beta` >= 0, keeping the filter's energy. The
// ratio of the energies before and after goes to `energy_ratio` when it is not null. Refuses, with
// an ERROR line and b untouched, a negative beta or an order below 2.
bool MelCepstrumPostfilter(float* b, float beta, float alpha, int m, SpectralScratch* scratch,
                           float* energy_ratio = nullptr);

// Sharpens an LSP vector by pulling the frequencies together where they are close, `iterations`
// times; out[1] and out[m] stay. The gain is not copied. beta = 1 changes nothing; beta must lie
// in (0, 1], else an ERROR line and false.
bool LspPostfilter(const float* in, float* out, float beta, int iterations, int m);

// Repairs n LSP frequencies in place so that they rise within [0, pi] with gaps of at least
// spacing * pi / n. A vector whose last value is below 0.1 becomes evenly spaced from 0.
void LspStabilize(float* v, int n, float spacing);

}  // namespace speech::fenra
