#include "vocalis/textnorm/tokens/protobuf_parser.h"

#include "base/logging.h"
#include "base/numbers.h"
#include "base/strings.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/fst/iterators.h"

namespace speech::tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;

constexpr int kSpace = ' ';
// A label that some grammars write for nothing at all.
constexpr int kNoOutput = -1;

bool IsLabelByte(int label) {
  const char byte = static_cast<char>(label & 0xFF);
  return base::IsAsciiAlpha(byte) || byte == '_';
}

}  // namespace

int SpanLength(std::string_view text) {
  int count = 0;
  for (const char byte : text) {
    if (static_cast<unsigned char>(byte) <= 0xBF) ++count;
  }
  return count;
}

ProtobufParser::ProtobufParser(const nlp_fst::StdFst& path, Values values)
    : path_(path), values_(values), state_(path.Start()), previous_state_(path.Start()) {}

bool ProtobufParser::Advance() {
  // A path without a start state (an empty rewrite) ends at once instead of being read from an
  // invalid state.
  if (state_ == nlp_fst::kNoStateId || path_.NumArcs(state_) == 0) return false;
  const nlp_fst::StdArc arc = nlp_fst::Arcs(path_, state_).Value();
  output_label_ = arc.olabel;
  last_input_step_ = InputStep::kNone;
  if (arc.ilabel != 0) {
    const char byte = static_cast<char>(arc.ilabel & 0xFF);
    if (byte == kSpace && input_buffer_.empty()) {
      ++input_position_;
      last_input_step_ = InputStep::kSkippedSpace;
    } else {
      input_buffer_ += byte;
      last_input_step_ = InputStep::kBuffered;
    }
  }
  previous_state_ = state_;
  state_ = arc.nextstate;
  return true;
}

void ProtobufParser::StepBack() {
  state_ = previous_state_;
  if (last_input_step_ == InputStep::kBuffered) input_buffer_.pop_back();
  if (last_input_step_ == InputStep::kSkippedSpace) --input_position_;
  last_input_step_ = InputStep::kNone;
}

void ProtobufParser::SkipSpaces() {
  while (Advance()) {
    if (output_label_ != 0 && output_label_ != kSpace) {
      StepBack();
      return;
    }
  }
}

bool ProtobufParser::ReadLabel(std::string* label) {
  label->clear();
  while (Advance()) {
    const int output = output_label_;
    if (output == 0 || (output == kSpace && label->empty())) continue;
    if (output == kNoOutput) {
      StepBack();
      break;
    }
    if (IsLabelByte(output)) {
      *label += static_cast<char>(output);
      continue;
    }
    if (output == '}') {
      if (label->empty()) {
        *label = "}";
      } else {
        StepBack();
      }
      break;
    }
    if (output != ':' && output != kSpace) StepBack();
    break;
  }
  SkipSpaces();
  return !label->empty();
}

bool ProtobufParser::ReadValue(std::string* value) {
  value->clear();
  while (Advance()) {
    const int output = output_label_;
    if (output == 0) continue;
    if (output == kSpace) return true;
    if (output == '}') {
      StepBack();
      return true;
    }
    if (output == '"') {
      std::string quoted;
      if (!ReadQuoted(&quoted)) return false;
      *value += quoted;
      return true;
    }
    *value += static_cast<char>(output);
  }
  LOG(ERROR) << "Unexpected EOF while reading field";
  return false;
}

bool ProtobufParser::ReadQuoted(std::string* value) {
  // The retry reads the same arcs again, so it starts from the same input bookkeeping too.
  const nlp_fst::StateId start = state_;
  const std::string start_buffer = input_buffer_;
  const int start_position = input_position_;
  bool escapes = true;
  bool pending_escape = false;
  value->clear();
  while (true) {
    if (!Advance()) {
      if (!escapes) {
        LOG(ERROR) << "Unexpected EOF while reading field";
        return false;
      }
      if (values_ == Values::kLeading) {
        FENRA_LOG_WARNING("Failure reading field; will try ignoring backslashes.");
      } else {
        LOG(WARNING) << "Failure reading field; will try ignoring backslashes.";
      }
      value->clear();
      state_ = start;
      input_buffer_ = start_buffer;
      input_position_ = start_position;
      escapes = false;
      pending_escape = false;
      continue;
    }
    const int output = output_label_;
    if (output == 0) continue;
    const char byte = static_cast<char>(output);
    if (byte == '\\' && (!escapes || !pending_escape)) {
      pending_escape = escapes;
      continue;
    }
    if (byte == '"' && !pending_escape) return true;
    *value += byte;
    pending_escape = false;
  }
}

