#include "vocalis/engine/controller/sync_pipeline_runner.h"

#include <map>
#include <string>
#include <utility>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/stages/events.h"
#include "vocalis/framework/streams/message.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/local/sync_pipeline_runner"

namespace speech::tts {
namespace {

using sarno::Res;

// Gives one message and then ends.
template <typename T>
class SingleMessageInputStream : public sarno::InputStream {
 public:
  explicit SingleMessageInputStream(std::unique_ptr<T> message) : message_(std::move(message)) {}

  Res Read(sarno::MessagePtr* out) override {
    if (!message_) return Res::EndOfStream();
    *out = sarno::WrapMessage(std::move(message_));
    return Res();
  }

 private:
  std::unique_ptr<T> message_;
};

ReadStatus SetSignalEvent(ReadStatus status, TtsControllerEvent* event) {
  event->set_event_type(TTS_EVENT_SIGNAL);
  event->set_read_status(status);
  return status;
}

ReadStatus SetErrorEvent(const std::string& message, TtsControllerEvent* event) {
  LOG(ERROR) << message;
  return SetSignalEvent(READ_STATUS_ERROR, event);
}

// A caller that reuses its event thereby tells how far the request had come.
std::string DescribeStreamFailure(const std::string& stream_name, const TtsControllerEvent& event) {
  std::string text = "Pipeline stream " + stream_name + " failed!";
  if (event.has_output()) base::StrAppend(&text, " Utterance '", event.output().filename(), "'");
  if (event.has_audio()) {
    base::StrAppend(&text, " Audio with sample_rate '", std::to_string(event.audio().sample_rate()),
                    "'");
  }
  return text;
}

bool Accumulate(const TtsControllerEvent& event, TtsControllerEvent* sum) {
  if (sum->utterance().has_id() && sum->utterance().id() != event.utterance().id()) {
    LOG(ERROR) << "Accumulating wrong utterance!";
    SetErrorEvent("Failed to accumulate single event!", sum);
    return false;
  }
  sum->set_event_type(event.event_type());
  sum->set_timestamp(event.timestamp());
  if (event.has_utterance() && !sum->has_utterance()) *sum->mutable_utterance() = event.utterance();
  if (event.has_output() && !sum->has_output()) *sum->mutable_output() = event.output();
  if (event.has_audio()) {
    sum->mutable_audio()->set_sample_rate(event.audio().sample_rate());
    sum->mutable_audio()->mutable_samples()->append(event.audio().samples());
  }
  return true;
}

bool WasBuilt(const std::unique_ptr<sarno::Pipeline>& pipeline) {
  LOG_IF(ERROR, !pipeline) << "Pipeline construction failed!";
  return pipeline != nullptr;
}

}  // namespace

bool SyncPipelineRunner::Setup(const Sentence& sentence, const SessionParams& session) {
  pipeline_ = BuildRequestPipeline(sentence, session);
  failed_ = false;
  return WasBuilt(pipeline_);
}

ReadStatus SyncPipelineRunner::Read(TtsControllerEvent* event) {
  if (!pipeline_) return SetErrorEvent("Pipeline broken!", event);
  // The failed stream was closed, and would end the request as if it had succeeded.
  if (failed_) return SetErrorEvent("The request has failed already", event);
  const ReadStatus status = ReadEvent(pipeline_.get(), event);
  failed_ = status == READ_STATUS_ERROR;
  return status;
}

bool SyncPipelineRunner::Synthesize(const Sentence& sentence, const SessionParams& session,
                                    std::vector<TtsControllerEvent>* events) {
  events->clear();
  const std::unique_ptr<sarno::Pipeline> pipeline = BuildRequestPipeline(sentence, session);
  if (!WasBuilt(pipeline)) return false;

  std::map<uint64_t, size_t> index_of_id;
  while (true) {
    TtsControllerEvent event;
    const ReadStatus status = ReadEvent(pipeline.get(), &event);
    if (status == READ_STATUS_END_OF_STREAM) break;
    if (status == READ_STATUS_ERROR) {
      LOG(ERROR) << "Unexpected error in pipeline!";
      return false;
    }
    uint64_t id = 0;
    if (!GetUtteranceId(event, &id)) {
      LOG(ERROR) << "Failed to fetch utterance ID!";
      return false;
    }
    const auto [entry, is_new] = index_of_id.emplace(id, events->size());
    if (is_new) events->emplace_back();
    if (!Accumulate(event, &(*events)[entry->second])) return false;
  }
  for (TtsControllerEvent& event : *events) event.set_read_status(READ_STATUS_SUCCESS);
  return true;
}

bool SyncPipelineRunner::SynthesizeSingle(const Sentence& sentence, const SessionParams& session,
                                          TtsControllerEvent* event) {
  std::vector<TtsControllerEvent> events;
  if (!Synthesize(sentence, session, &events)) {
    SetErrorEvent("Synchronous run failed!", event);
    return false;
  }
  if (events.size() != 1) {
    SetErrorEvent("Expected single emitted utterance!", event);
    return false;
  }
  *event = std::move(events.front());
  event->set_read_status(READ_STATUS_SUCCESS);
  return true;
}

ReadStatus SyncPipelineRunner::ReadEvent(sarno::Pipeline* pipeline, TtsControllerEvent* event) {
  std::shared_ptr<sarno::InputStream> stream;
  if (pipeline->FindStream(kEventStreamName, &stream).is_error()) {
    return SetErrorEvent(base::StrCat("Can't find final input stream: ", kEventStreamName), event);
  }

  sarno::MessagePtr message;
  if (const Res status = stream->Read(&message); status.code() != 0) {
    LOG_IF(ERROR, stream->Close().is_error()) << "Can't close the pipeline!";
    return status.code() == sarno::kStatusEndOfStream
               ? SetSignalEvent(READ_STATUS_END_OF_STREAM, event)
               : SetErrorEvent(DescribeStreamFailure(stream->name(), *event), event);
  }

  const auto* delivered = sarno::UnwrapMessage<TtsControllerEvent>(message);
  if (delivered == nullptr) {
    return SetErrorEvent("Unexpected result - expected controller event!", event);
  }
  *event = *delivered;
  event->set_read_status(READ_STATUS_SUCCESS);
  return READ_STATUS_SUCCESS;
}

std::unique_ptr<sarno::Pipeline> SyncPipelineRunner::BuildRequestPipeline(
    const Sentence& sentence, const SessionParams& requested_session) {
  SessionParams session;
  if (!UpdateSessionParams(requested_session, &session)) {
    LOG(ERROR) << "Failed to update session params!";
    return nullptr;
  }
  auto pipeline = std::make_unique<sarno::Pipeline>();
  if (CreatePipeline(session, pipeline.get()).code() != 0) {
    LOG(ERROR) << "Failed to initialize the pipeline!";
    return nullptr;
  }
  auto utterance = std::make_unique<Utterance>();
  MakeUtterance(sentence, session, utterance.get());
  const auto source = std::make_shared<SingleMessageInputStream<Utterance>>(std::move(utterance));
  if (pipeline->Connect(source, kInputStreamName).code() != 0) {
    LOG(ERROR) << "Cannot connect the first input stream!";
    return nullptr;
  }
  return pipeline;
}

}  // namespace speech::tts
