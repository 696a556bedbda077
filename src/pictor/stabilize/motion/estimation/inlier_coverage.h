// How much of the frame the inliers of a model cover. A model that only fits one corner of the
// frame is not the camera's.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/flow_frame.h"
#include "pictor/stabilize/motion/models/mixture_models.h"

namespace video::stabilization {

// The typical weight of the features in each cell of a grid over the frame.
class CoverageGrid {
 public:
  CoverageGrid(const EstimationContext& context, const FlowFrame& frame);

  // The share, from 0 to 1, of the cells whose typical weight clearly exceeds the threshold. Cells
  // count by the initial weighting of their place.
  float GridCoverage(float weight_threshold) const;

 private:
  struct Cell {
    float importance;
    int count = 0;  // Of the features that `median_weight` comes from.
    float median_weight = 0;
  };
  std::vector<Cell> cells_;
};

// The same for each band of rows of a mixture. With `use_texturedness`, flat areas are held to a
// lower standard, and a band need not have features all the way across.
std::vector<float> MixtureInlierCoverage(const EstimationContext& context,
                                         const MixtureRowWeights& row_weights,
                                         const FlowFrame& frame, float weight_threshold,
                                         bool use_texturedness);

}  // namespace video::stabilization
