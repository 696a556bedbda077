#include "vocalis/framework/resources/proto_files.h"

#include <google/protobuf/message.h>
#include <google/protobuf/text_format.h>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/file/simple_file_resource.h"

using google::protobuf::Message;
using google::protobuf::TextFormat;

namespace sarno {
namespace {

Res ReadContents(const std::string& path, std::string* contents) {
  if (speech::tts::ReadFileToString(path, contents)) return Res();
  return Res(kStatusFileReadError, "unable to read file '" + path + "'");
}

Res ParseError(const char* kind, const std::string& path, const Message& message) {
  return Res(kStatusProtoParseError,
             base::StrCat("unable to parse contents of ", kind, " file '", path,
                          "': ", message.InitializationErrorString()));
}

}  // namespace

Res ReadTextProtoFile(const std::string& path, Message* message) {
  std::string text;
  RETURN_IF_FAILED(ReadContents(path, &text));
  if (!TextFormat::ParseFromString(text, message)) return ParseError("ascii proto", path, *message);
  return Res();
}

Res ReadBinaryProtoFile(const std::string& path, Message* message) {
  std::string bytes;
  RETURN_IF_FAILED(ReadContents(path, &bytes));
  if (!message->ParseFromString(bytes)) return ParseError("proto", path, *message);
  return Res();
}

}  // namespace sarno

#undef LOG_SOURCE
#define LOG_SOURCE "speech/tts/engine/controller/utils/proto_utils"

namespace speech::tts {

bool ParseBinaryOrText(const std::string& contents, Message* message) {
  if (message->ParseFromString(contents) || TextFormat::ParseFromString(contents, message)) {
    return true;
  }
  LOG(ERROR) << "Failed parsing proto - not binary or text!";
  return false;
}

bool ReadProtoFromFileResource(FileResource* file, Message* message) {
  std::string contents;
  if (file->ReadToString(&contents) < 0) {
    LOG(ERROR) << "Failed to read contents of file!";
    return false;
  }
  return ParseBinaryOrText(contents, message);
}

}  // namespace speech::tts
