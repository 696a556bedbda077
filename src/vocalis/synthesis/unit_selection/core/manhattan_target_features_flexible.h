// The symbolic context of a model or target in the flexible voice, as the target cost compares it:
// a copy of its features with the phone positions read from them.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/unit_selection/core/phon_pos.h"

namespace speech::fenra {

struct ManhattanTargetFeaturesFlexible {
  // A copy of the features with their positions: both halves when the name is a diphone's. False,
  // with an error, when the features have no "name".
  bool Load(const TreeMap& features);

  PhonPosPair pos;
  TreeMap features;
  std::string name;
};

}  // namespace speech::fenra
