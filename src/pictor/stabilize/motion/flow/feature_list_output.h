// From the tracked features of a frame pair to its RegionFlowFeatureList.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/flow/tracking_data.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// A grid of motionless features, which stands in for tracking.
std::vector<TrackedFeature> SyntheticFeatures(const RegionFlowComputationOptions& options,
                                              cvx::Size frame_size);

// Moves every feature to its match and turns its flow around.
void InvertFeatures(std::vector<TrackedFeature>* features);

// Drops the inliers that are too near the border and appends the others to the list, whose frame
// fields must be set. Returns their root-mean-square flow.
float FillFeatureList(const RegionFlowComputationOptions& options,
                      std::vector<TrackedFeature>* inliers, RegionFlowFeatureList* list);

// Whether there are enough features, spread over enough of the frame, to trust a motion.
bool HasSufficientFeatures(const RegionFlowComputationOptions& options,
                           const RegionFlowFeatureList& list);

}  // namespace video::stabilization
