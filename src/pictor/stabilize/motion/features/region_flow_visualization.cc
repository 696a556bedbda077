#include "pictor/stabilize/motion/features/region_flow_visualization.h"

#include <algorithm>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/patch_descriptor.h"
#include "pictor/stabilize/motion/features/region_flow.h"
#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {
namespace {

// The marks that both drawings are made of. `inlierness` runs from 0 to 1.
struct Pen {
  cvx::Point ToImage(Vector2i pixel) const {
    return {Truncate(pixel.x * scale.x), Truncate(pixel.y * scale.y)};
  }

  cvx::Scalar Color(float inlierness) const {
    return outlier_color * (1.0 - inlierness) + inlier_color * double{inlierness};
  }

  void DrawRejected(Vector2i at) const {
    cvx::drawCircle(image, ToImage(at), 4 * thickness, outlier_color, 2 * thickness);
  }

  void DrawStep(Vector2i from, Vector2i to, float inlierness) const {
    cvx::drawLine(image, ToImage(from), ToImage(to), Color(inlierness), thickness, cv::LINE_AA);
  }

  void DrawHead(Vector2i at, float inlierness, const RegionFlowFeature& feature) const {
    cvx::drawCircle(image, ToImage(at), 2 * thickness, Color(inlierness), thickness);
    if (!feature.has_label()) return;
    const float font_scale = image.cols * 2.5e-4f;
    cvx::drawText(image, " " + feature.label(), ToImage(at), cv::FONT_HERSHEY_SIMPLEX, font_scale,
                  Color(inlierness), Truncate(3 * font_scale));
  }

  cvx::Mat& image;
  cvx::Scalar inlier_color;
  cvx::Scalar outlier_color;
  Vector2f scale;
  int thickness;
};

float InliernessOfWeight(float weight) { return std::min(0.5f * weight, 1.0f); }

float InliernessOfTexture(const RegionFlowFeature& feature) {
  const float stdev = PatchDescriptorColorStdev(feature.feature_descriptor());
  return stdev < 0 ? 0.5f : std::min(6 * stdev / 128, 1.0f);
}

}  // namespace

void VisualizeRegionFlowFeatures(const RegionFlowFeatureList& list, const cvx::Scalar& inlier_color,
                                 const cvx::Scalar& outlier_color, bool weight_mode, float scale_x,
                                 float scale_y, cvx::Mat* output) {
  CHECK(output);
  const int thickness = std::clamp(output->rows / 1080, 1, 4);
  const Pen pen{*output, inlier_color, outlier_color, {scale_x, scale_y}, thickness};
  for (const RegionFlowFeature& feature : list.feature()) {
    const Vector2i at = FeatureIntLocation(feature);
    if (weight_mode && feature.irls_weight() <= 0) {
      if (feature.irls_weight() == 0) pen.DrawRejected(at);
      continue;
    }
    const float inlierness =
        weight_mode ? InliernessOfWeight(feature.irls_weight()) : InliernessOfTexture(feature);
    pen.DrawStep(at, FeatureMatchIntLocation(feature), inlierness);
    pen.DrawHead(at, inlierness, feature);
  }
}

void VisualizeLongFeatureStream(const LongFeatureStream& stream, const cvx::Scalar& inlier_color,
                                const cvx::Scalar& outlier_color, int min_track_length,
                                int max_points, float scale_x, float scale_y, cvx::Mat* output) {
  CHECK(output);
  const Pen pen{*output, inlier_color, outlier_color, {scale_x, scale_y}, /*thickness=*/1};
  std::vector<Vector2f> pts;
  std::vector<float> weights;
  for (const auto& [id, track] : stream.tracks()) {
    stream.FlattenTrack(track, &pts, &weights);
    const int count = pts.size();
    if (count < min_track_length) continue;
    CHECK_GT(pts.size(), 1);

    for (int i = max_points >= 1 ? std::max(count - max_points, 0) : 0; i < count; ++i) {
      const Vector2i at = NearestPixel(pts[i]);
      if (weights[i] == 0) {
        pen.DrawRejected(at);
      } else if (i + 1 < count) {
        pen.DrawStep(at, NearestPixel(pts[i + 1]), InliernessOfWeight(weights[i]));
      } else {
        pen.DrawHead(at, InliernessOfWeight(weights[i]), track.back());
      }
    }
  }
}

}  // namespace video::stabilization
