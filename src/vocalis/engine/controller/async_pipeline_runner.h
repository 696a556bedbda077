// Runs a session on the pipeline's own threads: sentences come from a reader, and events go to
// listeners. One thread starts and waits; Cancel() may come from another.
#pragma once

#include <future>
#include <memory>
#include <vector>

#include "vocalis/engine/controller/local_pipeline_runner.h"
#include "vocalis/engine/controller/sentence_pipe.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/schemas/controller/tts_controller_event.pb.h"

namespace speech::tts {

class TtsControllerEventListener {
 public:
  virtual ~TtsControllerEventListener() = default;

  // Called on a pipeline thread, one event at a time. The event lives only for the call.
  virtual void HandleEvent(const TtsControllerEvent& event) = 0;
};

class AsyncPipelineRunner : public LocalPipelineRunner {
 public:
  // Cancels and waits, so that no pipeline thread is left to call a listener or read the sentence
  // reader after the runner is gone.
  ~AsyncPipelineRunner() override;

  // A session borrows the reader and the listeners that are set when it starts.
  virtual void SetSentenceReader(SentenceReader* reader) { sentence_reader_ = reader; }
  virtual void AddEventListener(TtsControllerEventListener* listener);
  virtual void ClearEventListeners() { listeners_.clear(); }

  // After a failure no thread of the new session is left. A session that has not been waited for
  // runs on beside the new one.
  virtual bool Start(const SessionParams& session);

  // Blocks until the sentences are spoken or the session has failed. Being cancelled is no failure.
  virtual bool Wait();

  virtual bool Run(const SessionParams& session) { return Start(session) && Wait(); }

  // Makes every thread end at its next read. One that is blocked in the sentence reader goes on
  // only once the reader returns. Always true.
  virtual bool Cancel();

 protected:
  sarno::Res SetupPipeline(sarno::Pipeline* pipeline) override;

 private:
  class SentenceReaderStream;

  SentenceReader* sentence_reader_ = nullptr;
  std::vector<TtsControllerEventListener*> listeners_;

  sarno::Mutex mutex_;  // Guards all below.
  SessionParams session_;
  std::shared_future<bool> all_threads_started_;             // Of the latest pipeline.
  std::vector<std::shared_ptr<sarno::Pipeline>> pipelines_;  // Started, and not yet waited for.
};

}  // namespace speech::tts
