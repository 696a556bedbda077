// Runs a request on the caller's thread: each read pulls one event through the pipeline, whose own
// threads are never started. One thread at a time uses a runner.
//
// A failure is logged, and marks the event that was to be filled as a TTS_EVENT_SIGNAL with
// READ_STATUS_ERROR.
#pragma once

#include <memory>
#include <vector>

#include "vocalis/engine/controller/local_pipeline_runner.h"
#include "vocalis/schemas/controller/tts_controller_event.pb.h"

namespace speech::tts {

class SyncPipelineRunner : public LocalPipelineRunner {
 public:
  // Begins a request, in place of any earlier one.
  virtual bool Setup(const Sentence& sentence, const SessionParams& session);

  // Gives the request's next event. Its end is a TTS_EVENT_SIGNAL with READ_STATUS_END_OF_STREAM;
  // once a read has failed, every later one fails too.
  virtual ReadStatus Read(TtsControllerEvent* event);

  // Runs a whole request of its own, and gives one event for each utterance id, in the order of
  // their appearance: the first utterance, all the audio, and the last type and time stamp.
  virtual bool Synthesize(const Sentence& sentence, const SessionParams& session,
                          std::vector<TtsControllerEvent>* events);

  // The same for a request that must give exactly one.
  virtual bool SynthesizeSingle(const Sentence& sentence, const SessionParams& session,
                                TtsControllerEvent* event);

 protected:
  sarno::Res SetupPipeline(sarno::Pipeline*) override { return sarno::Res(); }
  virtual ReadStatus ReadEvent(sarno::Pipeline* pipeline, TtsControllerEvent* event);

 private:
  std::unique_ptr<sarno::Pipeline> BuildRequestPipeline(const Sentence& sentence,
                                                        const SessionParams& session);

  std::unique_ptr<sarno::Pipeline> pipeline_;
  bool failed_ = false;  // A read of the request has failed.
};

}  // namespace speech::tts
