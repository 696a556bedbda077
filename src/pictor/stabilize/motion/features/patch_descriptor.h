// Colour descriptors of the patches around features, and the measures of texture derived from them.
// A descriptor holds the three channel means and the six distinct entries of their covariance.
#pragma once

#include <array>
#include <cmath>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// The patch, of side 2 * radius + 1, must lie inside the 8-bit, three-channel frame.
void ComputePatchDescriptor(const cvx::Mat& rgb_frame, Vector2i center, int radius,
                            PatchDescriptor* descriptor);

// Describes every feature in its frame and, given the matched frame too, its match there. The
// radius must not exceed the list's distance from the border.
void ComputeRegionFlowFeatureDescriptors(const cvx::Mat& rgb_frame, const cvx::Mat* prev_rgb_frame,
                                         int patch_descriptor_radius,
                                         RegionFlowFeatureList* flow_feature_list);

// The sum of the channels' standard deviations, or -1 for a descriptor without a covariance.
float PatchDescriptorColorStdev(const PatchDescriptor& descriptor);

using MeanColor = std::array<float, 3>;

// The distance from black to white.
inline constexpr float kMaxColorDistance = 441.67294f;

// Black for an empty descriptor.
MeanColor PatchDescriptorMeanColor(const PatchDescriptor& descriptor);

inline float ColorDistance(const MeanColor& a, const MeanColor& b) {
  const float red = a[0] - b[0];
  const float green = a[1] - b[1];
  const float blue = a[2] - b[2];
  return std::sqrt(red * red + green * green + blue * blue);
}

float PatchDescriptorColorDistance(const PatchDescriptor& a, const PatchDescriptor& b);

// From 0 for a flat patch to 1 for the largest possible deviation; with `clamp` the scale is 18
// times as steep and stops at 1. A missing deviation (-1) gives 1 and a warning.
float TexturednessFromColorStdev(float stdev, bool clamp);

void ComputeRegionFlowFeatureTexturedness(const RegionFlowFeatureList& list, bool clamp,
                                          std::vector<float>* texturedness);

// Tracks in flat areas are less exact, so their residuals count for less: both divide each non-zero
// weight by the feature's texturedness, or by its corner response. Outliers (weight below
// `outlier_clamp`) whose measure is below `threshold` get the weight `outlier_clamp` instead.
void TextureFilteredRegionFlowFeatureIRLSWeights(float threshold, float outlier_clamp,
                                                 RegionFlowFeatureList* list);
void CornerFilteredRegionFlowFeatureIRLSWeights(float threshold, float outlier_clamp,
                                                RegionFlowFeatureList* list);

}  // namespace video::stabilization
