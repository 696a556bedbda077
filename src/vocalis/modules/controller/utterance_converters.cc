#include "vocalis/modules/controller/utterance_converters.h"

#include <string_view>

#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/framework/log/engine_log.h"

#undef LOG_SOURCE
#define LOG_SOURCE "speech/fenra2/arch/converters"

namespace speech::fenra {
namespace {

using google::protobuf::FieldDescriptor;

// The say's classes in the order in which the first present one is taken. The say and the token
// name each class alike and give it the same type.
constexpr const char* kSayClasses[] = {"cardinal",  "ordinal", "time",      "date",     "fraction",
                                       "digit",     "decimal", "measure",   "verbatim", "letters",
                                       "telephone", "money",   "electronic"};

void CopyField(const tts::Say& say, const FieldDescriptor* from, Token* token) {
  const FieldDescriptor* to = Token::descriptor()->FindFieldByName(from->name());
  const google::protobuf::Reflection* token_reflection = token->GetReflection();
  if (from->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
    token_reflection->MutableMessage(token, to)->MergeFrom(
        say.GetReflection()->GetMessage(say, from));
  } else {
    token_reflection->SetString(token, to, say.GetReflection()->GetString(say, from));
  }
}

}  // namespace

bool ConvertSayToToken(const tts::Say& say, Token* token) {
  for (const char* name : kSayClasses) {
    const FieldDescriptor* field = tts::Say::descriptor()->FindFieldByName(name);
    if (!say.GetReflection()->HasField(say, field)) continue;
    CopyField(say, field, token);
    const std::string_view converted = name;
    if (converted == "verbatim" && say.has_concise_emoji()) {
      token->set_concise_emoji(say.concise_emoji());
    }
    if (converted == "money" && token->money().has_currency()) {
      std::string* currency = token->mutable_money()->mutable_currency();
      for (char& byte : *currency) byte = base::AsciiToLower(byte);
    }
    return true;
  }
  FENRA_LOG_ERROR("Unknown semiotic class in Say proto.");
  return false;
}

std::string TokensDump(const UtteranceP& utterance) {
  std::string dump;
  for (int i = 0; i < utterance.tokens_size(); ++i) {
    dump += std::to_string(i) + ": " + tts::ProtoToTextString(utterance.tokens(i)) + "\n";
  }
  return dump;
}

}  // namespace speech::fenra
