#include "vocalis/framework/pipeline/pipeline.h"

#include <utility>

#include "base/logging.h"
#include "vocalis/framework/pipeline/pipeline_thread.h"
#include "vocalis/framework/streams/generic_streams.h"

namespace sarno {

Pipeline::Pipeline() = default;

Pipeline::~Pipeline() = default;

void Pipeline::SetResourceManager(std::unique_ptr<ResourceManager> manager) {
  mgr_ = std::move(manager);
}

Res Pipeline::AddStream(std::shared_ptr<InputStream> stream) {
  CHECK(stream != NULL);
  const std::string name = stream->name();
  if (name.empty()) {
    constexpr char kNoName[] = "Streams in a pipeline must have names.";
    LOG(ERROR) << kNoName;
    return Res(kStatusUnnamedStream, kNoName);
  }
  if (!streams_.emplace(name, std::move(stream)).second) {
    LOG(ERROR) << "Duplicate stream name " << name;
    return Res(kStatusDuplicateStream);
  }
  return Res();
}

Res Pipeline::FindStream(const std::string& name, std::shared_ptr<InputStream>* out) const {
  const auto found = streams_.find(name);
  if (found == streams_.end()) {
    return Res(kStatusStreamNotFound, "Stream '" + name + "' not found.");
  }
  if (out != nullptr) *out = found->second;
  return Res();
}

Res Pipeline::Connect(const std::string& source_name, const std::string& consumer_name) {
  std::shared_ptr<InputStream> source;
  RETURN_IF_FAILED(FindStream(source_name, &source));
  return Connect(source, consumer_name);
}

Res Pipeline::Connect(const std::shared_ptr<InputStream>& source,
                      const std::string& consumer_name) {
  std::shared_ptr<InputStream> consumer;
  RETURN_IF_FAILED(FindStream(consumer_name, &consumer));
  return ConnectStreams(source, consumer);
}

Res Pipeline::AddThread(const std::string& stream_name) {
  std::shared_ptr<InputStream> stream;
  RETURN_IF_FAILED(FindStream(stream_name, &stream));
  if (threads_.count(stream_name) != 0) return Res();

  // The thread is one consumer among others, so it too reads through the stream's tee.
  const auto copy = std::make_shared<CopyStream>();
  RETURN_IF_FAILED(ConnectStreams(stream, copy));
  threads_[stream_name] = std::make_unique<PipelineThread>(copy);
  return Res();
}

Res Pipeline::AddOutputStream(const std::string& stream_name,
                              std::shared_ptr<OutputStream> output) {
  RETURN_IF_FAILED(AddThread(stream_name));
  threads_.at(stream_name)->AddOutput(std::move(output));
  return Res();
}

Res Pipeline::Start() {
  for (const auto& [name, thread] : threads_) {
    const Res status = thread->Start();
    if (status.is_error()) {
      LOG(ERROR) << "Failed to start pipeline thread: " << status;
      return status;
    }
  }
  return CHECK_NOTNULL(mgr_.get())->StartPrefetching();
}

Res Pipeline::Wait() {
  Res result;
  for (const auto& [name, thread] : threads_) result.KeepFirstFailure(thread->Join());
  for (const auto& [name, stream] : streams_) result.KeepFirstFailure(stream->Wait());
  return result;
}

Res Pipeline::Interrupt() {
  Res last_failure;
  for (const auto& [name, stream] : streams_) {
    const Res status = stream->Interrupt();
    if (status.code() != 0) last_failure = status;
  }
  return last_failure;
}

}  // namespace sarno
