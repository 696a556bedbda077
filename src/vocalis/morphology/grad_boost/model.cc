#include "vocalis/morphology/grad_boost/model.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/logging.h"

namespace grad_boost {

bool GradBoostModel::Load(speech::tts::FileResource& file) {
  // A model has at least one output; a count below that would leave no label to choose.
  if (!speech::fenra::ReadField(file, &num_outputs_) ||
      !speech::fenra::ReadField(file, &num_features_) || num_outputs_ < 1) {
    LOG(ERROR) << "Failed to read features count!";
    return false;
  }
  if (!labels_.Read(file)) {
    LOG(ERROR) << "Failed to read labels!";
    return false;
  }
  if (!bias_.Read(file)) {
    LOG(ERROR) << "Failed to load bias terms!";
    return false;
  }
  if (!weight_ids_.Read(file)) {
    LOG(ERROR) << "Failed to read shrunk IDs";
    return false;
  }
  if (!weights_.Read(file)) {
    LOG(ERROR) << "Failed to load shrunk weights";
    return false;
  }
  // Each output has its label, its bias or its weights in the tables; a count beyond all of them
  // would size every prediction's scores by a number that nothing in the file backs.
  const int64_t stored = std::max<int64_t>(
      {labels_.Size(), int64_t{bias_.num_values()}, int64_t{weights_.num_values()}, 2});
  if (num_outputs_ > stored) {
    LOG(ERROR) << "The model has " << num_outputs_ << " outputs, more than its " << stored
               << " labels, biases or weights.";
    return false;
  }
  const int predicted_labels = num_outputs_ == 1 ? 2 : num_outputs_;
  label_texts_.assign(std::min(predicted_labels, labels_.Size()), std::nullopt);
  for (size_t label = 0; label < label_texts_.size(); ++label) {
    std::string text;
    if (labels_.KeyOf(label, &text)) label_texts_[label] = std::move(text);
  }
  return true;
}

std::string GradBoostModel::Predict(const FeatureValues& features,
                                    std::map<std::string, double>* probabilities) const {
  std::vector<double> scores;
  int best;
  if (num_outputs_ == 1) {
    float score;
    if (!BinaryScore(features, &score)) {
      LOG(ERROR) << "Predictor failed. Possibly corrupt data!";
      return "";
    }
    if (probabilities != nullptr) {
      // The exponential is taken in single precision, as the models were trained with.
      const double p0 = 1.0 / (static_cast<double>(std::exp(score)) + 1.0);
      scores = {p0, 1.0 - p0};
    } else {
      scores = {0.0, static_cast<double>(score)};
    }
    best = scores[0] <= scores[1] ? 1 : 0;  // A tie goes to label 1.
  } else {
    if (!Scores(features, &scores)) {
      LOG(ERROR) << "Predictor failed. Possibly corrupt data!";
      return "";
    }
    if (probabilities != nullptr) Normalize(&scores);
    best = static_cast<int>(std::max_element(scores.begin(), scores.end()) - scores.begin());
  }
  if (probabilities != nullptr) {
    probabilities->clear();
    for (size_t label = 0; label < scores.size(); ++label) {
      (*probabilities)[LabelText(label)] = scores[label];
    }
  }
  return LabelText(best);
}

bool GradBoostModel::BinaryScore(const FeatureValues& features, float* score) const {
  *score = 0.0f;
  if (bias_.num_values() > 0 && !bias_.Get(0, score)) {
    LOG(ERROR) << "Failed to decode bias term!";
    return false;
  }
  for (const auto& [feature, value] : features) {
    uint32_t row;
    if (!WeightRow(feature, &row)) return false;
    if (row == kNoWeights) continue;
    float weight;
    if (row > static_cast<uint32_t>(std::numeric_limits<int>::max()) ||
        !weights_.Get(static_cast<int>(row), &weight)) {
      LOG(ERROR) << "Failed to decode feature weight!";
      return false;
    }
    *score += value * weight;
  }
  return true;
}

bool GradBoostModel::Scores(const FeatureValues& features, std::vector<double>* scores) const {
  const int labels = num_outputs_;
  scores->assign(labels, 0.0);
  if (bias_.num_values() > 0) {
    for (int label = 0; label < labels; ++label) {
      float bias;
      if (!bias_.Get(label, &bias)) {
        LOG(ERROR) << "Failed to decode bias term!";
        return false;
      }
      (*scores)[label] = bias;
    }
  }
  for (const auto& [feature, value] : features) {
    uint32_t row;
    if (!WeightRow(feature, &row)) return false;
    if (row == kNoWeights) continue;
    const int64_t first = int64_t{row} * labels;
    for (int label = 0; label < labels; ++label) {
      float weight;
      if (first + label > std::numeric_limits<int>::max() ||
          !weights_.Get(static_cast<int>(first + label), &weight)) {
        LOG(ERROR) << "Failed to decode feature weight!";
        return false;
      }
      // The product is rounded to single precision before it joins the sum.
      (*scores)[label] += static_cast<double>(value * weight);
    }
  }
  return true;
}

bool GradBoostModel::WeightRow(int32_t feature, uint32_t* row) const {
  if (feature >= 0 && weight_ids_.Get(static_cast<uint32_t>(feature), row)) return true;
  LOG(ERROR) << "Failed to decode weight ID!";
  return false;
}

void GradBoostModel::Normalize(std::vector<double>* scores) {
  // The sum is kept in single precision, each addition rounded, as the models were trained with.
  const auto sum_of_exponentials = [&](double shift) {
    float sum = 0.0f;
    for (const double score : *scores) sum = static_cast<float>(sum + std::exp(score - shift));
    return sum;
  };
  double shift = 0.0;
  float sum = sum_of_exponentials(shift);
  // Scores above about 88 overflow the sum, and scores far below zero leave nothing of it; taking
  // the largest score out first keeps the sum at 1 or more and gives the same probabilities.
  if (!std::isfinite(sum) || sum == 0.0f) {
    shift = *std::max_element(scores->begin(), scores->end());
    sum = sum_of_exponentials(shift);
  }
  const float inverse = 1.0f / sum;
  for (double& score : *scores) score = std::exp(score - shift) * inverse;
}

std::string GradBoostModel::LabelText(int label) const {
  if (label < static_cast<int>(label_texts_.size()) && label_texts_[label])
    return *label_texts_[label];
  LOG(ERROR) << "Failed to restore key for " << label;
  return "";
}

}  // namespace grad_boost
