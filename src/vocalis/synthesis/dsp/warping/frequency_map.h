// Piecewise-linear maps of the frequency axis, as the warpers take them: pairs of a source and a
// target frequency, without the ends of the axis.
#pragma once

#include <vector>

namespace speech::fenra {

struct FrequencyMap {
  std::vector<float> sources;
  std::vector<float> targets;
};

// The map that multiplies frequencies by `factor` for as long as both sides stay below `top`. Its
// points keep a hair's breadth from the ends of the axis. It is computed in the precision of `top`.
template <typename T>
FrequencyMap ScalingMap(float factor, T top) {
  constexpr float kMargin = 1e-5f;
  const auto up_to = [&](T limit) {
    return std::vector<float>{kMargin, static_cast<float>(limit - kMargin)};
  };
  if (factor > 1) return {up_to(top / factor), up_to(top)};
  return {up_to(top), up_to(factor * top)};
}

// 0, the frequencies, and `top`.
inline std::vector<float> WithEndPoints(const std::vector<float>& frequencies, float top) {
  std::vector<float> extended;
  extended.reserve(frequencies.size() + 2);
  extended.push_back(0);
  extended.insert(extended.end(), frequencies.begin(), frequencies.end());
  extended.push_back(top);
  return extended;
}

}  // namespace speech::fenra
