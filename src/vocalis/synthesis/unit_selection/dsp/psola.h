// Pitch-synchronous overlap-add over one recorded unit: changes its local duration, pitch and
// power, adds pulse effects (a secondary pulse, jitter, shimmer) and scales its whole spectrum.
//
// One Psola serves one unit: Initialize from the unit, set the factors, Process, then GetOutput
// writes the result back. Every failure is logged on the engine log and returned as false; a
// failed Psola is abandoned, and the unit keeps its audio.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/synthesis/dsp/rand48.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::fenra {

class Psola {
 public:
  // The range of every duration, pitch and power factor.
  static constexpr float kMinFactor = 0.2f;
  static constexpr float kMaxFactor = 10.0f;
  // Factors are given one per 5 ms from the unit's first sample.
  static constexpr double kFactorStep = 0.005;  // Seconds.
  static constexpr int kMaxSynthesisFrames = 20000;
  static constexpr int kMaxAnalysisWindow = 2048;  // Samples.
  static constexpr int kMaxNoiseLength = 4096;     // Samples.
  static constexpr double kMaxAmplitude = 32767.0;

  // The unit's samples, pitchmarks and voicing, with every factor 1. False when the pitchmarks
  // cannot serve as analysis marks; the factors are still set, and then report the mismatch.
  bool Initialize(const UnitAudio& unit);
  void SetSamples(const std::vector<int16_t>& samples);
  // False unless there is one voicing flag per pitchmark and the marks pass ValidatePitchmarks.
  bool SetPitchmarks(const std::vector<int32_t>& pitchmarks, const std::vector<bool>& voicing);
  // The first mark is at least 1, each next one at least 6 samples on, and the last at least 6
  // samples before the end of the signal.
  bool ValidatePitchmarks(const std::vector<int32_t>& pitchmarks) const;

  // Each vector is empty (1 everywhere), one value for the whole unit, or with `interpolate` one
  // value per 5 ms and otherwise one per pitchmark. Values must lie in [0.2, 10].
  bool SetProsodyScaleFactors(const std::vector<float>& duration, const std::vector<float>& pitch,
                              const std::vector<float>& power, bool interpolate);
  bool SetProsodyScaleFactors(const std::vector<double>& duration, const std::vector<double>& pitch,
                              const std::vector<double>& power, bool interpolate);
  // Pulse effects as the prosody factors; secpulse lies in [-0.5, 0.5], jitter and shimmer in
  // [0, 0.5]. All three empty means none. The values are randomised from the same seed for every
  // unit.
  bool SetPulseEffectFactors(const std::vector<float>& secpulse, const std::vector<float>& jitter,
                             const std::vector<float>& shimmer, bool interpolate);
  // A factor outside [0.5, 1.5] is logged and leaves the spectrum unscaled. The factor is rounded
  // so that both sample rates are whole multiples of 100 Hz.
  void SetFrequencyScaling(float factor);
  float frequency_scaling() const { return frequency_scaling_; }

  // Runs the synthesis.
  bool Process();
  // Writes the output into the unit: samples, pitchmarks, voicing, positions and a time warper.
  void GetOutput(UnitAudio* unit) const;

  // The analysis period after pitchmark i (i = -1: before the first), shortened by the pitch
  // factor where voiced.
  int GetPeriod(int i) const;

  // Fades the signal in over the samples before `start` and out after `end`, silencing the rest.
  static bool TaperUnit(int start, int fade_in, int end, int fade_out, std::vector<double>* signal);

  const std::vector<double>& duration_factors() const { return duration_; }
  const std::vector<double>& pitch_factors() const { return pitch_; }
  const std::vector<double>& power_factors() const { return power_; }
  const std::vector<double>& pulse_effects() const { return pulse_effects_; }
  const std::vector<int>& map_frames() const { return map_frames_; }
  const std::vector<int>& synthesis_pitchmarks() const { return synthesis_; }
  const std::vector<double>& output() const { return output_; }

 private:
  struct AnalysisFrame {
    int ta_left = 0;
    int ta_right = 0;
    int ts_left = 0;
    int ts_right = 0;
    double rms = 0;
  };
  template <typename T>
  bool SetGenericScaleFactor(const std::vector<T>& input, const char* name, bool interpolate,
                             std::vector<double>* output) const;
  template <typename T>
  bool SetFactors(const std::vector<T>& duration, const std::vector<T>& pitch,
                  const std::vector<T>& power, bool interpolate);

  int num_marks() const { return static_cast<int>(pitchmarks_.size()); }
  bool NearTransition(int k) const;
  void MapFrames();
  void PlaceSynthesisPitchmarks();
  bool ValidateMapSanity() const;
  bool MakeAnalysisFrames();
  void FrameWindow(const AnalysisFrame& frame, bool first, bool last,
                   std::vector<double>* window) const;
  int RunEnd(int j) const;
  bool AddNoise(int j, int e);
  bool OverLapAdd();
  void ApplyPower();
  bool Resample();

  std::vector<int> pitchmarks_;
  std::vector<bool> voicing_;
  std::vector<double> duration_;
  std::vector<double> pitch_;
  std::vector<double> power_;
  // Four per pitchmark: secondary-pulse position and amplitude, jitter, shimmer.
  std::vector<double> pulse_effects_;
  std::vector<double> input_;
  std::vector<int> synthesis_;
  float sample_rate_ = 0;
  float frequency_scaling_ = 1.0f;
  std::vector<int> map_frames_;  // Synthesis frame to analysis frame.
  std::vector<double> output_;
  int join_sample_ = 0;
  std::vector<AnalysisFrame> frames_;  // One per synthesis frame.
  Rand48 random_;
};

}  // namespace speech::fenra