bool ProtobufParser::ParseBody(Message* message, bool nested) {
  const google::protobuf::Descriptor* type = message->GetDescriptor();
  const google::protobuf::Reflection* reflection = message->GetReflection();
  std::vector<std::string> labels;
  std::string label;
  while (true) {
    if (!ReadLabel(&label)) {
      if (nested) {
        LOG(ERROR) << "Failed to consume field label.";
        return false;
      }
      break;
    }
    if (label == "}") break;
    if (label == "field_order") {
      LOG(ERROR) << "field_order should not be specified in the input";
      return false;
    }
    const FieldDescriptor* field = type->FindFieldByName(label);
    if (field == nullptr) {
      LOG(ERROR) << "Unknown field: [" << label << "]";
      return false;
    }
    labels.push_back(label);
    if (field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
      Advance();  // Over the "{".
      Message* sub = field->is_repeated() ? reflection->AddMessage(message, field)
                                          : reflection->MutableMessage(message, field);
      if (!ParseBody(sub, true)) return false;
    } else {
      std::string value;
      if (!ReadValue(&value)) return false;
      SetField(message, field, value, values_);
    }
    SkipSpaces();
  }

  const FieldDescriptor* preserve_order = type->FindFieldByName("preserve_order");
  // Only a singular bool field of that name asks for the order; reading another kind as a bool
  // would abort in reflection.
  if (preserve_order == nullptr || preserve_order->cpp_type() != FieldDescriptor::CPPTYPE_BOOL ||
      preserve_order->is_repeated() || !reflection->GetBool(*message, preserve_order)) {
    return true;
  }
  const FieldDescriptor* field_order = type->FindFieldByName("field_order");
  if (field_order == nullptr || !field_order->is_repeated() ||
      field_order->cpp_type() != FieldDescriptor::CPPTYPE_STRING) {
    // The text front end's stages have always written the two halves without a blank.
    LOG(ERROR) << "preserve_order requested but no field_order repeated"
               << (values_ == Values::kLeading ? " " : "") << "string fields";
    return false;
  }
  for (const std::string& name : labels) reflection->AddString(message, field_order, name);
  return true;
}

bool ProtobufParser::ParseMessage(Message* message) {
  return ParseBody(message, values_ == Values::kLeading);
}

bool ProtobufParser::ParseTokens(Utterance* utterance, bool type_classes, bool fix_boundaries) {
  if (path_.Start() == nlp_fst::kNoStateId) {
    LOG(ERROR) << "Attempt to parse tokens from invalid state.";
    return false;
  }
  LinguisticStructureHelper helper(utterance);
  return ParseTokenBlocks(utterance->mutable_linguistic()->mutable_tokens(), type_classes,
                          fix_boundaries, [&helper] { return helper.AppendTokenWithoutLinks(); });
}

bool ProtobufParser::ParseTokens(google::protobuf::RepeatedPtrField<fenra::Token>* tokens,
                                 bool type_classes, bool fix_boundaries) {
  return ParseTokenBlocks(tokens, type_classes, fix_boundaries, [tokens] { return tokens->Add(); });
}

template <typename TokenList, typename Append>
bool ProtobufParser::ParseTokenBlocks(TokenList* tokens, bool type_classes, bool fix_boundaries,
                                      Append append) {
  std::string label;
  while (ReadLabel(&label)) {
    if (label != "tokens") {
      LOG(ERROR) << "Unknown top-level label [" << label << "]";
      LogFullOutput();
      return false;
    }
    if (fix_boundaries) FixBoundary(tokens);
    Advance();  // Over the "{".
    auto* token = append();
    if (!ParseBody(token, true)) {
      LogFullOutput();
      return false;
    }
    FinishToken(token, type_classes);
  }
  return true;
}

template <typename TokenList>
void ProtobufParser::FixBoundary(TokenList* tokens) {
  // With nothing to move, a token of an earlier parse is not touched either.
  if (input_position_ != last_end_index_ + 1 || tokens->empty() || last_token_text_.empty()) {
    return;
  }
  auto* last = &(*tokens)[tokens->size() - 1];
  std::string* source = last->name() == last_token_text_ ? last->mutable_name() : &last_token_text_;
  input_buffer_.insert(input_buffer_.begin(), source->back());
  source->pop_back();
  last->set_end_index(last->end_index() - 1);
  --input_position_;
}

