// The oscillator bank of the harmonic vocoder: synthesizes one pitch period from the frame at its
// start (left), the frame at its end (right) and optionally frames in between.
//
// Harmonics present in both end frames are matched: each follows a phase of two quadratic pieces
// that meets both frames' phase and frequency, and an amplitude that is linear between the
// frames of the list. Harmonics present on one side only fade in or out over a raised cosine. The
// cosine comes from a table of 2048 entries, one per phase unit.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/synthesis/vocoder/fast_math/fast_math.h"
#include "vocalis/synthesis/vocoder/lumeth/speech_frame.h"

namespace speech::fenra {

// The fixed random phases that voiced frames take by default, one per harmonic.
class RandomPhasePulseGenerator {
 public:
  // Up to 0.02 * the rate harmonics; |phase_dispersion| <= 1 scales the randomness.
  bool Initialize(float sample_rate, float phase_dispersion, FastMathFunctions<float>* math);

  // Copies the first phases->size() phases.
  bool GeneratePulse(std::vector<float>* phases) const;

 private:
  std::vector<float> random_phase_pulse_;
};

class DspEngine {
 public:
  using FrameList = std::vector<const SpeechFrame*>;

  // Fills the tables. Always true.
  bool Initialize();

  // The depth, within [0, 1], of the noise modulation that aperiodic harmonics get from the
  // fundamental.
  bool set_modulation_factor(float value);

  // Writes exactly t0 samples into `waveform`. `frames` starts with the left frame and ends with
  // the right one; both must have been sampled.
  bool SynthesizePeriod(int t0, const FrameList& frames, std::vector<float>* waveform);

 private:
  bool SynthesizeVoiced(int t0, const FrameList& frames, std::vector<float>* waveform);
  bool SynthesizeMatched(int t0, const FrameList& frames, int matched,
                         std::vector<float>* waveform);
  bool SynthesizeMatched_Ref(int t0, const FrameList& frames, int matched,
                             std::vector<float>* waveform);
  bool SynthesizeBirth(int t0, const SpeechFrame& right, const HarmonicRange& birth,
                       std::vector<float>* waveform);
  bool SynthesizeDeath(int t0, const SpeechFrame& left, const HarmonicRange& death,
                       std::vector<float>* waveform);
  bool ConstructFadeOutFrame(const SpeechFrame& frame, SpeechFrame* fadeout);

  enum class Kind { kFundamental, kPeriodic, kAperiodic };
  struct Harmonic {
    float base;
    float linear;
    float quadratic;
    float offset;
    float aperiodicity;
    float aperiodicity_step;
  };
  void AddHarmonic(Kind kind, const Harmonic& h, int first, int end, const float* amplitude,
                   float* modulation, float* out);

  float Cosine(float phase) const { return cosine_[static_cast<int>(phase) & 2047]; }
  float HarmonicGain(const SpeechFrame& frame, int i) const;

  float modulation_factor_ = 0.5f;
  float cosine_[2048];
  FastMathFunctions<float> math_;
  std::vector<float> scratch_;
  std::vector<float> modulation_;
  std::vector<int32_t> index_;    // Of each sample's cosine in the table.
  std::vector<float> amplitude_;  // Of one harmonic over the period.
};

}  // namespace speech::fenra
