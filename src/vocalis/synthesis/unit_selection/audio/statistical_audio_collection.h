// Statistical units: audio that parametric synthesis made for the whole utterance, cut at a unit's
// pitchmarks to fill a gap in the recorded inventory, and scaled to a recorded neighbour's energy.
//
// Failures are logged and returned as false; the unit keeps what earlier steps filled.
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::fenra {

// The root mean square of the unit's own samples; 0 for none.
float UnitEnergy(const UnitAudio& unit);

// The buffer's little-endian 16-bit samples; false for an odd number of bytes.
bool AudioBufferToSamples(const tts::AudioBuffer& audio, std::vector<int16_t>* samples);

class StatisticalAudioCollection {
 public:
  // Energies below this are too quiet to scale by.
  static constexpr float kEnergyScalingThreshold = 1.0f;

  // The utterance must outlive the collection. A target energy of -1 means none.
  StatisticalAudioCollection(const tts::Utterance* utterance, float unit_target_energy)
      : utterance_(utterance), unit_target_energy_(unit_target_energy) {}

  // Fills the unit from the parametric output between the middles of its own and the next unit's
  // timing intervals, with the extensions its sizes ask for.
  bool ReadSamplesAndPitchmarks(UnitAudio* unit) const;
  bool ReadPitchmarks(int start, int end, UnitAudio* unit) const;
  bool ReadSamples(UnitAudio* unit) const;
  bool ScaleSamples(UnitAudio* unit) const;

 private:
  const tts::Utterance* utterance_;
  float unit_target_energy_;
};

}  // namespace speech::fenra
