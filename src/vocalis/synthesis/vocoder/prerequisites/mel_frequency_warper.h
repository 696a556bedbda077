// The mel scale of the harmonic vocoder: frequencies in radians mapped either by the mel formula
// or by the all-pass approximation of mel-cepstra, and a table of the warped frequencies of every
// harmonic for every pitch period, so that synthesis needs no logarithm or arc tangent per frame.
#pragma once

#include <utility>
#include <vector>

#include "vocalis/synthesis/dsp/allpass_warping.h"

namespace speech::fenra {

// The mel value of f Hz, 1127 ln(1 + f / 700), and the logarithm alone.
std::pair<float, float> MelScale(float hz);

enum FrequencyScaleType : int {
  kMelScale = 1,               // The mel formula.
  kMelScaleAllpassApprox = 3,  // The all-pass warping.
};

// Maps the radians 0 to pi (of the Nyquist frequency) onto a scale that also ends at pi.
template <int kType>
class FrequencyScaleConverter {
 public:
  virtual ~FrequencyScaleConverter() = default;

  // False, after an ERROR line, for a rate below 1000 Hz.
  bool Initialize(float sample_rate);

  // The warped value of `radians`.
  float Warp(float radians) const;

  float alpha() const { return allpass_approximation_.alpha(); }
  float sample_rate() const { return sample_rate_; }
  float scale() const { return scale_; }
  float inverse_ratio() const { return inverse_ratio_; }  // Hz per radian.

 private:
  float max_frequency_ = 3.14159265f;
  float sample_rate_ = 0;
  float ratio_ = 0;
  float inverse_ratio_ = 0;
  float scale_ = 0;
  float inverse_scale_ = 0;
  AllpassApproximation allpass_approximation_;
};

class MelFrequencyWarper {
 public:
  // Above 22050 Hz the tables follow the mel formula, otherwise the all-pass warping.
  bool Initialize(float sample_rate);

  // The all-pass factor that suits the rate.
  float get_freq_warp_factor() const { return mel_scale_approx_converter_.alpha(); }
  float sample_rate() const { return sample_rate_; }

  // The warped angles of the harmonics 1, 2, ... of the period `t0` samples; t0 < table_size().
  const std::vector<float>& Harmonics(int t0) const { return tables_[t0]; }
  int table_size() const { return tables_.size(); }

  // The warp that the tables use, for any frequency in radians.
  float Warp(float radians) const;

 private:
  template <bool kExact, typename Converter>
  bool BuildTables(const Converter& converter);

  float sample_rate_ = 0;
  std::vector<std::vector<float>> tables_;
  FrequencyScaleConverter<kMelScaleAllpassApprox> mel_scale_approx_converter_;
  FrequencyScaleConverter<kMelScale> mel_scale_converter_;
};

}  // namespace speech::fenra
