// The linear classifiers of the morphology packs: a bias per label and, per sparse feature, a
// weight per label, all fixed-point numbers that stay packed and are decoded on demand.
//
// Stored, with no padding: int32 output count (1 for a binary model with two labels, else the
// number of labels K), int32 feature count (unused), a MarisaDictionary of the labels (label i is
// key i), a FixedPointCoderArray of biases (one per output, or none for zero biases), a
// ShrunkArrayStorage giving each feature number its row of weights (0xFFFFFFFF for none), and a
// FixedPointCoderArray of the rows, one value each in a binary model or K in a K-label one.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/storage/fixed_point_coder_array.h"
#include "vocalis/storage/marisa_dictionary.h"
#include "vocalis/storage/shrunk_array_storage.h"

namespace grad_boost {

// A feature number and its value.
using FeatureValues = std::vector<std::pair<int32_t, float>>;

class GradBoostModel {
 public:
  // The weight row of a feature that has none.
  static constexpr uint32_t kNoWeights = 0xFFFFFFFF;

  // Logs why it fails. The model may borrow the file's memory.
  bool Load(speech::tts::FileResource& file);

  // The best label. With `probabilities` the scores are normalised into every label's probability
  // under its text. A feature or row outside the stored tables fails the prediction with "".
  std::string Predict(const FeatureValues& features,
                      std::map<std::string, double>* probabilities) const;

  int32_t num_outputs() const { return num_outputs_; }

  // The number of labels stored, 0 before a load.
  int NumLabels() const { return labels_.Size(); }

 private:
  bool Scores(const FeatureValues& features, std::vector<double>* scores) const;
  bool BinaryScore(const FeatureValues& features, float* score) const;
  bool WeightRow(int32_t feature, uint32_t* row) const;
  static void Normalize(std::vector<double>* scores);
  std::string LabelText(int label) const;

  int32_t num_outputs_ = 0;
  int32_t num_features_ = 0;
  speech::fenra::MarisaDictionary labels_;
  speech::fenra::FixedPointCoderArray bias_;
  speech::fenra::ShrunkArrayStorage weight_ids_;
  speech::fenra::FixedPointCoderArray weights_;
  // The text of each label that a prediction can give, restored once; none where it cannot be.
  std::vector<std::optional<std::string>> label_texts_;
};

}  // namespace grad_boost
