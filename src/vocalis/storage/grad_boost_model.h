// The tables of one gradient-boosted model, in the order in which its file holds them.
#pragma once

#include <cstdint>

#include "vocalis/storage/fixed_point_coder_array.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace speech::fenra {

struct GradBoostModel {
  // The entry of `weight_ids` for a feature without weights.
  static constexpr uint32_t kNoWeights = 0xFFFFFFFF;

  int NumLabels() const { return labels.Size(); }

  int32_t num_outputs = 0;  // 1 in a binary model.
  int32_t num_features = 0;
  MarisaDictionary labels;
  FixedPointCoderArray bias;      // One value per output, or none.
  ShrunkArrayStorage weight_ids;  // For each feature, its row of `weights`.
  FixedPointCoderArray weights;   // Rows of `num_outputs` values.
};

}  // namespace speech::fenra
