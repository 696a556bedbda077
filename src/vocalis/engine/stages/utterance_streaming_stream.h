// The base of the audio stages, which turn one utterance into a run of chunks so that its first
// audio can be played before the rest is made.
//
// A stage makes the chunks and sets the `state` of their `streaming_info`. The base numbers them,
// gives them the utterance's id, checks the order of the states, and reads no input while an
// utterance is in progress.
#pragma once

#include <memory>

#include "vocalis/engine/stages/utterance_stage.h"

namespace speech::tts {

class UtteranceStreamingStream : public UtteranceStage {
 public:
  // A chunk that is missing or in a wrong state gives kStatusProcessingFailed. After one in
  // STATE_FAILED, so does every read.
  sarno::Res Read(sarno::MessagePtr* message) override;

 protected:
  UtteranceStreamingStream() { streaming_info_.set_state(StreamingInfo::INVALID_STREAMING_STATE); }

  // Prepares `utterance_` and gives its first chunk: STATE_INITIAL, or STATE_COMPLETED for the only
  // one. Null on failure.
  virtual std::unique_ptr<Utterance> FirstChunk() = 0;

  // STATE_IN_PROGRESS, STATE_COMPLETED for the last, or STATE_FAILED. Null on failure.
  virtual std::unique_ptr<Utterance> NextChunk() = 0;

  // Once this holds, that utterance and all later ones pass untouched.
  virtual bool ShouldBypass(const Utterance& utterance) = 0;

  std::unique_ptr<Utterance> Process(const Utterance& input) override;

  // That of the latest chunk.
  const StreamingInfo& streaming_info() const { return streaming_info_; }

  // The stage's copy of the utterance in progress.
  Utterance utterance_;

 private:
  sarno::Res ReadFirstChunk(sarno::MessagePtr* message);
  sarno::Res ReadNextChunk(sarno::MessagePtr* message);
  void StampChunk(int chunk_number, Utterance* chunk);
  sarno::Res WrongState(const char* which_chunk) const;

  StreamingInfo streaming_info_;
};

}  // namespace speech::tts
