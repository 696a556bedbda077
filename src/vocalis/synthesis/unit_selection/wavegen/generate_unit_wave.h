// Produces the audio of an utterance whose units have been selected: reads the wave-generation
// settings from the synthesizer's params, prepares voice modification for the request, and runs a
// concatenative wave synthesizer over the whole utterance or one chunk at a time.
//
// Params read (every key optional):
//   joint_smoothing.use_prosodic_joint_smoothing, .use_pitch_joint_smoothing,
//     .use_duration_joint_smoothing, .use_spectral_joint_smoothing   bool
//   output_gain                       number
//   dynamic_range_compression_type    "non", "linear" or "adaptive"; other texts keep the default
//   voicemod                          map, handed on to voice modification; of it the generator
//                                     reads output_diagnostics (bool) and
//                                     frequency_warping_factor (number)
//   spec_path_id                      integer: the search path whose units are played, 0 if absent
//
// A generator serves one call and is dropped after it.
#pragma once

#include <cstdint>
#include <string>

#include "vocalis/schemas/acoustics/wavegen_config.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/synthesizer/synthesis_request.h"
#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"
#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"
#include "vocalis/synthesis/unit_selection/dsp/spectral_smoother.h"
#include "vocalis/synthesis/unit_selection/voice_modification/voice_modification_interface.h"

namespace speech::fenra {

class GenerateUnitWave {
 public:
  // `audio` stays the caller's. Without phone properties no unit is smoothed spectrally.
  GenerateUnitWave(const TreeMap& params, const AudioCollection* audio,
                   PhoneProperty phone_property);

  // Renders the request's utterance into a new waveform at the collection's sample rate, gives
  // the request a new unit track, and gives the phonemes their end times from the units'. False
  // when a unit could not be loaded; the waveform then holds the audio up to that unit.
  bool GenerateWhole(SynthesisRequest* request);

  // Writes up to `count` samples of the stream that `state` carries, which the first call starts,
  // and returns how many it wrote; fewer than `count` marks the end. Once the stream has ended the
  // call writes nothing and leaves the buffer alone. A unit that could not be loaded ends the
  // stream with the state's status kFailed. Statistical units are not played in chunks.
  int GenerateChunk(SynthesisRequest* request, int16_t* buffer, int count,
                    UnitSelectionSynthesisState* state);

  const tts::WavegenConfig& settings() const { return settings_; }
  // What voice modification is given: the params' "voicemod" map, under that same key.
  const TreeMap& voicemod_params() const { return voicemod_params_; }
  const std::string& path() const { return path_; }

 private:
  bool UseJointSmoothing() const;
  // Whether the request's utterance carries voice modification, compiled for its units.
  bool PrepareVoiceModification(LinguisticUtterance* utterance);

  tts::WavegenConfig settings_;
  TreeMap voicemod_params_;
  const AudioCollection* audio_;
  PhoneProperty phone_property_;
  int spec_path_id_ = 0;
  std::string path_;
  VoiceModificationInterface voice_modification_;
};

}  // namespace speech::fenra
