// Gives a frame the features that will be tracked out of it: those that were tracked into it, as
// long as enough of them survive, or else the continued long tracks and fresh corners.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/flow/tracking_data.h"

namespace video::stabilization {

class FeatureExtractor {
 public:
  // Both must outlive the object.
  FeatureExtractor(const RegionFlowComputationOptions& options, const FlowGeometry& geometry);

  // `long_tracks` is null unless features keep their identity from frame to frame.
  void ExtractFeatures(LongTrackData* long_tracks, FrameTrackingData* data);

 private:
  class OccupancyGrid;

  bool CanReuse(const FrameFeatures& features) const;
  float MinFeatureDistance() const;
  void ContinueLongTracks(const LongTrackData& long_tracks, OccupancyGrid* occupancy,
                          FrameTrackingData* data) const;

  // Adds corners, spread over the frame, until it has `max_features` features.
  void ExtractCorners(int max_features, OccupancyGrid* occupancy, FrameTrackingData* data);
  void ComputeCornerResponse(const cvx::Mat& image, int level);
  void AddCornersByCell(cvx::Size cell_size, size_t max_features, OccupancyGrid* occupancy,
                        std::vector<FrameFeature>* features);

  const RegionFlowComputationOptions& options_;
  const FlowGeometry& geometry_;
  cvx::Mat corner_response_;
  cvx::Mat scratch_;
};

}  // namespace video::stabilization
