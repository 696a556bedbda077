#include "pictor/stabilize/motion/flow/flow_geometry.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/downsampling.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

using Options = RegionFlowComputationOptions;

float ChooseScale(const Options& options, cvx::Size size) {
  switch (options.downsample_mode()) {
    case Options::DOWNSAMPLE_NONE:
      break;
    case Options::DOWNSAMPLE_TO_MAX_SIZE:
      return DownsampleScale(std::max(size.width, size.height), options.downsampling_size());
    case Options::DOWNSAMPLE_TO_MIN_SIZE:
      return DownsampleScale(std::min(size.width, size.height), options.downsampling_size());
    case Options::DOWNSAMPLE_BY_SCHEDULE:
      return ScheduledDownsampleScale(options.downsample_schedule(), size.width, size.height);
    case Options::DOWNSAMPLE_BY_FACTOR:
    case Options::DOWNSAMPLE_TO_INPUT_SIZE:
      CHECK_WITH_TEXT(options.downsample_factor() >= 1, "options_.downsample_factor() >= 1");
      return options.downsample_factor();
  }
  return 1;
}

int ChooseExtractionLevels(const TrackingOptions& options, cvx::Size size) {
  const float coarsest = options.extraction_min_level_size();
  if (coarsest <= 0) return std::max(options.extraction_levels(), 1);
  const float halvings = std::log2(std::max(size.width, size.height) / coarsest);
  return std::max(Truncate(std::ceil(halvings - 0.01f)) + 1, 1);
}

}  // namespace

FlowGeometry::FlowGeometry(const Options& options, cvx::Size size)
    : input_size(size),
      downsample_scale(ChooseScale(options, size)),
      resizes_frames(options.downsample_mode() != Options::DOWNSAMPLE_NONE &&
                     options.downsample_mode() != Options::DOWNSAMPLE_TO_INPUT_SIZE),
      tracking_window_size(options.tracking_options().tracking_window_size()) {
  // A side that a large factor rounds to nothing keeps one pixel: no image can be made without one.
  const auto tracking_side = [&](int side) {
    const int scaled = std::max(RoundToInt(side / downsample_scale), 1);
    return resizes_frames ? scaled + scaled % 2 : scaled;
  };
  tracking_size = {tracking_side(size.width), tracking_side(size.height)};
  LOG_IF(INFO, resizes_frames) << "Using a downsampling scale of " << downsample_scale;
  extraction_levels = ChooseExtractionLevels(options.tracking_options(), tracking_size);
}

int FlowGeometry::ComputeTrackingLevels(float distance) const {
  const int needed = Truncate(std::ceil(std::log2(2 * distance / tracking_window_size)));
  const int possible = Truncate(std::log2(std::min(tracking_size.width, tracking_size.height)) - 1);
  return std::min(std::max(needed, 2), std::max(possible, 1));
}

cvx::Size BlockSizeInPixels(float block_size, cvx::Size frame_size) {
  CHECK_GT(block_size, 0) << "Need positive block size";
  const auto side = [&](int frame_side) {
    return std::max(Truncate(block_size < 1 ? block_size * frame_side : block_size), 1);
  };
  return {side(frame_size.width), side(frame_size.height)};
}

}  // namespace video::stabilization
