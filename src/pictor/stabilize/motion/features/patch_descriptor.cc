#include "pictor/stabilize/motion/features/patch_descriptor.h"

#include <algorithm>
#include <cstdint>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {
namespace {

constexpr int kChannels = 3;
constexpr int kDescriptorSize = 9;
constexpr int kVarianceIndices[kChannels] = {3, 6, 8};

void DivideWeightByMeasure(float measure, float threshold, float outlier_clamp,
                           RegionFlowFeature* feature) {
  const float weight = feature->irls_weight();
  if (weight == 0) return;
  const bool is_flat_outlier = measure < threshold && weight < outlier_clamp;
  feature->set_irls_weight(is_flat_outlier ? outlier_clamp : weight / (measure + 1e-6f));
}

}  // namespace

void ComputePatchDescriptor(const cvx::Mat& rgb_frame, Vector2i center, int radius,
                            PatchDescriptor* descriptor) {
  CHECK(descriptor);
  // A patch that reaches beyond the frame would be read outside its rows.
  CHECK(radius >= 0 && center.x >= radius && center.x < rgb_frame.cols - radius &&
        center.y >= radius && center.y < rgb_frame.rows - radius);

  const int side = 2 * radius + 1;
  int64_t sums[kChannels] = {};
  int64_t products[kChannels][kChannels] = {};
  for (int y = center.y - radius; y <= center.y + radius; ++y) {
    const uint8_t* pixel = rgb_frame.ptr<uint8_t>(y) + kChannels * (center.x - radius);
    for (int x = 0; x < side; ++x, pixel += kChannels) {
#pragma GCC unroll 3
      for (int j = 0; j < kChannels; ++j) {
        sums[j] += pixel[j];
#pragma GCC unroll 3
        for (int k = j; k < kChannels; ++k) products[j][k] += pixel[j] * pixel[k];
      }
    }
  }

  const int area = side * side;
  descriptor->clear_data();
  descriptor->mutable_data()->Reserve(kDescriptorSize);
  for (const int64_t sum : sums) descriptor->add_data(static_cast<float>(sum) / area);
  // S_j S_k / N is divided exactly. Scaled by 1 / N in single precision and truncated, it falls a
  // unit short for some uniform patches (grey 25 at radius 6: 105624, not 105625), whose variance
  // then comes out 1 / N instead of 0; the sums are 64-bit, so any radius fits.
  for (int j = 0; j < kChannels; ++j) {
    for (int k = j; k < kChannels; ++k) {
      descriptor->add_data(static_cast<float>(products[j][k] - sums[j] * sums[k] / area) / area);
    }
  }
}

void ComputeRegionFlowFeatureDescriptors(const cvx::Mat& rgb_frame, const cvx::Mat* prev_rgb_frame,
                                         int patch_descriptor_radius,
                                         RegionFlowFeatureList* flow_feature_list) {
  CHECK_EQ(rgb_frame.depth(), 0);
  CHECK_EQ(rgb_frame.channels(), 3);
  if (prev_rgb_frame != nullptr) {
    const int rows = rgb_frame.rows;
    const int cols = rgb_frame.cols;
    CHECK_EQ(prev_rgb_frame->depth(), 0);
    CHECK_EQ(prev_rgb_frame->channels(), 3);
    CHECK_EQ(prev_rgb_frame->rows, rows);
    CHECK_EQ(prev_rgb_frame->cols, cols);
  }
  CHECK_NOTNULL(flow_feature_list);
  CHECK_LE(patch_descriptor_radius, flow_feature_list->distance_from_border());

  for (RegionFlowFeature& feature : *flow_feature_list->mutable_feature()) {
    ComputePatchDescriptor(rgb_frame, FeatureIntLocation(feature), patch_descriptor_radius,
                           feature.mutable_feature_descriptor());
    if (prev_rgb_frame == nullptr) continue;
    ComputePatchDescriptor(*prev_rgb_frame, FeatureMatchIntLocation(feature),
                           patch_descriptor_radius, feature.mutable_feature_match_descriptor());
  }
}

float PatchDescriptorColorStdev(const PatchDescriptor& descriptor) {
  if (descriptor.data_size() < kDescriptorSize) return -1;
  double sum = 0;
  for (const int index : kVarianceIndices) sum += std::sqrt(double{descriptor.data(index)});
  return sum;
}

MeanColor PatchDescriptorMeanColor(const PatchDescriptor& descriptor) {
  if (descriptor.data_size() < kChannels) return {};
  return {descriptor.data(0), descriptor.data(1), descriptor.data(2)};
}

float PatchDescriptorColorDistance(const PatchDescriptor& a, const PatchDescriptor& b) {
  return ColorDistance(PatchDescriptorMeanColor(a), PatchDescriptorMeanColor(b));
}

float TexturednessFromColorStdev(float stdev, bool clamp) {
  if (stdev < 0) {
    LOG(WARNING) << "Feature descriptor does not contain variance information. Was "
                 << "ComputeRegionFlowFeatureDescriptors called?";
    return 1;
  }
  constexpr float kMaxStdev = kChannels * 128;
  return clamp ? std::min(18 * stdev / kMaxStdev, 1.0f) : stdev / kMaxStdev;
}

void ComputeRegionFlowFeatureTexturedness(const RegionFlowFeatureList& list, bool clamp,
                                          std::vector<float>* texturedness) {
  CHECK_NOTNULL(texturedness)->clear();
  for (const RegionFlowFeature& feature : list.feature()) {
    const float stdev = PatchDescriptorColorStdev(feature.feature_descriptor());
    texturedness->push_back(TexturednessFromColorStdev(stdev, clamp));
  }
}

void TextureFilteredRegionFlowFeatureIRLSWeights(float threshold, float outlier_clamp,
                                                 RegionFlowFeatureList* list) {
  std::vector<float> texturedness;
  ComputeRegionFlowFeatureTexturedness(*CHECK_NOTNULL(list), true, &texturedness);
  for (int i = 0; i < list->feature_size(); ++i) {
    DivideWeightByMeasure(texturedness[i], threshold, outlier_clamp, list->mutable_feature(i));
  }
}

void CornerFilteredRegionFlowFeatureIRLSWeights(float threshold, float outlier_clamp,
                                                RegionFlowFeatureList* list) {
  for (RegionFlowFeature& feature : *CHECK_NOTNULL(list)->mutable_feature()) {
    DivideWeightByMeasure(feature.corner_response(), threshold, outlier_clamp, &feature);
  }
}

}  // namespace video::stabilization
