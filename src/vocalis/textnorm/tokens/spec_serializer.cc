#include "vocalis/textnorm/tokens/spec_serializer.h"

#include <google/protobuf/text_format.h>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/textnorm/base/grm_algorithm.h"
#include "vocalis/textnorm/tokens/number_factorizer.h"

namespace speech::tts {
namespace {

using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using nlp_fst::StdArc;
using nlp_fst::StdVectorFst;
using nlp_fst::TropicalWeight;

// One state that is start and final at the given cost: the empty text.
StdVectorFst EmptyText(float cost) {
  StdVectorFst fst;
  fst.SetStart(fst.AddState());
  fst.SetFinal(0, TropicalWeight(cost));
  return fst;
}

StdVectorFst Compiled(const std::string& text) {
  StdVectorFst fst;
  CompileBytes(text, &fst);
  return fst;
}

// A backslash before every backslash and every "|".
std::string Escaped(const std::string& text) {
  std::string escaped;
  for (const char c : text) {
    if (c == '\\' || c == '|') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

bool ScalarText(const Message& holder, const FieldDescriptor* field, int index, std::string* text) {
  const google::protobuf::Reflection* r = holder.GetReflection();
  const bool repeated = field->is_repeated();
  switch (field->cpp_type()) {
    case FieldDescriptor::CPPTYPE_DOUBLE:
    case FieldDescriptor::CPPTYPE_FLOAT: {
      const double value =
          field->cpp_type() == FieldDescriptor::CPPTYPE_DOUBLE
              ? (repeated ? r->GetRepeatedDouble(holder, field, index)
                          : r->GetDouble(holder, field))
              : (repeated ? r->GetRepeatedFloat(holder, field, index) : r->GetFloat(holder, field));
      // Under the "C" locale: a JVM's locale may write the point as a comma, which no grammar
      // reads.
      *text = base::FormatToString("%f", value);
      return true;
    }
    case FieldDescriptor::CPPTYPE_INT32:
      *text = std::to_string(repeated ? r->GetRepeatedInt32(holder, field, index)
                                      : r->GetInt32(holder, field));
      return true;
    case FieldDescriptor::CPPTYPE_INT64:
      *text = std::to_string(repeated ? r->GetRepeatedInt64(holder, field, index)
                                      : r->GetInt64(holder, field));
      return true;
    case FieldDescriptor::CPPTYPE_UINT32:
      *text = std::to_string(repeated ? r->GetRepeatedUInt32(holder, field, index)
                                      : r->GetUInt32(holder, field));
      return true;
    case FieldDescriptor::CPPTYPE_UINT64:
      *text = std::to_string(repeated ? r->GetRepeatedUInt64(holder, field, index)
                                      : r->GetUInt64(holder, field));
      return true;
    case FieldDescriptor::CPPTYPE_BOOL:
      *text = (repeated ? r->GetRepeatedBool(holder, field, index) : r->GetBool(holder, field))
                  ? "1"
                  : "0";
      return true;
    case FieldDescriptor::CPPTYPE_ENUM:
      *text =
          (repeated ? r->GetRepeatedEnum(holder, field, index) : r->GetEnum(holder, field))->name();
      return true;
    case FieldDescriptor::CPPTYPE_STRING:
      *text = repeated ? r->GetRepeatedString(holder, field, index) : r->GetString(holder, field);
      return true;
    case FieldDescriptor::CPPTYPE_MESSAGE:
      break;
  }
  LOG(ERROR) << "Scalar expected for: " << field->full_name();
  return false;
}

std::string MessageText(const Message& message) {
  std::string text;
  google::protobuf::TextFormat::PrintToString(message, &text);
  return text;
}

}  // namespace

bool SimpleFieldPath::Parse(const std::string& path) {
  if (!fields_.empty()) {
    LOG(ERROR) << "Cannot overwrite field_path. Use Clear() to reset.";
    return false;
  }
  const std::vector<std::string> names = base::Split(path, base::ByChar{'.'});
  const google::protobuf::Descriptor* type = root_;
  for (size_t i = 0; i < names.size(); ++i) {
    const FieldDescriptor* field = type->FindFieldByName(names[i]);
    const bool terminal = i + 1 == names.size();
    const bool is_message =
        field != nullptr && field->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE;
    if (field == nullptr) {
      LOG(ERROR) << type->full_name() << " does not contain a field named '" << names[i] << "'.";
    } else if (!terminal && !is_message) {
      LOG(ERROR) << "Non-terminal field " << field->full_name() << " is not a message.";
    } else if (!terminal && field->is_repeated()) {
      // A repeated message has no one value to descend into.
      LOG(ERROR) << "Non-terminal field " << field->full_name() << " is repeated.";
    } else if (terminal && is_message) {
      LOG(ERROR) << "Terminal field " << field->full_name() << " is a message.";
    } else {
      fields_.push_back(field);
      if (!terminal) type = field->message_type();
      continue;
    }
    Clear();
    return false;
  }
  return true;
}

bool SimpleFieldPath::Follow(const Message& message, const Message** holder,
                             const FieldDescriptor** field) const {
  if (message.GetDescriptor() != root_) {
    LOG(ERROR) << "Input Message to Follow is of type " << message.GetDescriptor()->full_name()
               << " while the field_path root type is " << root_->full_name();
    return false;
  }
  // A path that never parsed (its Parse failed and cleared it) has no terminal field to give.
  if (fields_.empty()) return false;
  const Message* current = &message;
  for (size_t i = 0; i + 1 < fields_.size(); ++i) {
    current = &current->GetReflection()->GetMessage(*current, fields_[i]);
  }
  *holder = current;
  *field = fields_.back();
  return true;
}

bool SimpleFieldPath::HasValue(const Message& message) const {
  const Message* holder;
  const FieldDescriptor* field;
  if (!Follow(message, &holder, &field)) {
    LOG(ERROR) << "FieldPath traversal failed for input Message " << MessageText(message);
    return false;
  }
  const google::protobuf::Reflection* reflection = holder->GetReflection();
  return field->is_repeated() ? reflection->FieldSize(*holder, field) > 0
                              : reflection->HasField(*holder, field);
}

std::unique_ptr<RecordSerializer> RecordSerializer::Create(const RecordSpec& spec) {
  std::unique_ptr<RecordSerializer> record(new RecordSerializer);
  if (!record->path_.Parse(spec.field_path())) {
    LOG(ERROR) << "FieldPath failed to parse for record spec: " << spec.field_path();
    return nullptr;
  }
  record->label_ = spec.full_path_label()
                       ? spec.field_path()
                       : base::Split(spec.field_path(), base::ByChar{'.'}).back();
  for (const std::string& name : spec.factorization()) {
    const unsigned bit = ParseFactorizationScheme(name);
    if (bit == 0) {
      LOG(ERROR) << "Unrecognized factorization scheme: " << name;
      return nullptr;
    }
    record->factorization_mask_ |= bit;
  }
  for (const auto& [specs, records] : {std::pair(&spec.prefix_spec(), &record->prefixes_),
                                       std::pair(&spec.suffix_spec(), &record->suffixes_)}) {
    for (const RecordSpec& part : *specs) {
      std::unique_ptr<RecordSerializer> serializer = Create(part);
      if (serializer == nullptr) return nullptr;
      records->push_back(std::move(serializer));
    }
  }
  return record;
}

bool RecordSerializer::SerializeAll(const std::vector<std::unique_ptr<RecordSerializer>>& records,
                                    const Token& token, StdVectorFst* fst) {
  *fst = EmptyText(1);
  for (const auto& record : records) {
    if (!record->Serialize(token, fst)) return false;
  }
  return true;
}

bool RecordSerializer::Serialize(const Token& token, StdVectorFst* fst) const {
  const Message* holder;
  const FieldDescriptor* field;
  if (!path_.Follow(token, &holder, &field)) {
    LOG(ERROR) << "FieldPath traversal failed for input Message " << MessageText(token);
    return false;
  }
  const google::protobuf::Reflection* reflection = holder->GetReflection();
  const int values = field->is_repeated()                   ? reflection->FieldSize(*holder, field)
                     : reflection->HasField(*holder, field) ? 1
                                                            : 0;
  if (values == 0) return true;
  StdVectorFst prefix;
  StdVectorFst suffix;
  if (!SerializeAll(prefixes_, token, &prefix) || !SerializeAll(suffixes_, token, &suffix)) {
    return false;
  }
  for (int i = 0; i < values; ++i) {
    nlp_fst::Concat(fst, prefix);
    if (!AppendValue(*holder, field, field->is_repeated() ? i : -1, fst)) return false;
    nlp_fst::Concat(fst, suffix);
  }
  return true;
}

bool RecordSerializer::AppendValue(const Message& holder, const FieldDescriptor* field, int index,
                                   StdVectorFst* fst) const {
  std::string text;
  if (!ScalarText(holder, field, index, &text)) return false;
  StdVectorFst value = Compiled(label_ + ":");
  const std::string escaped = Escaped(text);
  StdVectorFst alternatives = Compiled(escaped);
  std::vector<std::string> forms;
  if (factorization_mask_ != 0 &&
      NumberFactorizer(escaped).Factorize(factorization_mask_, &forms)) {
    // Each later form is cheaper by 1, so the last is preferred and the plain digits cost most.
    StdVectorFst one_more;
    one_more.AddState();
    one_more.AddState();
    one_more.SetStart(0);
    one_more.AddArc(0, StdArc(0, 0, TropicalWeight::One(), 1));
    one_more.SetFinal(1, TropicalWeight(1));
    for (const std::string& form : forms) {
      nlp_fst::Concat(&alternatives, one_more);
      nlp_fst::Union(&alternatives, Compiled(form));
    }
  }
  nlp_fst::Concat(&value, alternatives);
  nlp_fst::Concat(&value, Compiled("|"));
  nlp_fst::Concat(fst, value);
  return true;
}

std::unique_ptr<StyleSerializer> StyleSerializer::Create(const StyleSpec& spec) {
  auto style = std::make_unique<StyleSerializer>();
  for (const RecordSpec& record_spec : spec.record_spec()) {
    std::unique_ptr<RecordSerializer> record = RecordSerializer::Create(record_spec);
    if (record == nullptr) return nullptr;
    style->records_.push_back(std::move(record));
  }
  for (const std::string& entry : spec.required_fields()) {
    std::vector<SimpleFieldPath>& group = style->required_groups_.emplace_back();
    for (const std::string& piece : base::Split(entry, base::ByChar{'|'})) {
      if (!group.emplace_back(Token::descriptor()).Parse(piece)) {
        LOG(ERROR) << "FieldPath failed to parse for required field: " << piece;
        return nullptr;
      }
    }
  }
  for (const std::string& entry : spec.prohibited_fields()) {
    if (!style->prohibited_.emplace_back(Token::descriptor()).Parse(entry)) {
      LOG(ERROR) << "FieldPath failed to parse for prohibited field: " << entry;
      return nullptr;
    }
  }
  return style;
}

bool StyleSerializer::Serialize(const Token& token, StdVectorFst* fst) const {
  for (const std::vector<SimpleFieldPath>& group : required_groups_) {
    bool met = false;
    for (const SimpleFieldPath& path : group) met = met || path.HasValue(token);
    if (!met) return false;
  }
  for (const SimpleFieldPath& path : prohibited_) {
    if (path.HasValue(token)) return false;
  }
  for (const auto& record : records_) {
    if (!record->Serialize(token, fst)) {
      LOG(ERROR) << "Record serialization failure for token " << token.name();
      return false;
    }
  }
  return true;
}

std::unique_ptr<Serializer> Serializer::Create(const SerializeSpec& spec) {
  std::unique_ptr<Serializer> serializer(new Serializer);
  for (const ClassSpec& class_spec : spec.class_spec()) {
    const FieldDescriptor* field =
        Token::descriptor()->FindFieldByName(class_spec.semiotic_class());
    if (field == nullptr) {
      LOG(ERROR) << "Cannot find " << class_spec.semiotic_class() << " field in Token proto";
      return nullptr;
    }
    auto& styles = serializer->styles_[field->index()];
    for (const StyleSpec& style_spec : class_spec.style_spec()) {
      std::unique_ptr<StyleSerializer> style = StyleSerializer::Create(style_spec);
      if (style == nullptr) return nullptr;
      styles.push_back(std::move(style));
    }
  }
  return serializer;
}

StdVectorFst Serializer::Serialize(const Token& token) const {
  StdVectorFst fst;
  const google::protobuf::Reflection* reflection = token.GetReflection();
  for (const auto& [index, styles] : styles_) {
    const FieldDescriptor* field = Token::descriptor()->field(index);
    const bool set = field->is_repeated() ? reflection->FieldSize(token, field) > 0
                                          : reflection->HasField(token, field);
    if (!set) continue;
    // A later class replaces an earlier one: only the last set class in Token order is written.
    CompileBytes(field->name() + "|", &fst);
    StdVectorFst styles_union;
    for (const auto& style : styles) {
      StdVectorFst text = EmptyText(1);
      if (style->Serialize(token, &text)) nlp_fst::Union(&styles_union, text);
    }
    nlp_fst::Concat(&fst, styles_union);
  }
  return fst;
}

}  // namespace speech::tts
