// The base of the text stages, which add to an utterance and pass it on. A stage supplies
// InitResources() and UpdateUtterance(), and always works on a copy of its own.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/engine/stages/utterance_stage.h"

namespace speech::tts {

class UtteranceUpdatingStream : public UtteranceStage {
 public:
  // An update that fails gives kStatusProcessingFailed; the next read goes on after it.
  sarno::Res Read(sarno::MessagePtr* message) override;

  // Whether a recording is played in place of synthesis.
  static bool IsPlayback(const Utterance& utterance);

 protected:
  using Utterances = std::vector<std::unique_ptr<Utterance>>;

  enum UpdateFlags {
    kUpdateReadAll = 1,   // UpdateUtterances() gets the whole input at once.
    kUpdateBuffered = 2,  // UpdateUtterances() gets one input at a time.
    kUpdatePlayback = 4,  // Utterances that are played back are updated too.
  };

  explicit UtteranceUpdatingStream(int update_flags = 0) : update_flags_(update_flags) {}

  // The one that the flags select must be overridden. The second may add, remove and reorder.
  virtual bool UpdateUtterance(Utterance* utterance);
  virtual bool UpdateUtterances(Utterances* utterances);

  std::unique_ptr<Utterance> Process(const Utterance& input) override;

 private:
  bool NeedsUpdate(const Utterance& utterance) const;
  sarno::Res BufferNextInput();
  sarno::Res FillOutputBuffer();

  const int update_flags_;
  Utterances output_buffer_;
  size_t output_buffer_head_ = 0;  // The next to hand out.
};

}  // namespace speech::tts
