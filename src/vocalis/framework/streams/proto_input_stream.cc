#include "vocalis/framework/streams/proto_input_stream.h"

#include "base/logging.h"

namespace speech::tts {

using sarno::Res;

Res SingleSourceInputStream::Connect(std::shared_ptr<sarno::InputStream> source) {
  source_ = std::move(source);
  return Res();
}

Res SingleSourceInputStream::ReadSource(sarno::MessagePtr* message) {
  if (!source_) return Res(sarno::kStatusInvalidArgument, name() + ": not connected");
  return source_->Read(message);
}

Res SingleSourceInputStream::WrongMessageType(const std::string& expected_type) const {
  const std::string problem = name() + " didn't receive " + expected_type + " input";
  LOG(ERROR) << problem
             << ". Does this proto type match the output type of the stream feeding into " << name()
             << "?";
  return Res(sarno::kStatusWrongMessageType, problem);
}

}  // namespace speech::tts
