#include "vocalis/engine/controller/async_pipeline_runner.h"

#include <utility>

#include "base/logging.h"
#include "vocalis/framework/catching.h"
#include "vocalis/framework/streams/message.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/local/async_pipeline_runner"

namespace speech::tts {
namespace {

using sarno::Res;

// The runner's own line for a status other than 0, under the runner's own source.
bool RunSucceeded(const Res& status) {
  LOG_IF(ERROR, status.code() != 0) << "Sarno internal error: " << status;
  return status.code() == 0;
}

// Tells the runner's listeners of each event. The list is the runner's when the pipeline was built:
// the pipeline's thread reads it while the runner's caller may change the runner's own, so a
// listener added or cleared during a session takes effect from the next one.
class TtsControllerEventOutputStream : public sarno::OutputStream {
 public:
  explicit TtsControllerEventOutputStream(std::vector<TtsControllerEventListener*> listeners)
      : listeners_(std::move(listeners)) {}

  // Anything but an event is dropped.
  Res Write(const sarno::MessagePtr& message) override {
    if (const auto* event = sarno::UnwrapMessage<TtsControllerEvent>(message)) {
      const sarno::MutexLock lock(&mutex_);
      for (TtsControllerEventListener* listener : listeners_) listener->HandleEvent(*event);
    }
    return Res();
  }

 private:
  const std::vector<TtsControllerEventListener*> listeners_;
  sarno::Mutex mutex_;
};

}  // namespace

// Makes an utterance of each sentence. The reader and the session's parameters are the runner's
// when the pipeline was built, in Start(): the pipeline's thread reads them while the runner's
// caller may replace the runner's own for a later session.
class AsyncPipelineRunner::SentenceReaderStream : public sarno::InputStream {
 public:
  explicit SentenceReaderStream(const AsyncPipelineRunner* runner)
      : runner_(runner),
        reader_(runner->sentence_reader_),
        session_(runner->session_),
        all_threads_started_(runner->all_threads_started_) {}

  Res Connect(std::shared_ptr<sarno::InputStream>) override { return Res(); }

  Res Read(sarno::MessagePtr* message) override {
    // Nothing can wake a thread inside the reader, so none may enter while the start can yet fail.
    if (!all_threads_started_.get()) return Res(sarno::kStatusInterrupted);
    if (reader_ == nullptr) {
      LOG(ERROR) << "No reader associated with the runner!";
      return Res(sarno::kStatusNoReader);
    }
    Sentence sentence;
    const int result = reader_->Read(&sentence);
    if (result == 0) return Res::EndOfStream();
    if (result < 0) return Res(sarno::kStatusNoReader);
    auto utterance = std::make_unique<Utterance>();
    runner_->MakeUtterance(sentence, session_, utterance.get());
    *message = sarno::WrapMessage(std::move(utterance));
    return Res();
  }

 private:
  const AsyncPipelineRunner* const runner_;
  SentenceReader* const reader_;
  const SessionParams session_;
  const std::shared_future<bool> all_threads_started_;
};

AsyncPipelineRunner::~AsyncPipelineRunner() {
  AsyncPipelineRunner::Cancel();
  AsyncPipelineRunner::Wait();
}

// A null listener is not kept: the pipeline's thread would call it at the first event.
void AsyncPipelineRunner::AddEventListener(TtsControllerEventListener* listener) {
  if (listener != nullptr) listeners_.push_back(listener);
}

bool AsyncPipelineRunner::Start(const SessionParams& session) {
  const sarno::MutexLock lock(&mutex_);
  if (!initialized()) {
    LOG(ERROR) << "Pipeline runner not initialized!";
    return false;
  }
  if (!UpdateSessionParams(session, &session_)) {
    LOG(ERROR) << "Failed to update session params!";
    return false;
  }
  std::promise<bool> outcome;
  all_threads_started_ = outcome.get_future();
  const auto pipeline = std::make_shared<sarno::Pipeline>();
  if (!RunSucceeded(CreatePipeline(session_, pipeline.get()))) return false;

  const bool started = RunSucceeded(sarno::CatchingExceptions([&] { return pipeline->Start(); }));
  outcome.set_value(started);
  if (started) {
    pipelines_.push_back(pipeline);
  } else {
    pipeline->Interrupt();
    pipeline->Wait();
  }
  return started;
}

bool AsyncPipelineRunner::Wait() {
  std::vector<std::shared_ptr<sarno::Pipeline>> pipelines;
  {
    const sarno::MutexLock lock(&mutex_);
    pipelines = pipelines_;
  }
  // Without the lock, so that Cancel() can end the wait. The latest session decides the result.
  Res status;
  for (const auto& pipeline : pipelines) status = pipeline->Wait();
  {
    const sarno::MutexLock lock(&mutex_);
    pipelines_.clear();
  }
  if (status.code() == sarno::kStatusNoReader) return false;
  return status.code() == sarno::kStatusInterrupted || RunSucceeded(status);
}

bool AsyncPipelineRunner::Cancel() {
  const sarno::MutexLock lock(&mutex_);
  for (const auto& pipeline : pipelines_) {
    const Res status = pipeline->Interrupt();
    LOG_IF(ERROR, status.is_error()) << "Error during Cancel: " << status;
  }
  return true;
}

Res AsyncPipelineRunner::SetupPipeline(sarno::Pipeline* pipeline) {
  if (pipeline->HasStream(kEventStreamName)) {
    RETURN_IF_FAILED(pipeline->AddOutputStream(
        kEventStreamName, std::make_shared<TtsControllerEventOutputStream>(listeners_)));
  }
  return pipeline->Connect(std::make_shared<SentenceReaderStream>(this), kInputStreamName);
}

}  // namespace speech::tts
