#include "vocalis/synthesis/unit_selection/cost/target_constraints.h"

#include <string>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

std::string Joined(const std::vector<int32_t>& ids) {
  std::string text;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) text += ", ";
    text += std::to_string(ids[i]);
  }
  return text;
}

}  // namespace

std::vector<int32_t> IdList(const Val& value) {
  if (value.type() == Val::TYPE_INT_LIST) return value.AsIntList();
  std::vector<int32_t> ids;
  for (const Val& id : value.AsValList()) ids.push_back(id.AsInt());
  return ids;
}

int64_t FixedUnitIndex(const LinguisticItem& item) {
  const TreeMap& features = item.features();
  if (const Val* fixed = features.Find("unit_fix")) return fixed->AsInt64();
  const Val* word_info = features.Find("word_info");
  if (word_info == nullptr || word_info->AsMap() == nullptr) return -1;
  const Val* by_name = word_info->AsMap()->Find("unit_fix");
  if (by_name == nullptr || by_name->AsMap() == nullptr) return -1;
  const Val* by_phone = by_name->AsMap()->Find(features.Get("name").AsString());
  if (by_phone == nullptr || by_phone->AsMap() == nullptr) return -1;
  const Val* unit = by_phone->AsMap()->Find(std::to_string(features.Get("phone_num").AsInt64()));
  return unit == nullptr ? -1 : unit->AsInt64();
}

std::optional<std::vector<int32_t>> ReadIncludedUnits(const LinguisticItem& item) {
  const Val* listed = item.features().Find("unit_include");
  if (listed == nullptr) return std::nullopt;
  std::vector<int32_t> ids = IdList(*listed);
  FENRA_LOG_DEBUG("unit_include = [ %s ]", Joined(ids).c_str());
  return ids;
}

std::vector<int32_t> ExcludedUnitList(const LinguisticItem& item) {
  const Val* listed = item.features().Find("unit_exclude");
  if (listed == nullptr) return {};
  std::vector<int32_t> ids = IdList(*listed);
  FENRA_LOG_DEBUG("unit_exclude = [ %s ]", Joined(ids).c_str());
  return ids;
}

std::vector<int32_t> ExcludedModelList(const LinguisticItem& item, int num_models) {
  const Val* listed = item.features().Find("model_exclude");
  if (listed == nullptr) return {};
  std::vector<int32_t> models = IdList(*listed);
  for (size_t i = 0; i < models.size(); ++i) {
    // A negative number is no model either: it is refused as one beyond the index is, rather than
    // read before the first model.
    if (models[i] < 0 || models[i] >= num_models) {
      FENRA_LOG_ERROR("Requested model number %d does not match any model in index",
                      static_cast<int>(i));
      models.resize(i);
      break;
    }
  }
  return models;
}

}  // namespace speech::fenra
