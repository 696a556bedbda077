// Interpolation of sparse, weighted 2-D vectors into a dense field. The data are splatted into the
// finest level of a pyramid; the pull phase builds coarser levels by confidence-weighted filtering
// and subsampling, and the push phase fills the gaps of each finer level from the one above it.
// Optionally a guide image makes the weights edge-aware.
//
// Every level is a 3-channel float Mat of (x, y, confidence) with a border of Border() pixels on
// each side; between the phases x and y are premultiplied by the confidence.
#pragma once

#include <array>
#include <functional>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/push_pull_filtering.pb.h"

namespace video::stabilization {

class PushPullFiltering {
 public:
  enum FilterType { BINOMIAL_3X3 = 0, BINOMIAL_5X5 = 1, GAUSSIAN_3X3 = 2, GAUSSIAN_5X5 = 3 };

  // Sees the whole pyramid after a phase: the levels, whether the pull phase (true) or the push
  // phase (false) just ended, and which levels it computed.
  using PyramidObserver =
      std::function<void(const std::vector<cvx::Mat>&, bool, const std::vector<bool>&)>;
  // Sees one level once it is computed: its index, the phase, its guide level or null, its data.
  using LevelObserver = std::function<void(int, bool, const cvx::Mat*, const cvx::Mat&)>;

  // An unknown filter type is fatal.
  PushPullFiltering(int domain_width, int domain_height, int filter_type, bool edge_aware,
                    PyramidObserver pyramid_observer = nullptr,
                    LevelObserver level_observer = nullptr);

  int Border() const { return border_; }
  int PyramidLevels() const { return downsample_pyramid_.size(); }

  // Splats every value, times `weight`, at its location shifted by `offset` plus the border, and
  // fills the rest of `results` (which must be the size and type of level 0) by push-pull. A later
  // datum on the same pixel replaces an earlier one; a datum outside level 0 is dropped. The guide
  // frame is required in edge-aware mode and must be the domain's size, 8-bit RGB.
  void InterpolateScatteredData(const std::vector<Vector2f>& data_locations,
                                const std::vector<Vector2f>& data_values, float weight,
                                float offset, const cvx::Mat* input_frame, cvx::Mat* results);

  // Pull, then push down to `readout_level`, over the given levels (level 0 premultiplied).
  void PerformPushPull(int readout_level, const cvx::Mat* input_frame,
                       std::vector<cvx::Mat>* pyramid);

 private:
  struct Tap {
    int kernel_index;
    int row;
    int col;
  };

  void BuildGuidePyramid(const cvx::Mat& input_frame, std::vector<cvx::Mat>* pyramid) const;
  void FillBorder(cv::Mat* level) const;
  void PullLevel(int level, std::vector<cvx::Mat>* pyramid) const;
  // Returns the pixels that found no support on the coarser level.
  std::vector<std::pair<int, int>> PushLevel(int level, std::vector<cvx::Mat>* pyramid) const;
  void FillUnsupported(const std::vector<std::pair<int, int>>& pixels, cvx::Mat* level) const;
  float RangeWeight(float color_distance, float scale) const;
  const float* Kernel() const;
  int KernelSize() const { return 2 * border_ + 1; }

  int filter_type_;
  int border_;
  // The 5 x 5 binomial, the 3 x 3 binomial, the 5 x 5 Gaussian and the 3 x 3 Gaussian, row-major.
  std::array<float, 68> kernels_;
  std::vector<cvx::Mat> downsample_pyramid_;
  std::vector<cvx::Mat> guide_pyramid_;
  bool edge_aware_;
  PyramidObserver pyramid_observer_;
  LevelObserver level_observer_;
  PushPullOptions options_;
  std::vector<float> range_weights_;
  // For each phase of a fine pixel (row parity, column parity), its taps on the coarser level.
  std::array<std::vector<Tap>, 4> push_taps_;
};

}  // namespace video::stabilization
