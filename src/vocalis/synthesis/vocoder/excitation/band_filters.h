// Band aperiodicities as noise weights, and the fixed band filters that mix pulses and noise.
#pragma once

#include <vector>

namespace speech::fenra {

// The filters have 33 linear-phase taps; only the first 17 are stored, the rest follow by symmetry.
inline constexpr int kBandFilterLength = 33;
inline constexpr int kBandFilterHalf = 17;

// The strength of the noise in a band of aperiodicity `value`, in dB unless `linear`: 1.55 * the
// amplitude - 0.014, within [0, 1].
float BandNoiseWeight(float value, bool linear);

// Fills `weights` with one weight per band.
void BandNoiseWeight(const float* aperiodicities, int band_count, bool linear,
                     std::vector<float>* weights);

// Taps 0 to 16 of each band's filter, for the rates that have a bank (16000 and 22050 Hz); null
// for any other. `band_count` receives the number of filters.
const float (*BandFilterBank(int sample_rate, int* band_count))[kBandFilterHalf];

}  // namespace speech::fenra
