#include "vocalis/textnorm/tokens/protobuf_serializer.h"

#include <google/protobuf/text_format.h>
#include <re2/re2.h>

#include <algorithm>
#include <unordered_set>

#include "base/logging.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/iterators.h"
#include "vocalis/textnorm/tokens/number_factorizer.h"

namespace speech::tts {
namespace {

using nlp_fst::StdArc;
using nlp_fst::TropicalWeight;

// Enough for every order of seven fields.
constexpr int kMaxOrders = 5040;
constexpr int kSpace = ' ';

bool IsNumericFieldName(const std::string& name) {
  static const auto* names = new std::unordered_set<std::string>{
      "integer", "numerator",    "denominator",  "hours",           "minutes",
      "seconds", "milliseconds", "integer_part", "fractional_part", "exponent",
      "year",    "day",          "country_code", "number_part",     "extension",
      "name",    "number",       "post_code",    "po_box"};
  return names->count(name) > 0;
}

bool ByNumber(const google::protobuf::FieldDescriptor* a,
              const google::protobuf::FieldDescriptor* b) {
  return a->number() < b->number();
}

std::string ValueText(const google::protobuf::Message& message,
                      const google::protobuf::FieldDescriptor* field, int index) {
  const google::protobuf::Reflection* reflection = message.GetReflection();
  if (field->type() == google::protobuf::FieldDescriptor::TYPE_STRING) {
    const std::string value = field->is_repeated()
                                  ? reflection->GetRepeatedString(message, field, index)
                                  : reflection->GetString(message, field);
    return "\"" + value + "\"";
  }
  google::protobuf::TextFormat::Printer printer;
  printer.SetUseUtf8StringEscaping(true);
  std::string text;
  printer.PrintFieldValueToString(message, field, field->is_repeated() ? index : -1, &text);
  return text;
}

}  // namespace

ProtobufSerializer::ProtobufSerializer(const google::protobuf::Message& message,
                                       nlp_fst::StdVectorFst* fst, unsigned factorization_mask)
    : ProtobufSerializer(message, fst, factorization_mask, 0) {}

ProtobufSerializer::ProtobufSerializer(const google::protobuf::Message& message,
                                       nlp_fst::StdVectorFst* fst, unsigned factorization_mask,
                                       StateId begin)
    : message_(message),
      reflection_(message.GetReflection()),
      fst_(fst),
      factorization_mask_(factorization_mask),
      begin_(begin) {}

void ProtobufSerializer::Serialize() {
  fst_->DeleteStates();
  fst_->SetStart(fst_->AddState());
  const StateId end = SerializeMessage();
  fst_->SetFinal(end, TropicalWeight::One());
  nlp_fst::RmEpsilon(fst_);
}

ProtobufSerializer::StateId ProtobufSerializer::SerializeMessage() {
  std::vector<const Field*> fields;
  reflection_->ListFields(message_, &fields);
  if (fields.empty()) return begin_;
  const StateId end = fst_->AddState();

  const auto named = [&fields](const std::string& name) -> const Field* {
    for (const Field* field : fields) {
      if (field->name() == name) return field;
    }
    return nullptr;
  };
  // The order is read only from a singular bool preserve_order and a repeated string field_order;
  // reading fields of other kinds so would abort in reflection, so such messages are written in
  // every order instead.
  const Field* preserve_order = named("preserve_order");
  if (preserve_order != nullptr && preserve_order->type() == Field::TYPE_BOOL &&
      !preserve_order->is_repeated() && reflection_->GetBool(message_, preserve_order)) {
    const Field* field_order = named("field_order");
    if (field_order == nullptr) {
      LOG(WARNING) << "preserve_order is true,"
                   << " but no field_order field defined for this message";
    } else if (field_order->is_repeated() && field_order->type() == Field::TYPE_STRING) {
      std::vector<const Field*> order;
      for (int i = 0; i < reflection_->FieldSize(message_, field_order); ++i) {
        const std::string& name = reflection_->GetRepeatedString(message_, field_order, i);
        const Field* field = message_.GetDescriptor()->FindFieldByName(name);
        if (field == nullptr) {
          LOG(ERROR) << "Couldn't find field " << name;
          continue;
        }
        order.push_back(field);
      }
      order.push_back(preserve_order);
      WriteFields(order, begin_);
      Joint(end);
      return end;
    }
  }

  int orders = 0;
  do {
    WriteFields(fields, begin_);
    Joint(end);
  } while (++orders < kMaxOrders && std::next_permutation(fields.begin(), fields.end(), ByNumber));
  return end;
}

ProtobufSerializer::StateId ProtobufSerializer::WriteFields(const std::vector<const Field*>& fields,
                                                            StateId from) {
  for (const Field* field : fields) {
    if (field->name() == "field_order") continue;
    if (field->is_repeated()) {
      for (int i = 0; i < reflection_->FieldSize(message_, field); ++i) {
        from = WriteField(field, i, from);
      }
    } else {
      from = WriteField(field, -1, from);
    }
  }
  return from;
}

ProtobufSerializer::StateId ProtobufSerializer::WriteField(const Field* field, int index,
                                                           StateId from) {
  if (field->cpp_type() == Field::CPPTYPE_MESSAGE) {
    const StateId open = AddString(field->name() + " { ", from, false);
    const google::protobuf::Message& sub =
        index >= 0 ? reflection_->GetRepeatedMessage(message_, field, index)
                   : reflection_->GetMessage(message_, field);
    const StateId inner =
        ProtobufSerializer(sub, fst_, factorization_mask_, open).SerializeMessage();
    return AddString(" } ", inner, false);
  }
  const StateId value_start = AddString(field->name() + ": ", from, false);
  const std::string value = ValueText(message_, field, index);
  StateId value_end = AddString(value, value_start, false);
  if (factorization_mask_ != 0 && IsNumericFieldName(field->name())) {
    value_end = AddFactorizedForms(value, value_start, value_end);
  }
  const StateId after = AddArc(kSpace, value_end);
  if (field->name() == "morphosyntactic_features") AddEpsilon(from, after, 1);
  return after;
}

ProtobufSerializer::StateId ProtobufSerializer::AddFactorizedForms(const std::string& value,
                                                                   StateId value_start,
                                                                   StateId value_end) {
  std::vector<std::string> forms;
  if (!NumberFactorizer(value).Factorize(factorization_mask_, &forms)) return value_end;
  // The zeros before a place marker may be left out.
  static const re2::RE2 zero_run("(\\D*)(0+)\\D+\\d");
  for (const std::string& form : forms) {
    re2::StringPiece input(form);
    std::string lead;
    std::string zeros;
    StateId form_end;
    if (re2::RE2::Consume(&input, zero_run, &lead, &zeros)) {
      const StateId after_lead = lead.empty() ? value_start : AddString(lead, value_start, true);
      const StateId after_zeros = AddString(zeros, after_lead, true);
      AddEpsilon(after_lead, after_zeros);
      form_end = AddString(form.substr(lead.size() + zeros.size()), after_zeros, true);
    } else {
      form_end = AddString(form, value_start, false);
    }
    AddEpsilon(value_end, form_end);
    value_end = form_end;
  }
  return value_end;
}

ProtobufSerializer::StateId ProtobufSerializer::AddString(const std::string& text, StateId from,
                                                          bool optional_edge_quotes) {
  StateId state = from;
  for (size_t i = 0; i < text.size(); ++i) {
    const StateId next = AddArc(static_cast<unsigned char>(text[i]), state);
    const bool at_edge = i == 0 || i + 1 == text.size();
    if (optional_edge_quotes && at_edge && text[i] == '"') AddEpsilon(state, next);
    state = next;
  }
  if (!optional_edge_quotes && text.size() >= 2 && text.front() == '"' && text.back() == '"') {
    const StateId inner_end = AddString(text.substr(1, text.size() - 2), from, false);
    AddEpsilon(inner_end, state);
  }
  return state;
}

ProtobufSerializer::StateId ProtobufSerializer::AddArc(int label, StateId from, float cost) {
  const StateId to = fst_->AddState();
  fst_->AddArc(from, StdArc(label, label, TropicalWeight(cost), to));
  return to;
}

void ProtobufSerializer::AddEpsilon(StateId from, StateId to, float cost) {
  fst_->AddArc(from, StdArc(0, 0, TropicalWeight(cost), to));
}

void ProtobufSerializer::Joint(StateId end) {
  for (StateId state = fst_->NumStates() - 1; state >= 1; --state) {
    if (fst_->NumArcs(state) == 0) continue;
    const StdArc first = nlp_fst::Arcs(*fst_, state).Value();
    if (first.olabel == kSpace) continue;
    AddEpsilon(first.nextstate, end);
    return;
  }
}

}  // namespace speech::tts
