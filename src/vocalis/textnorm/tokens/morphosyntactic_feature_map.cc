#include "vocalis/textnorm/tokens/morphosyntactic_feature_map.h"

namespace speech::tts {
namespace {

using Mappings = google::protobuf::RepeatedPtrField<MorphosyntacticFeatureMapProto::Mapping>;

}  // namespace

void MorphosyntacticFeatureMap::Init(const MorphosyntacticFeatureMapProto& proto) {
  proto_ = proto;
  for (const auto& [mappings, kind] :
       {std::pair<const Mappings*, Kind*>(&proto.gender_numbers(), &gender_numbers_),
        {&proto.cases(), &cases_},
        {&proto.definiteness(), &definiteness_},
        {&proto.numbers(), &numbers_}}) {
    for (const auto& mapping : *mappings) {
      kind->by_source.emplace(std::pair(mapping.category(), mapping.source()), mapping.dest());
      kind->dests.insert(mapping.dest());
    }
  }
  for (const auto& mapping : proto.integer_mappings()) {
    by_vector_.emplace(std::tuple(mapping.gender(), mapping.number(), mapping.case_marker()),
                       mapping.dest());
  }
}

std::string MorphosyntacticFeatureMap::Compose(const MorphosyntacticFeatureVector& features) const {
  const auto found =
      by_vector_.find(std::tuple(features.gender(), features.number(), features.case_marker()));
  return found != by_vector_.end() ? found->second : proto_.default_features();
}

std::string MorphosyntacticFeatureMap::Compose(const std::map<std::string, std::string>& attributes,
                                               const std::vector<std::string>& tags) const {
  std::string explicit_gender_number;
  std::string explicit_case;
  std::string explicit_number;
  for (const std::string& tag : tags) {
    if (gender_numbers_.dests.count(tag) > 0) explicit_gender_number = tag;
    if (cases_.dests.count(tag) > 0) explicit_case = tag;
    if (numbers_.dests.count(tag) > 0) explicit_number = tag;
  }
  std::string gender_number;
  std::string case_value;
  std::string number;
  for (const auto& [category, value] : attributes) {
    for (const auto& [kind, found] :
         {std::pair(&gender_numbers_, &gender_number), std::pair(&cases_, &case_value),
          std::pair(&numbers_, &number)}) {
      if (!found->empty()) continue;
      const auto mapped = kind->by_source.find(std::pair(category, value));
      if (mapped != kind->by_source.end()) *found = mapped->second;
    }
  }
  if (!explicit_gender_number.empty()) gender_number = explicit_gender_number;
  if (!explicit_case.empty()) case_value = explicit_case;
  if (!explicit_number.empty()) number = explicit_number;
  if (gender_number.empty() && case_value.empty()) return "";
  std::string text = "__";
  if (!number.empty()) text += number + ",";
  text += gender_number;
  if (!gender_number.empty() && !case_value.empty()) text += ",";
  return text + case_value;
}

}  // namespace speech::tts
