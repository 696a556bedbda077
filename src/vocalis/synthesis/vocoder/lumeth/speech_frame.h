// The frame of the harmonic vocoder: the raw parameters of one input frame, its F0 and period, and
// the frequency, amplitude, phase and aperiodicity of each harmonic once a sampler has filled them.
//
// Frequencies are first in Hz, then (after the sampler) in phase units per sample; phases are in
// phase units, 2048 to a turn.
#pragma once

#include <string>
#include <vector>

namespace speech::fenra {

// Parameters of any speech parameterisation stay far below this.
inline constexpr double kIrrationallyHighNumberForAnySpeechParameterization = 1e11;

bool IsGoodValue(float value);
bool AllValuesAreSane(const std::vector<float>& values);

struct SpeechFrame {
  // Fills a fresh frame. False, after an ERROR line, for a rate below 4000 Hz or an insane value.
  bool Initialize(float sampling_rate, int index, const std::vector<float>& amplitudes,
                  const std::vector<float>& phases, const std::vector<float>& aperiodicities,
                  float f0_hz);

  // Derives F0, period and harmonic grid anew and empties the harmonics. A voiced F0 is brought
  // into 25 to 800 Hz by octaves and then rounded to a whole period.
  bool SetF0AndResetHarmonics(float f0_hz);

  // Whether the harmonic vectors all have num_sinusoids entries.
  bool Sanity() const;

  bool voiced() const { return f0 != 0; }

  // All fields, one per line, for failure messages.
  std::string Dump() const;

  std::vector<float> raw_amplitudes;
  std::vector<float> raw_phases;
  std::vector<float> raw_aperiodicities;
  int index = 0;
  float f0_unvoiced = 0;  // The pseudo-F0 of unvoiced frames: a period of 10 ms.
  float f0 = 0;           // 0 for unvoiced.
  int t0 = 0;             // Period in samples.
  int num_sinusoids = 0;
  float f0_actual = 0;
  std::vector<float> frequencies;
  bool processed = false;
  int voiced_run_samples = 0;
  std::vector<float> amplitudes;
  std::vector<float> phases;
  std::vector<float> aperiodicities;
  float sampling_rate = 0;
  bool flat_excitation = false;  // Zero phases and aperiodicities.
};

// A range of harmonics, both ends included.
struct HarmonicRange {
  int start;
  int end;
};

bool InRange(int index, const SpeechFrame& frame);
bool InRange(const HarmonicRange& index, const SpeechFrame& frame);

}  // namespace speech::fenra
