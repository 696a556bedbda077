#include "vocalis/textnorm/tokens/token_utils.h"

#include <utility>
#include <vector>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/text/utf8.h"

namespace speech::tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

// The classes that carry features, in the order in which a token's class is found.
constexpr const char* kFeatureClasses[] = {
    "cardinal", "ordinal", "decimal",   "fraction", "time",       "measure",     "percent",
    "date",     "address", "telephone", "money",    "electronic", "abbreviation"};

// The classes of a say, in the order in which the first present one is taken.
constexpr const char* kSayClasses[] = {"cardinal",  "ordinal", "time",      "date",     "fraction",
                                       "digit",     "decimal", "measure",   "verbatim", "letters",
                                       "telephone", "money",   "electronic"};

const FieldDescriptor* TokenField(const char* name) {
  return Token::descriptor()->FindFieldByName(name);
}

// The token's feature-carrying class message, or null.
Message* MutableFeatureClass(Token* token) {
  for (const char* name : kFeatureClasses) {
    const FieldDescriptor* field = TokenField(name);
    if (token->GetReflection()->HasField(*token, field)) {
      return token->GetReflection()->MutableMessage(token, field);
    }
  }
  return nullptr;
}

const Message* FeatureClass(const Token& token) {
  for (const char* name : kFeatureClasses) {
    const FieldDescriptor* field = TokenField(name);
    if (token.GetReflection()->HasField(token, field)) {
      return &token.GetReflection()->GetMessage(token, field);
    }
  }
  return nullptr;
}

void SetFeatures(const std::string& features, Message* message, bool overwrite) {
  const FieldDescriptor* field =
      message->GetDescriptor()->FindFieldByName("morphosyntactic_features");
  if (field == nullptr) return;
  const google::protobuf::Reflection* reflection = message->GetReflection();
  if (reflection->HasField(*message, field) && !overwrite) return;
  reflection->SetString(message, field, features);
}

// Turns the structured features of a class message into its feature text.
void ComposeFeatures(const MorphosyntacticFeatureMap* feature_map, Message* message) {
  const google::protobuf::Descriptor* type = message->GetDescriptor();
  const FieldDescriptor* structured = type->FindFieldByName("structured_features");
  const google::protobuf::Reflection* reflection = message->GetReflection();
  if (structured == nullptr || !reflection->HasField(*message, structured)) return;
  const auto& vector = static_cast<const MorphosyntacticFeatureVector&>(
      reflection->GetMessage(*message, structured));
  const std::string text = feature_map != nullptr ? feature_map->Compose(vector) : "";
  if (!text.empty()) {
    reflection->SetString(message, type->FindFieldByName("morphosyntactic_features"), text);
  }
  reflection->ClearField(message, structured);
}

void TypeBySpelling(const Lexicon& lexicon, const std::string& spelling, int* type,
                    std::string* id) {
  std::vector<LexicalWord> entries;
  lexicon.GetWordsFromSpelling(spelling, &entries);
  if (entries.size() == 1) {
    *type = Token::WORD;
    *id = entries[0].GetId();
  } else {
    *type = entries.empty() ? Token::EXL : Token::HOMOGRAPH;
  }
}

}  // namespace

std::string SemioticClassName(const Token& token) {
  static const std::pair<const char*, const char*> kNames[] = {{"cardinal", "cardinal"},
                                                               {"ordinal", "ordinal"},
                                                               {"time", "time"},
                                                               {"date", "date"},
                                                               {"fraction", "fraction"},
                                                               {"digit", "digit"},
                                                               {"decimal", "decimal"},
                                                               {"measure", "measure"},
                                                               {"verbatim", "verbatim"},
                                                               {"letters", "lseq"},
                                                               {"telephone", "telephone"},
                                                               {"money", "money"},
                                                               {"electronic", "electronic"},
                                                               {"concept", "concept"},
                                                               {"connector", "connector"}};
  for (const auto& [field, name] : kNames) {
    if (token.GetReflection()->HasField(token, TokenField(field))) return name;
  }
  switch (token.type()) {
    case Token::WORD:
      return "word";
    case Token::HOMOGRAPH:
      return "homograph";
    case Token::EXL:
      return "exl";
    default:
      return "unknown";
  }
}

bool ConvertSayToToken(const MorphosyntacticFeatureMap* feature_map, const Say& say, Token* token) {
  const google::protobuf::Reflection* say_reflection = say.GetReflection();
  const google::protobuf::Reflection* token_reflection = token->GetReflection();
  for (const char* name : kSayClasses) {
    const FieldDescriptor* say_field = Say::descriptor()->FindFieldByName(name);
    if (!say_reflection->HasField(say, say_field)) continue;
    const FieldDescriptor* token_field = TokenField(name);
    if (say_field->cpp_type() == FieldDescriptor::CPPTYPE_STRING) {
      token_reflection->SetString(token, token_field, say_reflection->GetString(say, say_field));
      if (say_field->name() == "verbatim" && say.has_concise_emoji()) {
        token->set_concise_emoji(say.concise_emoji());
      }
      return true;
    }
    Message* value = token_reflection->MutableMessage(token, token_field);
    value->CopyFrom(say_reflection->GetMessage(say, say_field));
    if (value->GetDescriptor() == Money::descriptor() && token->money().has_currency()) {
      std::string currency = token->money().currency();
      base::LowerString(&currency);
      token->mutable_money()->set_currency(currency);
    }
    ComposeFeatures(feature_map, value);
    if (value->GetDescriptor() == Measure::descriptor() && token->measure().has_decimal() &&
        token->measure().decimal().has_fractional_part()) {
      ComposeFeatures(feature_map, token->mutable_measure()->mutable_decimal());
    }
    return true;
  }
  LOG(ERROR) << "Unknown semiotic class in Say proto.";
  return false;
}

bool SetMorphosyntacticFeatures(const std::string& features, Token* token, bool overwrite) {
  Message* message = MutableFeatureClass(token);
  if (message == nullptr) return true;
  SetFeatures(features, message, overwrite);
  // Only a token whose class is the measure gives its decimal the features too.
  if (message->GetDescriptor() == Measure::descriptor() && token->measure().has_decimal() &&
      token->measure().decimal().has_fractional_part()) {
    SetFeatures(features, token->mutable_measure()->mutable_decimal(), overwrite);
  }
  return true;
}

bool GetMorphosyntacticFeatures(const Token& token, std::string* features) {
  const Message* message = FeatureClass(token);
  if (message == nullptr) return false;
  const FieldDescriptor* field =
      message->GetDescriptor()->FindFieldByName("morphosyntactic_features");
  if (field == nullptr || !message->GetReflection()->HasField(*message, field)) return false;
  *features = message->GetReflection()->GetString(*message, field);
  return true;
}

void SetTokenTypeFromLexicon(const Lexicon& lexicon, Token* token) {
  token->set_spelling(Utf8ToLower(token->name()));
  int type;
  std::string id;
  TypeBySpelling(lexicon, token->spelling(), &type, &id);
  token->set_type(static_cast<Token::Type>(type));
  if (type == Token::WORD) token->set_wordid(id);
}

void SetWordTypeFromLexicon(const Lexicon& lexicon, Word* word) {
  int type;
  std::string id;
  TypeBySpelling(lexicon, word->spelling(), &type, &id);
  word->set_type(static_cast<Word::Type>(type));
  if (type == Token::WORD) word->set_id(id);
}

}  // namespace speech::tts
