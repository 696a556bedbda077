// Serialisation specs, as the resource "SerializeSpec" reads its file (a binary or a text message)
// and the verbaliser builds its serialiser from it. A serialiser that is built writes tokens of
// several classes, with and without the fields that its styles ask for.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <google/protobuf/text_format.h>

#include "tests/support/files/test_files.h"
#include "vocalis/framework/resources/proto_files.h"
#include "vocalis/textnorm/tokens/spec_serializer.h"

namespace {

using speech::tts::Token;

const std::vector<Token>& Tokens() {
  static const auto* tokens = [] {
    auto* parsed = new std::vector<Token>;
    for (const char* text :
         {"cardinal { integer: '12' }", "cardinal { integer: '-3' } name: 'minus three'",
          "decimal { integer_part: '3' fractional_part: '14' }", "time { hours: 7 minutes: 30 }",
          "date { day: '4' month: 'July' year: '1999' }",
          "money { amount { integer_part: '5' } currency: 'usd' }",
          "measure { cardinal { integer: '2' } units: 'kilogram' }", "name: 'word'"}) {
      Token token;
      if (google::protobuf::TextFormat::ParseFromString(text, &token)) parsed->push_back(token);
    }
    return parsed;
  }();
  return *tokens;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto file = test_support::OpenBytes(std::string(reinterpret_cast<const char*>(data), size));
  speech::tts::SerializeSpec spec;
  if (!speech::tts::ReadProtoFromFileResource(file.get(), &spec)) return 0;
  const std::unique_ptr<speech::tts::Serializer> serializer = speech::tts::Serializer::Create(spec);
  if (serializer == nullptr) return 0;
  for (const Token& token : Tokens()) serializer->Serialize(token);
  return 0;
}
