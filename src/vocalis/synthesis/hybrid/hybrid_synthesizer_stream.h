// The pipeline stage "Fenra1HybridSynthesizerStream": speaks each utterance that the text stages
// hand on (a TTS_EVENT_PRONUNCIATIONS_READY event with its fenra2 utterance) through the voice's
// HybridSynthesizer. In whole mode one TTS_EVENT_AUDIO_FINISHED event carries all the audio; in
// buffered mode the pronunciations event is passed on first, then every read gives one chunk of
// at most the session's buffer size, TTS_EVENT_AUDIO_BUFFER_READY and, last,
// TTS_EVENT_AUDIO_FINISHED.
//
// With the session's diagnostics the synthesizer works from the stream's own copy of its
// configuration with "diag" set, so that its costs and search keep their records for the events;
// the configuration that all sessions share is never written.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vocalis/framework/streams/proto_input_stream.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/controller/session_params.pb.h"
#include "vocalis/schemas/controller/tts_controller_event.pb.h"
#include "vocalis/synthesis/hybrid/hybrid_resources.h"

namespace speech::tts {

class Fenra1HybridSynthesizerStream : public SingleSourceInputStream {
 public:
  sarno::Res Init(const sarno::Params& params) override;
  sarno::Res Read(sarno::MessagePtr* message) override;

 private:
  sarno::Res Prepare(const fenra::UtteranceP& utterance);
  sarno::Res SynthesizeWhole(const TtsControllerEvent& input, sarno::MessagePtr* message);
  sarno::Res StartBuffered(const TtsControllerEvent& input, sarno::MessagePtr* message);
  sarno::Res NextChunk(sarno::MessagePtr* message);
  const fenra::TreeMap& config() const { return treemap_config_->config; }

  const TreeMapConfigResource* treemap_config_ = nullptr;
  const Fenra1HybridSynthesizerResource* synthesizer_resource_ = nullptr;
  const Phonology* phonology_ = nullptr;
  bool buffered_ = false;
  int32_t buffer_size_ = 1024;
  int64_t utterance_id_ = -1;
  bool time_pointing_ = true;
  bool diagnostics_ = false;

  fenra::TreeMap diagnostics_config_;  // The configuration with "diag", when asked for.
  fenra::UtteranceP saved_utterance_;
  std::unique_ptr<fenra::SynthesisRequest> request_;
  std::vector<int16_t> samples_;
  std::unique_ptr<fenra::SynthesisState> buffered_state_;
};

// An event of `type` for the utterance `utterance_id`, stamped now.
std::unique_ptr<TtsControllerEvent> MakeControllerEvent(TtsControllerEventType type,
                                                        int64_t utterance_id);

// Writes into `utterance` what synthesis learnt of the linguistic utterance's specification
// items: with `diagnostics` each one's features as text, with `timing` its "end". A specification
// without a parent is given phoneme i, which must exist. False, after an ERROR line, otherwise.
bool CopyDiagnostics(const fenra::LinguisticUtterance& linguistic, bool diagnostics, bool timing,
                     fenra::UtteranceP* utterance);

}  // namespace speech::tts
