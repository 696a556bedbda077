// Messages as readable text, for diagnostics.
#pragma once

#include <string>

namespace google::protobuf {
class Message;
}

namespace speech::tts {

// The text format, with UTF-8 in strings left as it is. The short form of a repeated number is one
// list in brackets.
std::string ProtoToTextString(const google::protobuf::Message& message, bool single_line = true,
                              bool short_repeated_form = false);

}  // namespace speech::tts