template <typename TokenType>
void ProtobufParser::FinishToken(TokenType* token, bool type_classes) {
  const int count = SpanLength(input_buffer_);
  int trimmed_count = count;
  while (!input_buffer_.empty() && input_buffer_.back() == kSpace) {
    input_buffer_.pop_back();
    --trimmed_count;
  }
  // The fields are unsigned; an empty span at the very start wraps as it always has.
  token->set_start_index(input_position_);
  token->set_end_index(input_position_ + trimmed_count - 1);
  last_end_index_ = input_position_ + trimmed_count - 1;
  if (!token->has_name()) {
    token->set_name(input_buffer_);
    if (type_classes) token->set_type(TokenType::SEMIOTIC_CLASS);
  }
  input_position_ += count;
  last_token_text_ = input_buffer_;
  input_buffer_.clear();
}

void ProtobufParser::LogFullOutput() {
  state_ = path_.Start();
  std::string text;
  while (Advance()) {
    if (output_label_ != 0) text += static_cast<char>(output_label_);
  }
  LOG(ERROR) << "Full input: [" << text << "]";
}

bool ProtobufParser::SetField(Message* message, const FieldDescriptor* field,
                              const std::string& value, Values values) {
  const google::protobuf::Reflection* r = message->GetReflection();
  const bool repeated = field->is_repeated();
  // A leading reading never fails: the parsers leave what they read before the first byte that
  // is no part of a number, 0 for none, or the nearest limit after an overflow. An integer read
  // at a wider width and cut down to the field's would wrap round to an unrelated number, of
  // either sign, and differently on 32-bit and 64-bit machines.
  const bool leading = values == Values::kLeading;
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_FLOAT: {
      float number;
      if (leading) {
        number = static_cast<float>(base::StrToDouble(value.c_str()));
      } else if (!base::ParseFloat(value, &number)) {
        LOG(ERROR) << "Unable to convert string to float.";
        return false;
      }
      repeated ? r->AddFloat(message, field, number) : r->SetFloat(message, field, number);
      return true;
    }
    case FieldDescriptor::CPPTYPE_DOUBLE: {
      double number;
      if (leading) {
        number = base::StrToDouble(value.c_str());
      } else if (!base::ParseDouble(value, &number)) {
        LOG(ERROR) << "Unable to convert string to double.";
        return false;
      }
      repeated ? r->AddDouble(message, field, number) : r->SetDouble(message, field, number);
      return true;
    }
    case FieldDescriptor::CPPTYPE_INT32: {
      int32_t number;
      if (!base::ParseInt32(value, &number) && !leading) {
        LOG(ERROR) << "Unable to convert string to int32.";
        return false;
      }
      repeated ? r->AddInt32(message, field, number) : r->SetInt32(message, field, number);
      return true;
    }
    case FieldDescriptor::CPPTYPE_INT64: {
      int64_t number;
      if (!base::ParseInt64(value, &number) && !leading) {
        LOG(ERROR) << "Unable to convert string to int64.";
        return false;
      }
      repeated ? r->AddInt64(message, field, number) : r->SetInt64(message, field, number);
      return true;
    }
    case FieldDescriptor::CPPTYPE_BOOL: {
      const bool flag = value == "true";
      repeated ? r->AddBool(message, field, flag) : r->SetBool(message, field, flag);
      return true;
    }
    case FieldDescriptor::CPPTYPE_ENUM: {
      // Strictly, grammars name values of the enumerations declared inside the message's own type.
      const google::protobuf::EnumValueDescriptor* enum_value =
          leading ? field->enum_type()->FindValueByName(value)
                  : message->GetDescriptor()->FindEnumValueByName(value);
      if (enum_value == nullptr || enum_value->type() != field->enum_type()) {
        LOG(ERROR) << "Unknown enumeration value " << value;
        return false;
      }
      repeated ? r->AddEnum(message, field, enum_value) : r->SetEnum(message, field, enum_value);
      return true;
    }
    case FieldDescriptor::CPPTYPE_STRING:
      repeated ? r->AddString(message, field, value) : r->SetString(message, field, value);
      return true;
    case FieldDescriptor::CPPTYPE_MESSAGE:
      LOG(ERROR) << "Can't set message fields with ProtobufParser::SetField.";
      return false;
    case FieldDescriptor::CPPTYPE_UINT32:
    case FieldDescriptor::CPPTYPE_UINT64:
      break;
  }
  LOG(ERROR) << "Unknown field type " << field->cpp_type();
  return false;
}

}  // namespace speech::tts
