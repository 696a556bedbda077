// The base of the engine's stages: a stream that turns each message of its one source into another.
#pragma once

#include <memory>
#include <string>
#include <utility>

#include "vocalis/framework/streams/message.h"
#include "vocalis/framework/streams/stream.h"

namespace speech::tts {

// A later connection replaces an earlier one.
class SingleSourceInputStream : public sarno::InputStream {
 public:
  sarno::Res Connect(std::shared_ptr<sarno::InputStream> source) override;

 protected:
  // Reads the source; without one, fails with kStatusInvalidArgument.
  sarno::Res ReadSource(sarno::MessagePtr* message);

  // Logs that the source gave no message of the named type, and returns kStatusWrongMessageType.
  sarno::Res WrongMessageType(const std::string& expected_type) const;

  std::shared_ptr<sarno::InputStream> source_;
};

template <typename In, typename Out>
class ProtoInputStream : public SingleSourceInputStream {
 public:
  // Fails as ReadInput() does, or with kStatusProcessingFailed when the stage gives no output.
  sarno::Res Read(sarno::MessagePtr* message) override {
    const In* input = nullptr;
    RETURN_IF_FAILED(ReadInput(message, &input));
    std::unique_ptr<Out> output = process_mode_ ? Process(*input) : Convert(*input);
    if (!output) {
      return sarno::Res(sarno::kStatusProcessingFailed, name() + ": Failed to process proto!");
    }
    *message = sarno::WrapMessage(std::move(output));
    return sarno::Res();
  }

 protected:
  // A stage overrides the one that `process_mode_` selects, and returns null when it fails.
  virtual std::unique_ptr<Out> Convert(const In& input) { return nullptr; }
  virtual std::unique_ptr<Out> Process(const In& input) { return nullptr; }

  // Reads the source into `message`, which keeps `*input` alive. Fails with the source's error or
  // end, or with kStatusWrongMessageType.
  sarno::Res ReadInput(sarno::MessagePtr* message, const In** input) {
    RETURN_IF_FAILED(ReadSource(message));
    *input = sarno::UnwrapMessage<In>(*message);
    return *input != nullptr ? sarno::Res() : WrongMessageType(In().GetTypeName());
  }

  bool process_mode_ = false;
};

}  // namespace speech::tts
