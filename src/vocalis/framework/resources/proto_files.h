// Reads messages from files. After a failure the message may be partly filled.
#pragma once

#include <string>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/framework/status.h"

namespace google::protobuf {
class Message;
}

namespace sarno {

// Both fail with kStatusFileReadError or kStatusProtoParseError.
Res ReadTextProtoFile(const std::string& path, google::protobuf::Message* message);
Res ReadBinaryProtoFile(const std::string& path, google::protobuf::Message* message);

}  // namespace sarno

namespace speech::tts {

// Both parse the whole input as a binary message or, failing that, as text, and log a failure.
bool ParseBinaryOrText(const std::string& contents, google::protobuf::Message* message);
bool ReadProtoFromFileResource(FileResource* file, google::protobuf::Message* message);

}  // namespace speech::tts
