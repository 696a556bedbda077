// Judges whether the editor can reproduce an edit list that the application hands it.
#pragma once

#include <vector>

#include "pictor/editor/pipeline_params.h"
#include "pictor/schemas/edit_list.pb.h"

namespace kelvra_editing_mobile {

enum class EditListClass {
  kKnownFilters = 1,       // Empty, or only straighten, colour, light, pop, vignette and look.
  kOtherAutoFilters = 2,   // Also other automatic filters, which the user has not changed.
  kOtherUserFilters = 3,   // Also other automatic filters, one of which the user has changed.
  kInvalid = 4,            // A value out of range, or a repeated, misplaced or unknown filter.
  kConsumerEditingV2 = 5,  // One second-generation entry, alone or after a straighten entry.
};

// Logs which parameter or tag made the list invalid.
EditListClass ValidateEditList(const kelvra_editing_filters::EditList& list);

// The range within which an edit list keeps a slider of the photo's edits. A list that holds a
// value outside it, or one that is not a number, is invalid.
struct StoredSliderRange {
  float PipelineParams::*slider;
  float min;
  float max;
};

// The sliders that the user sets and a list of either generation stores, with their ranges.
const std::vector<StoredSliderRange>& StoredSliderRanges();

// A second-generation list holds advanced values, such as exposure, from minus to plus this.
inline constexpr float kMaxStoredAdvancedValue = 2;

// Whether a list of either generation can hold the index of the look.
bool IsStorableLook(int look);

}  // namespace kelvra_editing_mobile
