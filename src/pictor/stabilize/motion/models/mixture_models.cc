#include "pictor/stabilize/motion/models/mixture_models.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {

bool catmull_rom_mixture_weights = false;

namespace {

using Parameters = HomographyAdapter::Parameters;

// Bit i is set when the parameter of id i varies.
unsigned VaryingParameters(MixtureHomography::MixtureVariation variation) {
  constexpr unsigned kTranslation = 1 << 2 | 1 << 5;
  constexpr unsigned kSkewAndRotation = 1 << 1 | 1 << 3;
  switch (variation) {
    case MixtureHomography::VARY_ALL:
      return 0xff;
    case MixtureHomography::VARY_TRANSLATION:
      return kTranslation;
    case MixtureHomography::VARY_TRANSLATION_SKEW_ROTATION:
      return kTranslation | kSkewAndRotation;
    case MixtureHomography::VARY_NONE:
      return 0;
  }
  LOG(FATAL) << "Unknown type.";
}

Parameters ParametersOf(const Homography& h) {
  return {h.h_00(), h.h_01(), h.h_02(), h.h_10(), h.h_11(), h.h_12(), h.h_20(), h.h_21()};
}

Parameters BlendParameters(const MixtureHomography& mixture, const float* weights) {
  const unsigned varying = VaryingParameters(mixture.variation());
  // Every blend takes its fixed parameters from the first model, which must exist.
  CHECK_GT(mixture.model_size(), 0);
  Parameters blended = ParametersOf(mixture.model(0));
  if (varying == 0) return blended;

  Parameters sums{};
  for (int k = 0; k < mixture.model_size(); ++k) {
    const Parameters model = ParametersOf(mixture.model(k));
    for (size_t id = 0; id < sums.size(); ++id) sums[id] += weights[k] * model[id];
  }
  for (size_t id = 0; id < sums.size(); ++id) {
    if (varying >> id & 1) blended[id] = sums[id];
  }
  return blended;
}

}  // namespace

MixtureRowWeights::MixtureRowWeights(int num_rows, int margin, float sigma, float y_scale,
                                     int num_models)
    : num_rows_(num_rows),
      margin_(margin),
      sigma_(sigma),
      y_scale_(y_scale),
      num_models_(num_models) {
  // A table without rows or models, or with a negative margin, would have no row to look up.
  CHECK(num_rows > 0 && margin >= 0 && num_models > 0);
  if (catmull_rom_mixture_weights && margin > 0) {
    LOG(WARNING) << "No margin support when flag catmull_rom_mixture_weights is set. Margin is "
                 << "reset to zero, it is recommended that RowWeightsBoundChecked is used to "
                 << "prevent segfaults.";
    margin_ = 0;
  }
  mid_points_.resize(num_models_);
  weights_.resize(static_cast<size_t>(num_rows_ + 2 * margin_) * num_models_);
  if (catmull_rom_mixture_weights) {
    FillSplineWeights();
  } else {
    FillGaussianWeights();
  }
}

void MixtureRowWeights::FillGaussianWeights() {
  for (int k = 0; k < num_models_; ++k) {
    mid_points_[k] = Truncate(static_cast<float>(num_rows_) / num_models_ * (k + 0.5f));
  }
  // exp(-0.5 / sigma^2 * d^2) for the row distances d that occur, in that order of operations. A
  // sigma of 0 gives 1 at distance 0, where the product would be infinity times 0.
  const float coefficient = -0.5f / (sigma_ * sigma_);
  std::vector<float> by_distance(num_rows_ + 2 * margin_);
  for (size_t d = 0; d < by_distance.size(); ++d) {
    by_distance[d] = d == 0 ? 1 : std::exp(coefficient * static_cast<float>(d * d));
  }
  for (int row = -margin_; row < num_rows_ + margin_; ++row) {
    float* const weights = &weights_[(row + margin_) * num_models_];
    float sum = 0;
    for (int k = 0; k < num_models_; ++k) {
      sum += weights[k] = by_distance[std::abs(row - mid_points_[k])];
    }
    if (sum > 0) {
      for (int k = 0; k < num_models_; ++k) weights[k] /= sum;
    } else {
      // The Gaussians are too narrow to reach this row: it belongs to the band that it lies in.
      std::fill_n(weights, num_models_, 0.0f);
      weights[std::clamp(row * num_models_ / num_rows_, 0, num_models_ - 1)] = 1;
    }
  }
}

void MixtureRowWeights::FillSplineWeights() {
  const int num_models = num_models_;
  const float rows_per_span = static_cast<float>(num_rows_) / (num_models - 1);
  for (int row = 0; row < num_rows_; ++row) {
    const float position = row / rows_per_span;
    const int int_pos = Truncate(position);
    CHECK_LT(int_pos, num_models - 1);
    const float t = position - int_pos;
    const float basis[] = {t * ((2 - t) * t - 1) / 2, (2 + t * t * (3 * t - 5)) / 2,
                           t * (1 + (4 - 3 * t) * t) / 2, t * t * (t - 1) / 2};
    for (int i = 0; i < 4; ++i) {
      weights_[row * num_models + std::clamp(int_pos - 1 + i, 0, num_models - 1)] += basis[i];
    }
  }
}

const float* MixtureRowWeights::RowWeightsBoundChecked(float y) const {
  const int row = std::clamp(RoundToInt(y * y_scale_), -margin_, num_rows_ + margin_ - 1);
  return &weights_[(row + margin_) * num_models_];
}

float MixtureRowWeights::WeightAtModelPosition(float distance) const {
  return RowWeightsBoundChecked((mid_points_[0] + distance * num_rows_ / num_models_) /
                                y_scale_)[0];
}

bool MixtureHomographyAdapter::Varies(MixtureHomography::MixtureVariation variation, int id) {
  return VaryingParameters(variation) >> id & 1;
}

Homography MixtureHomographyAdapter::ToBaseModel(const MixtureHomography& mixture,
                                                 const float* weights) {
  return HomographyAdapter::FromFloatPointer(BlendParameters(mixture, weights).data(), false);
}

Vector2f MixtureHomographyAdapter::TransformPoint(const MixtureHomography& mixture,
                                                  const float* weights, Vector2f point) {
  if (mixture.variation() == MixtureHomography::VARY_NONE) {
    return HomographyAdapter::TransformPoint(ToBaseModel(mixture, weights), point);
  }
  const auto [x, y] = point;
  if (mixture.variation() == MixtureHomography::VARY_ALL) {
    // The weighted sum of each model's numerators and denominator.
    Vector2f numerator{0, 0};
    float denominator = 0;
    for (int k = 0; k < mixture.model_size(); ++k) {
      const Homography& m = mixture.model(k);
      numerator.x += weights[k] * (m.h_00() * x + m.h_01() * y + m.h_02());
      numerator.y += weights[k] * (m.h_10() * x + m.h_11() * y + m.h_12());
      denominator += weights[k] * (m.h_20() * x + m.h_21() * y + 1);
    }
    return numerator / denominator;
  }
  const Parameters h = BlendParameters(mixture, weights);
  return Vector2f{h[0] * x + h[1] * y + h[2], h[3] * x + h[4] * y + h[5]} /
         (h[6] * x + h[7] * y + 1);
}

}  // namespace video::stabilization
