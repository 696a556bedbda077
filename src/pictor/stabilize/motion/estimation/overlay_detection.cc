#include "pictor/stabilize/motion/estimation/overlay_detection.h"

#include <algorithm>

#include "base/logging.h"
#include "pictor/stabilize/motion/estimation/model_estimators.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

// Below this camera motion, in pixels, an overlay cannot be told from the scene.
constexpr float kMinCameraMotion = 1;

// A first estimate, which leaves the frame's weights alone.
TranslationModel RoughTranslation(const EstimationContext& context, const FlowFrame& flow) {
  ClipFrame copy{flow};
  EstimateTranslationIRLS(context, {context.options.irls_rounds(), false}, &copy);
  return copy.motion.translation();
}

}  // namespace

void DetectOverlays(const EstimationContext& context, bool input_weights, ClipData* clip) {
  const int num_frames = clip->frames.size();
  std::vector<TranslationModel> translations(num_frames);
  ParallelForEach(num_frames, [&](int k) {
    FlowFrame& flow = clip->frames[k].flow;
    if (!input_weights) flow.SetWeights(Weights(flow.size(), 1));
    translations[k] = RoughTranslation(context, flow);
  });

  // Chunks of no frames would never reach the end of the clip.
  const int chunk_size = context.options.overlay_analysis_chunk_size();
  CHECK_GT(chunk_size, 0);
  for (int first = 0; first < num_frames; first += chunk_size) {
    const int end = first + std::min(chunk_size, num_frames - first);
    std::vector<FlowFrame*> chunk;
    for (int k = first; k < end; ++k) {
      CameraMotion& motion = clip->frames[k].motion;
      motion.set_overlay_domain(context.options.overlay_detection_options().overlay_domain());
      if (k > first) motion.add_overlay_indices(first - k);
      chunk.push_back(&clip->frames[k].flow);
    }
    std::vector<int> cells;
    OverlayAnalysis(context, {translations.begin() + first, translations.begin() + end}, chunk,
                    &cells);
    clip->frames[first].motion.mutable_overlay_indices()->Add(cells.begin(), cells.end());
  }
}

float OverlayAnalysis(const EstimationContext& context,
                      const std::vector<TranslationModel>& translations,
                      const std::vector<FlowFrame*>& frames, std::vector<int>* overlay_indices) {
  CHECK_NOTNULL(overlay_indices)->clear();
  CHECK_WITH_TEXT(frames.size() == translations.size(),
                  "feature_lists->size() == translations.size()");
  const auto& options = context.options.overlay_detection_options();
  // A grid of no cells has none to count a feature in.
  const int side = options.overlay_domain();
  CHECK_GT(side, 0);

  struct Cell {
    int num_features = 0;
    int num_static = 0;
    std::vector<FlowFeature*> slow_features;
  };
  std::vector<Cell> cells(side * side);
  for (size_t k = 0; k < frames.size(); ++k) {
    const float camera_motion = Vector2f{translations[k].dx(), translations[k].dy()}.Norm();
    const float max_static_motion = std::min(options.static_residual_threshold(),
                                             options.static_residual_fraction() * camera_motion);
    for (FlowFeature& feature : frames[k]->features) {
      // side x position / extent, in that order; a feature on the far edge counts in the last cell.
      const Vector2f domain = context.normalized_domain;
      const int column = ClampedIndex(side * feature.position.x / domain.x, side);
      const int row = ClampedIndex(side * feature.position.y / domain.y, side);
      Cell& cell = cells[side * row + column];
      ++cell.num_features;
      const float motion = context.IrlsLength(feature.flow);
      if (camera_motion < kMinCameraMotion || motion > options.max_residual()) continue;
      cell.slow_features.push_back(&feature);
      cell.num_static +=
          motion <= max_static_motion &&
          TexturednessFromColorStdev(feature.color_stdev, false) >= options.min_texturedness();
    }
  }

  for (size_t index = 0; index < cells.size(); ++index) {
    const Cell& cell = cells[index];
    if (cell.num_features > options.min_features_per_cell() &&
        cell.num_static > options.min_overlay_fraction() * cell.num_features) {
      for (FlowFeature* feature : cell.slow_features) feature->weight = 0;
      overlay_indices->push_back(index);
    }
  }
  return static_cast<float>(overlay_indices->size()) / cells.size();
}

}  // namespace video::stabilization
