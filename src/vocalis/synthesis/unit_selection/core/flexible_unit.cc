#include "vocalis/synthesis/unit_selection/core/flexible_unit.h"

#include <algorithm>
#include <type_traits>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/unit_selection/core/base_type.h"

namespace speech::fenra {

void UnitIdsToTreeMap(const UnitIds& ids, TreeMap* features) {
  features->SetInt("unit_id", ids.unit_id);
  features->SetInt("start_pm", ids.start_pm);
  features->SetInt("num_pm_to_mid", ids.num_pm_to_mid);
  features->SetInt("num_pm_to_end", ids.num_pm_to_end);
  features->SetInt("filename_id", ids.filename_id);
  features->SetInt("model_id", ids.model_id);
  features->SetInt("prev_unit_id", ids.prev_unit_id);
}

FlexibleUnit::FlexibleUnit(bool owns_features) {
  if (owns_features) {
    own_features_ = std::make_unique<TreeMap>();
    features_ = own_features_.get();
  }
}

void FlexibleUnit::SetAcousticCharacterisation(const std::string& name,
                                               std::unique_ptr<AcousticCharacterisation> value) {
  characterisations_[name] = std::move(value);
}

const AcousticCharacterisation* FlexibleUnit::GetAcousticCharacterisation(
    const std::string& name) const {
  return FindCharacterisation(characterisations_, name);
}

void FlexibleUnit::ToTreeMap(const std::string& filename, TreeMap* features) const {
  UnitIdsToTreeMap(ids, features);
  features->SetString("filename", filename);
  features->SetFloat("start", start);
  features->SetFloat("mid", mid);
  features->SetFloat("end", end);
  for (const auto& [name, value] : characterisations_) value->AddToTreeMap(name, features);
}

// A model without features (one that no reader attached to a map) leaves "desc" empty rather than
// copying from nothing.
bool FlexibleModel::CopyDescriptionTo(TreeMap* map) const {
  TreeMap* description = map->GetOrCreateSubMap("desc");
  return description != nullptr && (features_ == nullptr || description->DeepCopy(*features_));
}

template <typename Element>
bool FlexibleContainer<Element>::Allocate(int n) {
  if (allocated_) {
    if constexpr (std::is_same_v<Element, FlexibleUnit>) {
      FENRA_LOG_ERROR("Unit container is already allocated");
    } else {
      FENRA_LOG_ERROR("Model container is already allocated");
    }
    return false;
  }
  // A negative count makes an empty container: it must not reach the vectors as a huge size.
  elements_ = std::vector<Element>(std::max(n, 0));
  features_ = std::vector<TreeMap>(std::max(n, 0));
  size_ = 0;
  allocated_ = true;
  return true;
}

template <typename Element>
bool FlexibleContainer<Element>::SetSize(int n) {
  if (!Allocate(n)) return false;
  size_ = capacity();
  return true;
}

template class FlexibleContainer<FlexibleModel>;
template class FlexibleContainer<FlexibleUnit>;

}  // namespace speech::fenra
