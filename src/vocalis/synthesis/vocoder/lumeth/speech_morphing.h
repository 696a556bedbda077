// Morphing of the harmonic vocoder's voice towards a target speaker: the spectra are read at the
// source frequency that each target frequency maps back to, a bias cepstrum is added, and the
// log-F0 is shifted by the difference of the speakers' means.
#pragma once

#include <vector>

#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/vocoder/prerequisites/mel_frequency_warper.h"

namespace speech::fenra {

class SpeechMorphing {
 public:
  SpeechMorphing() = default;
  // The interpolators borrow the frequency lists.
  SpeechMorphing(const SpeechMorphing&) = delete;
  SpeechMorphing& operator=(const SpeechMorphing&) = delete;

  // Loads the frequency warp and weight of `transform`. A transform without one leaves the
  // morphing inactive and succeeds; an invalid one leaves it inactive and fails.
  bool Initialize(const MelFrequencyWarper* mel_warper, const SpeechMorphingTransform& transform);

  bool active() const { return active_; }

  // The source frequency of a target frequency, in radians or in warped radians.
  float LinearWarp(float radians) { return target_to_source_in_radians_.Interpolate(radians); }
  float MelWarp(float mel_radians) {
    return target_to_source_in_mel_radians_.Interpolate(mel_radians);
  }

  const std::vector<float>& bias_mcep() const { return bias_mcep_; }

  // A positive F0 shifted in log by the difference of the means; others as they are.
  float MapF0(float f0) const;

  float linear_factor() const { return linear_factor_; }
  float f0_deviation_ratio() const { return f0_deviation_ratio_; }

 private:
  bool Initialize(const FrequencyWarpAndWeightTransforms& transforms);

  bool active_ = false;
  float linear_factor_ = 1;
  std::vector<float> source_freq_in_radians_;
  std::vector<float> target_freq_in_radians_;
  std::vector<float> source_freq_in_mel_radians_;
  std::vector<float> target_freq_in_mel_radians_;
  std::vector<float> bias_mcep_;
  float target_f0_mean_ = 0;
  float target_f0_std_ = 0;
  float source_f0_mean_ = 0;
  float source_f0_std_ = 0;
  float f0_deviation_ratio_ = 1;
  const MelFrequencyWarper* mel_warper_ = nullptr;
  InterpolatorLinear target_to_source_in_radians_;
  InterpolatorLinear target_to_source_in_mel_radians_;
};

}  // namespace speech::fenra
