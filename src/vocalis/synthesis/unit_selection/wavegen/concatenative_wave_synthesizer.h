// Turns the selected units of an utterance into 16-bit samples, one sample a call: loads each
// unit's audio (recorded, or cut from the parametric output for statistical units), has it
// processed, overlaps its tail with the next unit's head, and applies the output gain and the
// dynamic range compression. Each unit's join and end times in the output are written into its
// item's "mid" and "end".
//
// All progress lives in the synthesis state, so a synthesizer may be dropped after any call and a
// new one go on with the same state.
#pragma once

#include <memory>
#include <string>

#include "vocalis/schemas/acoustics/wavegen_config.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/audio/audio_collection.h"
#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"
#include "vocalis/synthesis/unit_selection/dsp/process_unit_audio.h"

namespace speech::fenra {

class ConcatenativeWaveSynthesizer {
 public:
  // Without phone properties the processor keeps default settings: no joint smoothing. Each unit's
  // selection is read from its item's map "path_<path id>" unless the item names its own
  // "nbest_use_path".
  ConcatenativeWaveSynthesizer(const tts::WavegenConfig& settings, PhoneProperty phone_property,
                               const AudioCollection* audio, int path_id);

  // `new_utt` (may be null) carries the parametric output of statistical units. Without a state the
  // synthesizer makes its own.
  bool Initialize(bool use_joint_smoothing, bool use_voice_modification,
                  const tts::Utterance* new_utt, LinguisticUtterance* utt,
                  UnitSelectionSynthesisState* state);

  // Prepares the next sample; false at the end of the utterance, or before a unit that could not
  // be loaded, when the state's status becomes kFailed.
  bool Advance();
  int16_t NextSample();

  // A unit failed to load, which ended the stream early.
  bool failed() const { return state_->unit_failed; }
  UnitSelectionSynthesisState* state() const { return state_; }

 private:
  void StartUnits();
  std::unique_ptr<UnitAudio> LoadUnitAudio(int extension, LinguisticItem* item);
  bool LoadStatisticalUnitAudio(LinguisticItem* item, UnitAudio* unit);
  std::unique_ptr<UnitAudio> ProcessQueue();
  std::unique_ptr<UnitAudio> Processed(std::unique_ptr<UnitAudio> unit);
  bool ShiftUnitQueue();
  void EndStream();
  int Extension() const;

  tts::WavegenConfig settings_;
  const AudioCollection* audio_;
  UnitSelectionSynthesisState* state_ = nullptr;
  std::unique_ptr<UnitSelectionSynthesisState> own_state_;
  std::unique_ptr<ProcessUnitAudio> processor_;
  PhoneProperty phone_property_;
  std::string path_;
  LinguisticItem* unit_list_ = nullptr;
  const tts::Utterance* new_utt_ = nullptr;
  float output_gain_ = 1;
};

}  // namespace speech::fenra
