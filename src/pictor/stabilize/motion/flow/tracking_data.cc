#include "pictor/stabilize/motion/flow/tracking_data.h"

#include <limits>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"

namespace video::stabilization {

FrameTrackingData::FrameTrackingData(cvx::Size size, int extraction_levels) {
  CHECK_GE(extraction_levels, 1);
  for (int level = 0; level < extraction_levels; ++level, size = HalfSize(size)) {
    extraction_pyramid.emplace_back(size, CV_8UC1);
  }
  frame.pixels = extraction_pyramid[0];
}

Neighborhood FrameTrackingData::ExtractNeighborhood(Vector2f position, int size) const {
  auto patch = std::make_shared<cvx::Mat>(size, size, CV_8UC1);
  cvx::rectSubPixel(frame.pixels, {size, size}, {position.x, position.y}, *patch);
  return patch;
}

int LongTrackData::CreateTrackId(int start_frame, float motion) {
  const int id = next_track_id;
  track_info[id] = {start_frame, motion};
  if (id < std::numeric_limits<int>::max()) {
    ++next_track_id;
  } else {
    LOG(ERROR) << "Exhausted maximum possible ids. RegionFlowComputation instance lifetime is "
               << "likely to be too long. Consider chunking the input.";
    next_track_id = 0;
  }
  return id;
}

}  // namespace video::stabilization
