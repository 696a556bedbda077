// What a target item may say about its own units: a unit it must take ("unit_fix", or a word's
// "word_info"."unit_fix" by target name and phone number), the only units it may take
// ("unit_include"), and units or models it must not take ("unit_exclude", "model_exclude").
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

namespace speech::fenra {

// The unit the target is fixed to, or -1.
int64_t FixedUnitIndex(const LinguisticItem& item);

// The target's "unit_include" list (logged at debug level), or nothing without one. An empty
// list admits no unit.
std::optional<std::vector<int32_t>> ReadIncludedUnits(const LinguisticItem& item);

// The target's "unit_exclude" list (logged at debug level).
std::vector<int32_t> ExcludedUnitList(const LinguisticItem& item);
// The target's "model_exclude" list up to the first model number not below `num_models`, which
// is reported.
std::vector<int32_t> ExcludedModelList(const LinguisticItem& item, int num_models);

// The ids of a list feature that holds ints, either as an int list or as a list of values.
std::vector<int32_t> IdList(const Val& value);

// The target's "unit_exclude" list, then every unit of each model of "model_exclude"; a model
// number the voice lacks ends the model list with an error.
template <typename Traits>
std::vector<int32_t> CollectExcludedUnits(const LinguisticItem& item,
                                          const SpecializedUnitSelectionVoice<Traits>& voice) {
  std::vector<int32_t> ids = ExcludedUnitList(item);
  for (const int32_t model : ExcludedModelList(item, voice.NumModels())) {
    const DModel& record = voice.model(model);
    for (uint32_t k = 0; k < record.num_unit_ids; ++k) {
      ids.push_back(static_cast<int32_t>(record.first_unit_id + k));
    }
  }
  return ids;
}

}  // namespace speech::fenra
