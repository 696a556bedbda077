// The filter that turns one unit's spectral envelope into its neighbour's near a join: an all-pole
// lattice designed from the two log-amplitude envelopes, correcting only above a few kHz and,
// inside the speech band, only by attenuation. And the lattice that runs it with coefficients and
// gain gliding from one setting to another.
//
// Failures are logged on the engine log and returned as false.
#pragma once

#include <vector>

namespace speech::fenra {

// Envelopes are K natural-log amplitudes, bin i at i * (fs / 2) / K, with K 512 or 1024. The
// filter has `order` reflection coefficients and a gain; it is stable when it is returned.
bool ComputeCorrectiveFilter(const std::vector<float>& reference, const std::vector<float>& current,
                             float sample_rate, int order, bool nasal,
                             std::vector<float>* reflections, float* gain);

// The K + 1 log-amplitude changes wanted: the full difference outside 100 Hz to 7.5 kHz, only
// attenuation inside it, and nothing below 1.5 kHz (nasal) or 3.8 kHz (otherwise).
bool ComputeLogSpectralDifference(const std::vector<float>& reference,
                                  const std::vector<float>& current, float sample_rate, bool nasal,
                                  std::vector<float>* difference);

// Turns natural-log amplitudes into linear ones in place: v[i] = exp(v[i]).
void ExponentiateSpectrum(std::vector<float>* values);

// A centred mean over `size` values, which must be fewer than the input's; the ends, where the
// window does not fit, keep their values. The output may be the input.
bool RunningSumFilter(const std::vector<float>& in, int size, std::vector<float>* out);

// The all-pole model of order p of an amplitude spectrum of N/2 + 1 values, N being 1024 or
// 2048: its prediction and reflection coefficients, and its gain as the result (0, with an
// error logged, for a spectrum of another size).
float LpcFromPowerSpectrum(const std::vector<float>& spectrum, int order,
                           std::vector<float>* predictor, std::vector<float>* reflections);

// The inverse of a real signal's transform of `size` points (a power of two, 4 or more):
// x[n] = (X0 + (-1)^n X(N/2) + 2 sum over 0 < k < N/2 of Re(Xk e^(2 pi i k n / N))) / N, from the
// size / 2 complex bins of `half_spectrum` (interleaved real and imaginary parts), X(N/2) riding in
// the imaginary part of bin 0. Writes the first `count` outputs (all `size` of them by default):
// an all-pole model of low order needs only its first lags. Each output is summed in double and
// stored as a float.
void InverseRealFft(const std::vector<float>& half_spectrum, int size, std::vector<float>* out,
                    int count = -1);

// The Levinson-Durbin recursion of the corrective filter, over the autocorrelation r[0..order]:
// prediction coefficients a[0..order] (a[0] = 1) and reflection coefficients k[0..order-1]. The
// products are single precision; the sums over them, the prediction error and the division are
// double, each result stored as a float. False, after a warning, with all coefficients 0 when
// r[0] is 0 or negative.
bool LevinsonDurbin(int order, const float* r, float* a, float* k);

// True when every coefficient lies strictly between -1 and 1.
bool IsStableLattice(const std::vector<float>& reflections);

// Filters in[start..end] into out through the all-pole lattice, its coefficients moving linearly
// from k0 at `start` to k1 at `end` and its input gain from g0 to g1. `state` carries the lattice
// from one call to the next. `in` and `out` may be the same vector.
bool InterpolatedLatticeFilter(const std::vector<float>& in, int start, int end, float g0, float g1,
                               const std::vector<float>& k0, const std::vector<float>& k1,
                               std::vector<float>* state, std::vector<float>* out);

}  // namespace speech::fenra
