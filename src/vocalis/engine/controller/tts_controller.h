// The engine's front door. A controller loads one voice, and then speaks sentences in three ways:
//
//   buffered       SyncSetupBuffered(), then SyncReadBuffered() for each event
//   all at once    Synthesize() or SynthesizeSingle()
//   asynchronous   StartAsync(), WriteSentence() for each sentence, Flush()
//
// It takes no lock: calls on the controller and on one request come from one thread at a time, but
// different requests are independent. Every failure is logged.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/engine/controller/async_pipeline_runner.h"
#include "vocalis/engine/controller/sync_pipeline_runner.h"
#include "vocalis/framework/file/file_resource.h"

namespace speech::tts {

// One request with a pipeline of its own. It must not outlive its controller.
struct BufferedRequest {
  SyncPipelineRunner runner;
  SessionParams session;
};

// Frees a request that its caller took out of its owner, as a handle does; null is ignored.
inline void DeleteBufferedRequest(BufferedRequest* request) { delete request; }

class TtsController {
 public:
  TtsController() = default;

  // Cancels and flushes an asynchronous session that is still open, so that its threads, which
  // read the sentence pipe, end before the pipe is destroyed.
  virtual ~TtsController();

  // Loads a voice, whose files lie below `data_path`. A controller takes only one: later calls
  // fail, and leave the first at work. A call that fails leaves the controller as it was.
  virtual bool Init(const sarno::PipelineDef& definition, const std::string& data_path);

  // A file whose name ends in ".pb" is binary, and any other is text.
  virtual bool InitFromFile(const std::string& path, const std::string& data_path);

  // The resource may be either.
  virtual bool InitFromResource(FileResource* resource, const std::string& data_path);

  // Null until a voice is loaded.
  virtual sarno::ResourceManager* GetResourceManager() { return resource_manager_.get(); }

  // The most characters of text that the says of one sentence may hold together, counted as
  // Unicode characters over their text, words and markup values. A request's memory and the time
  // to its first audio grow with its text, so the text is bounded as the platform's own speech
  // interface bounds one utterance.
  static constexpr int64_t kMaxSentenceCharacters = 4000;

  // See SyncPipelineRunner. Each entry that takes a sentence refuses, after an ERROR line, one
  // whose markup holds a number that no stage can use (see SentenceProblem), and one with more
  // than kMaxSentenceCharacters of text ("Text too long: ...").
  virtual bool Synthesize(const Sentence& sentence, const SessionParams& session,
                          std::vector<TtsControllerEvent>* events);
  virtual bool SynthesizeSingle(const Sentence& sentence, const SessionParams& session,
                                TtsControllerEvent* event);

  // Null on failure.
  virtual std::unique_ptr<BufferedRequest> SyncSetupBuffered(const Sentence& sentence,
                                                             const SessionParams& session);

  // The result is also the event's `read_status`. In buffered mode, an event with more samples than
  // the session's buffer holds is an error.
  virtual ReadStatus SyncReadBuffered(BufferedRequest* request, TtsControllerEvent* event);

  // Opens a session, after flushing any earlier one. The listener is borrowed until Flush().
  virtual bool StartAsync(const SessionParams& session, TtsControllerEventListener* listener);
  virtual bool WriteSentence(const Sentence& sentence);

  // Waits until all sentences are spoken, and closes the session.
  virtual bool Flush();

  // Stops speaking. The session must still be flushed.
  virtual bool Cancel() { return async_runner_.Cancel(); }

 private:
  // The runners borrow from what stands before them.
  sarno::PipelineDef definition_;
  std::unique_ptr<sarno::ResourceManager> resource_manager_;
  std::unique_ptr<SentencePipe> sentence_pipe_;
  SyncPipelineRunner sync_runner_;
  AsyncPipelineRunner async_runner_;
};

}  // namespace speech::tts
