#include "vocalis/synthesis/unit_selection/cost/join_cost.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace speech::fenra {
namespace {

std::string PhoneBeforeDash(const std::string& name) { return name.substr(0, name.find('-')); }

}  // namespace

template <typename Traits>
void JoinCost<Traits>::MarkJoinPositions(const LinguisticUtterance& utterance) {
  obstruent_.clear();
  silence_.clear();
  for (const LinguisticItem* item = utterance.specifications().head(); item != nullptr;
       item = item->next()) {
    const std::string phone = PhoneBeforeDash(item->features().Get("name").AsString());
    silence_.push_back(phone == "sil");
    obstruent_.push_back(voice_.attributes().HasPhoneFeature(phone, "obstruent"));
  }
}

template <typename Traits>
float JoinCost<Traits>::DiagnosedJoinCost(const Unit& previous, const Unit& current, int position,
                                          TreeMap* diagnostics) const {
  const bool obstruent = obstruent_[position];
  if constexpr (!std::is_same_v<Unit, DUnit>) {
    return AcousticJoinCost(previous, current, obstruent);
  } else {
    const Parts parts = DParts(previous, current, obstruent);
    const float join_add = voice_.data().costs().join.join_add;
    diagnostics->SetFloat("join_add", join_add);
    const IOBaseType& type = *voice_.BaseTypeOfModel(current.head.model_id).io();
    TreeMap* mfc = diagnostics->GetOrCreateSubMap("mfc");
    mfc->SetFloat("diff", parts.distance);
    mfc->SetFloat("diff_avg", type.dmfcavg_first);
    mfc->SetFloat("diff_stdv", type.dmfcstdv_first);
    mfc->SetFloat("weight", parts.mfc_weight * parts.mfc_scale);
    mfc->SetFloat("cost", parts.mfc_cost());
    TreeMap* f0 = diagnostics->GetOrCreateSubMap("f0");
    f0->SetFloat("prev_last", previous.head.f0_last);
    f0->SetFloat("current_first", current.head.f0_first);
    f0->SetFloat("diff", parts.f0_difference);
    f0->SetFloat("weight", parts.f0_weight * parts.f0_scale);
    f0->SetFloat("cost", parts.f0_cost());
    return AcousticJoinCost(previous, current, obstruent);
  }
}

template <typename Traits>
float JoinCost<Traits>::BaseTypeJoinCost(const std::string& name) const {
  if (name.empty()) return 0.0f;
  const std::string manner = voice_.attributes().MannerOfPhone(PhoneBeforeDash(name));
  return RequiredParam(params_, "join_function.base_type." + manner).AsFloat();
}

template class JoinCost<DVoiceTraits>;
template class JoinCost<ParameterizedDIVoiceTraits<kNumMfcc>>;

}  // namespace speech::fenra
