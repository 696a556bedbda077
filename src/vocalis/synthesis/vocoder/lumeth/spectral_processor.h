// The post-processing of sampled frames: aperiodicity above the maximum voiced frequency and
// random phases in proportion to it for voiced frames, a spectral tilt and random phases for
// unvoiced ones, and no aperiodicity during the first 20 ms of a voiced stretch.
#pragma once

#include <vector>

#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"

namespace speech::fenra {

class SpectralProcessor {
 public:
  bool Initialize(float sample_rate, int frame_size);

  // Hz, within [3500, 8000].
  bool set_maximum_voiced_frequency(float hz);
  // Within [0, 29]: selects how steeply aperiodicity randomises the phases.
  bool set_aperiodicity_boost(float value);
  void set_use_noise_modulation(bool use) { use_noise_modulation_ = use; }

  // Processes a sampled frame once; later calls leave it alone.
  bool Process(SpeechFrame* frame);

  int frame_size() const { return frame_size_; }
  int onset_samples() const { return onset_samples_; }
  // Output samples since the current voiced stretch began.
  int voiced_run_ = 0;

 private:
  // A polyline over frequency in phase units.
  struct Ramp {
    float x[4];
    float y[4];
    float operator()(float f) const;
  };
  void ProcessVoiced(SpeechFrame* frame);
  void ProcessUnvoiced(SpeechFrame* frame);
  float Randomisation(int curve, float aperiodicity) const;

  static constexpr int kCurves = 30;
  static constexpr int kCurvePoints = 30;

  float sample_rate_ = 0;
  float frequency_scale_ = 0;
  float maximum_voiced_frequency_ = 5200;
  bool use_noise_modulation_ = true;
  int onset_samples_ = 0;
  float aperiodicity_boost_ = 10;
  float curves_[kCurves][kCurvePoints] = {};
  int frame_size_ = 0;
  Ramp high_band_{};
  Ramp low_band_{};
  FastMathFunctions<float> math_;
};

}  // namespace speech::fenra
