#include "vocalis/framework/pipeline/pipeline_thread.h"

#include "base/logging.h"
#include "vocalis/framework/catching.h"

namespace sarno {
namespace {

void CloseAndLogFailure(StreamBase* stream) {
  const Res status = stream->Close();
  if (status.is_error()) LOG(ERROR) << "Close error: " << status;
}

}  // namespace

PipelineThread::PipelineThread(std::shared_ptr<InputStream> input) : input_(std::move(input)) {
  CHECK_WITH_TEXT(input_ != nullptr, "input != NULL");
}

Res PipelineThread::Run() {
  const Res result = CatchingExceptions([this] { return MoveMessages(); });
  CloseStreams();
  return result;
}

Res PipelineThread::MoveMessages() {
  while (true) {
    MessagePtr message;
    const Res read = input_->Read(&message);
    if (read.code() == kStatusEndOfStream) return Res();
    if (read.code() != 0) return read;
    for (const auto& output : outputs_) {
      const Res written = output->Write(message);
      if (written.code() != 0) return written;
    }
  }
}

void PipelineThread::CloseStreams() {
  CloseAndLogFailure(input_.get());
  for (const auto& output : outputs_) CloseAndLogFailure(output.get());
}

}  // namespace sarno
