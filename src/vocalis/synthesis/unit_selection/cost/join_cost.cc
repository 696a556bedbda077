#include "vocalis/synthesis/unit_selection/cost/join_cost.h"

#include <cmath>
#include <cstdlib>
#include <type_traits>

namespace speech::fenra {
namespace {

// Sums of squared byte differences are looked up up to this value, which the table ends at.
constexpr int32_t kLargestSquareSum = kSquareRoots - 1;
// The DI voice's fixed pitch weights: a quarter per Hz (in whole Hz) at an obstruent.
constexpr int32_t kObstruentF0Divisor = 4;
constexpr float kF0Weight = 0.6f;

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
float JoinCost<Traits>::UnitJoinCost(const Unit& previous, const Unit& current, int position,
                                     TreeMap* diagnostics) const {
  if (silence_[position]) return 0.0f;
  const bool obstruent = obstruent_[position];
  const int32_t f0_difference =
      std::abs(int32_t{previous.head.f0_last} - int32_t{current.head.f0_first});

  if constexpr (std::is_same_v<Unit, DUnit>) {
    const JoinWeights& weights = voice_.data().costs().join;
    float squares = 0.0f;
    for (int k = 0; k < kNumMfcc; ++k) {
      const float difference = previous.mfc_last[k] - current.mfc_first[k];
      squares += difference * difference;
    }
    const float distance = std::sqrt(squares);
    const float mfc_weight =
        (obstruent ? weights.obstruent_mfc_weight : weights.mfc_weight) * weights.mfc_scale;
    const float f0_weight =
        (obstruent ? weights.obstruent_f0_weight : weights.f0_weight) * weights.f0_scale;
    const float mfc_cost = distance * mfc_weight;
    const float f0_cost = static_cast<float>(f0_difference) * f0_weight;
    if (diagnostics != nullptr) {
      diagnostics->SetFloat("join_add", weights.join_add);
      const IOBaseType& type = *voice_.BaseTypeOfModel(current.head.model_id).io();
      TreeMap* mfc = diagnostics->GetOrCreateSubMap("mfc");
      mfc->SetFloat("diff", distance);
      mfc->SetFloat("diff_avg", type.dmfcavg_first);
      mfc->SetFloat("diff_stdv", type.dmfcstdv_first);
      mfc->SetFloat("weight", mfc_weight);
      mfc->SetFloat("cost", mfc_cost);
      TreeMap* f0 = diagnostics->GetOrCreateSubMap("f0");
      f0->SetFloat("prev_last", previous.head.f0_last);
      f0->SetFloat("current_first", current.head.f0_first);
      f0->SetFloat("diff", static_cast<float>(f0_difference));
      f0->SetFloat("weight", f0_weight);
      f0->SetFloat("cost", f0_cost);
    }
    float total = weights.join_add;
    total += mfc_cost;
    total += f0_cost;
    return total;
  } else {
    int32_t squares = 0;
    for (int k = 0; k < kNumMfcc; ++k) {
      const int32_t difference = int32_t{previous.mfc_last[k]} - int32_t{current.mfc_first[k]};
      squares += difference * difference;
    }
    if (squares > kLargestSquareSum) squares = kLargestSquareSum;
    const float half_distance = voice_.data().square_roots()[squares];
    const float f0_cost = obstruent ? static_cast<float>(f0_difference / kObstruentF0Divisor)
                                    : static_cast<float>(f0_difference) * kF0Weight;
    return f0_cost + half_distance;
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
