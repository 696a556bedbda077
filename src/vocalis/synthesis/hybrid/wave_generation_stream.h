// The pipeline stage "Fenra1WaveGenStream", the last of the split unit-selection pipeline: it
// renders the units that the search stage chose for each Fenra1ControllerEvent's linguistic
// utterance into audio events, with the same events as "Fenra1HybridSynthesizerStream": in whole
// mode one TTS_EVENT_AUDIO_FINISHED event with all the audio; in buffered mode a
// TTS_EVENT_PRONUNCIATIONS_READY event first, then every read one chunk of at most the session's
// buffer size, TTS_EVENT_AUDIO_BUFFER_READY and, last, TTS_EVENT_AUDIO_FINISHED.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/schemas/controller/tts_controller_event.pb.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"
#include "vocalis/synthesis/hybrid/specification_stages.h"
#include "vocalis/synthesis/unit_selection/audio/synthesis_state.h"
#include "vocalis/synthesis/unit_selection/wavegen/generate_unit_wave.h"

namespace speech::tts {

class Fenra1WaveGenStream : public SingleSourceInputStream {
 public:
  sarno::Res Init(const sarno::Params& params) override;
  sarno::Res Read(sarno::MessagePtr* message) override;

  // Of the composite audio; -1, after an ERROR line, without one.
  int SampleRate() const;

 private:
  sarno::Res SynthesizeWhole(const Fenra1ControllerEvent& input, sarno::MessagePtr* message);
  sarno::Res StartBuffered(const Fenra1ControllerEvent& input, sarno::MessagePtr* message);
  sarno::Res NextChunk(sarno::MessagePtr* message);

  const TreeMapConfigResource* treemap_config_ = nullptr;
  const CompositeAudioResource* composite_audio_ = nullptr;
  std::unique_ptr<fenra::AudioCollection> audio_collection_;
  bool buffered_ = false;
  int32_t buffer_size_ = 1024;
  int64_t utterance_id_ = -1;
  bool time_pointing_ = true;
  bool diagnostics_ = false;

  // While a buffered synthesis runs.
  fenra::UtteranceP saved_utterance_;
  std::shared_ptr<fenra::LinguisticUtterance> utterance_;
  std::unique_ptr<fenra::SynthesisRequest> request_;
  std::vector<int16_t> samples_;
  std::unique_ptr<fenra::UnitSelectionSynthesisState> buffered_state_;
  // One per utterance, so that each is rendered the same whatever came before it.
  std::unique_ptr<fenra::GenerateUnitWave> generator_;
};

// Gives every specification whose diagnostics name its best unit's recording
// ("path_0.filename_id", an integer) that recording's name in `recordings`. A value of another
// type is logged and skipped.
void FillRecordingNames(const fenra::FileCollectionResource& recordings,
                        fenra::UtteranceP* utterance);

}  // namespace speech::tts
