// The thread that drives one stream of a pipeline.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "vocalis/framework/streams/stream.h"
#include "vocalis/framework/threads/thread.h"

namespace sarno {

// Writes each message of its input to all its outputs, until a read or a write fails; then it
// closes them all. It reports the end of the input as success.
class PipelineThread : public Thread {
 public:
  explicit PipelineThread(std::shared_ptr<InputStream> input);

  // Only before Start().
  void AddOutput(std::shared_ptr<OutputStream> output) { outputs_.push_back(std::move(output)); }

  Res Run() override;

 private:
  Res MoveMessages();
  void CloseStreams();

  const std::shared_ptr<InputStream> input_;
  std::vector<std::shared_ptr<OutputStream>> outputs_;
};

}  // namespace sarno
