// The labels of a linguistic utterance's specification items, made from the model features in
// their "mf" maps. The voice's params give each feature its tag in the label ("label_features";
// the tag "phone_defs" leaves a feature out), the unit type ("unit_type") and whether the context
// reaches two units to each side ("hmm_quinphone_context").
#pragma once

#include <string>
#include <string_view>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra {

// The phone context of a specification item from the names of its neighbours: whole phone names,
// or with `phone_units` false the bordering phones of diphone names. "sil" where the stream ends.
// The values that follow the head go through SanitizePhoneName.
std::string ContextLabelHead(const LinguisticItem& item, bool phone_units);

// A name made safe inside a label: "#" by "|", "-" by "_", "'" by "~", and "*" and "?" removed.
// The same sanitising as the engine's own labels (SanitizeLabelValue).
std::string SanitizePhoneName(std::string_view name);

// Writes every specification item's label as its "hmm_label". False after an error line when the
// params lack a section or a feature has no tag; the items before the failing one keep their
// labels.
bool AddHmmLabels(const TreeMap& params, LinguisticUtterance* utterance);

}  // namespace speech::fenra
