// The two levels of the Manhattan target cost of a fast voice: how well a candidate model's packed
// features fit a target's, and how well a candidate unit's pitch and durations fit the target's
// prosody. Both read only the voice's weights and the records they are given.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"
#include "vocalis/synthesis/unit_selection/voice/fast_records.h"

namespace speech::fenra {

// The sum of the five flat mismatch weights, the phone-position cost and the fourteen matrix
// costs, added in that order. With `diagnostics`, each component as a float under its name.
float ModelTargetCost(const CostFunctionSetManhattan& costs, const DModel& target,
                      const DModel& candidate, TreeMap* diagnostics);

// The weighted pitch difference at both mids (Hz) plus the weighted log-duration difference of
// each half that reaches the threshold, for a unit of base type `basetype_name`. An empty target
// costs 0; a non-empty one without its "val_f0_leftmid", "val_f0_rightmid",
// "val_duration_left" or "val_duration_right" is fatal. With `diagnostics`, "f0_cost" and
// "dur_cost".
float UnitTargetCost(const CostFunctionSetManhattan& costs, const LinguisticAttributes& attributes,
                     const std::string& basetype_name, const UnitHead& unit, const TreeMap& target,
                     TreeMap* diagnostics);

}  // namespace speech::fenra
