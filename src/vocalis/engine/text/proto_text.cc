#include "vocalis/engine/text/proto_text.h"

#include <google/protobuf/text_format.h>

namespace speech::tts {

std::string ProtoToTextString(const google::protobuf::Message& message, bool single_line,
                              bool short_repeated_form) {
  google::protobuf::TextFormat::Printer printer;
  printer.SetUseUtf8StringEscaping(true);
  printer.SetSingleLineMode(single_line);
  printer.SetUseShortRepeatedPrimitives(short_repeated_form);
  std::string text;
  printer.PrintToString(message, &text);
  return text;
}

}  // namespace speech::tts
