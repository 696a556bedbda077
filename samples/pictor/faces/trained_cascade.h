// A trained frontal-face cascade as its training tool stores it: boosted stages of decision stumps
// on weighted rectangle sums of the window, each stump's value compared with its threshold times
// the window's spread (its inner area times its grey-value standard deviation).
#pragma once

#include <string>
#include <vector>

namespace samples {

struct CascadeRect {
  int x, y, width, height;
  float weight;
};

// A stump answers `below` when the normalised rectangle sum is under its threshold, else `above`.
struct CascadeStump {
  std::vector<CascadeRect> rects;
  float threshold;
  float below;
  float above;
};

// A stage passes a window when the sum of its stumps' answers reaches its threshold; every stage
// starts its sum afresh.
struct CascadeStage {
  std::vector<CascadeStump> stumps;
  float threshold;
};

struct TrainedCascade {
  int width = 0;
  int height = 0;
  std::vector<CascadeStage> stages;
};

// Reads a cascade file of the training tool's current form. Throws std::runtime_error for a file
// that cannot be read, and for a cascade that is not made of stumps on upright rectangles inside
// the window (trees, tilted features or local binary patterns have no rectangle-sum form).
TrainedCascade ReadTrainedCascade(const std::string& path);

}  // namespace samples
