#include "vocalis/synthesis/hmm/lmge/lmge_weight_function.h"

#include <algorithm>
#include <cmath>

namespace speech::fenra::hmm {
namespace {

// Units up to this many frames ramp in straight lines rather than along the tables.
constexpr int kShortUnit = 11;

double FeatureValue(const TreeMap& features, const char* key, double fallback) {
  const Val* value = features.Find(key);
  return value != nullptr ? value->AsFloat() : fallback;
}

const TreeMap* UnitFeatures(const LinguisticItem* item) {
  const Val* value = item != nullptr ? item->Find("uf") : nullptr;
  return value != nullptr ? value->AsMap() : nullptr;
}

}  // namespace

LmgeWeightFunction::LmgeWeightFunction(const std::vector<double>& weights, bool invert)
    : invert_(invert) {
  if (weights.size() == 3) {
    s_l_ = weights[0];
    s_m_ = weights[1];
    s_u_ = weights[2];
  }
  // A sigmoid from s_l to s_u that passes s_m at the table's middle.
  const double a = (s_m_ - s_l_) / (s_u_ - s_m_);
  const double k = (s_u_ - s_l_) * a;
  for (int i = 0; i < kRampSize; ++i) {
    const double e = std::exp(-(-6.5 + i));
    rising_[i] = s_l_ + k / (e + a);
    falling_[i] = s_u_ - k / (e + a);
  }
}

bool LmgeWeightFunction::Build(int frames, float frame_shift, bool use_join_cost,
                               const LinguisticItem* first_unit) {
  boundaries_ = {0};
  no_join_.clear();
  built_ = false;
  w_.assign(frames, -1.0);
  float t = 0;
  for (const LinguisticItem* item = first_unit; item != nullptr; item = item->next()) {
    const TreeMap* features = UnitFeatures(item);
    if (features == nullptr || !features->Contains("val_duration")) return false;
    double join_cost = 1;
    double next_join_cost = 1;
    if (use_join_cost) {
      join_cost = FeatureValue(*features, "join_cost", 1);
      const TreeMap* next = UnitFeatures(item->next());
      if (item->next() != nullptr && next != nullptr) {
        next_join_cost = FeatureValue(*next, "join_cost", 1);
      }
    }
    t += features->Get("val_duration").AsFloat();
    const auto m = static_cast<unsigned>(t / frame_shift);
    if (m < static_cast<unsigned>(frames)) {
      w_[m] = next_join_cost == 0 ? s_l_ : s_u_;
      no_join_.push_back(join_cost == 0);
      boundaries_.push_back(m);
    }
  }
  Fill();
  built_ = true;
  return true;
}

double LmgeWeightFunction::FirstThird(size_t unit, int j, int length, int third) const {
  if (no_join_[unit]) return s_l_;
  if (length <= kShortUnit) return s_u_ + j * (s_l_ - s_u_) * 3 / length;
  const int index = static_cast<int>(std::floor(0.5 + (double{kRampSize} / third) * j));
  return falling_[std::min(kRampSize - 1, index)];
}

// The ramp up to the next unit; past the last unit there is a join, as there is a boundary.
double LmgeWeightFunction::LastThird(size_t unit, int j, int length, int third) const {
  const bool no_join = unit + 1 < no_join_.size() && no_join_[unit + 1];
  if (no_join) return s_l_;
  const int from = 2 * length / 3;
  if (length <= kShortUnit) return s_l_ + (j - from) * (s_u_ - s_l_) * 3 / length;
  const int index = static_cast<int>(std::floor(0.5 + (double{kRampSize} / third) * (j - from)));
  return rising_[std::clamp(index, 0, kRampSize - 1)];
}

void LmgeWeightFunction::Fill() {
  for (size_t i = 0; i + 1 < boundaries_.size(); ++i) {
    const int start = static_cast<int>(boundaries_[i]);
    const int length = static_cast<int>(boundaries_[i + 1]) - start;
    const int third = length / 3;
    const int middle_end = static_cast<int>(std::floor(0.5 + length * 0.33333334f)) + third;
    // A unit's boundary frame keeps the weight of its join; the first unit has none.
    for (int j = i == 0 ? 0 : 1; j < length; ++j) {
      double& weight = w_[start + j];
      if (j < third) {
        weight = FirstThird(i, j, length, third);
      } else if (j < middle_end) {
        weight = s_l_;
      } else {
        weight = LastThird(i, j, length, third);
      }
    }
  }
  for (size_t t = boundaries_.back() + 1; t < w_.size(); ++t) w_[t] = s_u_;
  if (invert_) {
    for (double& weight : w_) weight = s_l_ + s_u_ - weight;
  }
}

bool LmgeWeightFunction::SetPath(const std::vector<unsigned>& path) {
  const std::vector<double> natural = w_;
  w_.resize(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    if (path[i] >= natural.size()) return false;
    w_[i] = natural[path[i]];
  }
  return true;
}

}  // namespace speech::fenra::hmm
