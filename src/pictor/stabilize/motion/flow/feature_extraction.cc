#include "pictor/stabilize/motion/flow/feature_extraction.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/measure_time.h"
#include "pictor/stabilize/motion/support/parallel_invoker.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {

// Keeps features apart: a feature takes the 5 x 5 cells around its own, which are half the minimum
// distance wide. What the mask forbids is taken from the start.
class FeatureExtractor::OccupancyGrid {
 public:
  OccupancyGrid(cvx::Size frame_size, float min_distance, const cvx::Mat& mask)
      : cells_per_pixel_(1 / std::max(min_distance / 2, 1.0f)),
        taken_(
            cvx::Mat::zeros(CellsAlong(frame_size.height), CellsAlong(frame_size.width), CV_8UC1)) {
    if (mask.empty()) return;
    cvx::resize(mask, taken_, taken_.size(), 0, 0, cv::INTER_NEAREST);
    cvx::compareWithScalar(taken_, 0, taken_, cv::CMP_EQ);
  }

  // False when the position is taken already. A position past the last cell (a long track's,
  // brought down from input pixels) counts in the last cell rather than outside the grid.
  bool TryTake(Vector2f position) {
    const int column = ClampedIndex(position.x * cells_per_pixel_, taken_.cols);
    const int row = ClampedIndex(position.y * cells_per_pixel_, taken_.rows);
    if (taken_.at<uint8_t>(row, column) != 0) return false;
    for (int y = std::max(row - 2, 0); y < std::min(row + 3, taken_.rows); ++y) {
      uint8_t* const cells = taken_.ptr<uint8_t>(y);
      std::fill(cells + std::max(column - 2, 0), cells + std::min(column + 3, taken_.cols), 1);
    }
    return true;
  }

 private:
  // A spacing too large to give a cell at all (an infinite one) still leaves one cell, which the
  // first feature takes, rather than a grid without cells that every position would index past.
  int CellsAlong(int pixels) const {
    return std::max(Truncate(std::ceil(pixels * cells_per_pixel_)), 1);
  }

  float cells_per_pixel_;
  cvx::Mat taken_;
};

namespace {

struct Corner {
  float response;
  Vector2i pixel;
};

// Finds the local maxima of the corner response in each cell of a grid, strongest first.
struct GridFeatureLocator {
  void operator()(const BlockedRange2D& range) const {
    for (int row = range.rows.begin; row < range.rows.end; ++row) {
      for (int column = range.cols.begin; column < range.cols.end; ++column) {
        const cvx::Rect cell({column * cell_size.width, row * cell_size.height}, cell_size);
        Locate(cell & cvx::Rect({}, response.size()), &(*corners)[row * grid_columns + column]);
      }
    }
  }

  void Locate(const cvx::Rect& cell, std::vector<Corner>* found) const {
    const cvx::Mat values = cvx::Mat::MatRegion(response, cell);
    cvx::Mat maxima = cvx::Mat::MatRegion(local_maxima, cell);

    // The cell's outermost pixels are not compared with their neighbours.
    values.copyTo(maxima);
    if (cell.width > 2 && cell.height > 2) {
      const cvx::Rect interior(1, 1, cell.width - 2, cell.height - 2);
      cvx::Mat interior_maxima = cvx::Mat::MatRegion(maxima, interior);
      cvx::dilate(cvx::Mat::MatRegion(values, interior), interior_maxima);
    }

    double strongest;
    cvx::minMaxLocation(values, nullptr, &strongest);
    const double threshold = std::max(quality_level * strongest, lowest_quality_level);
    for (int y = 0; y < cell.height; ++y) {
      const float* const value = values.ptr<float>(y);
      const float* const maximum = maxima.ptr<float>(y);
      for (int x = 0; x < cell.width; ++x) {
        if ((value[x] == maximum[x]) & (value[x] > threshold)) {
          found->push_back({value[x], {cell.x + x, cell.y + y}});
        }
      }
    }
    std::stable_sort(found->begin(), found->end(),
                     [](const Corner& a, const Corner& b) { return a.response > b.response; });
  }

  const cvx::Mat& response;
  const cvx::Mat& local_maxima;  // Scratch, of which each cell writes its own part.
  cvx::Size cell_size;
  int grid_columns;
  double quality_level;  // Relative to the cell's strongest response.
  double lowest_quality_level;
  std::vector<std::vector<Corner>>* corners;  // Per cell.
};

bool UsesHarris(const TrackingOptions& options) {
  return options.corner_extraction_method() == TrackingOptions::EXTRACTION_HARRIS;
}

template <typename Predicate>
void RemoveFeaturesIf(FrameTrackingData* data, Predicate predicate) {
  std::vector<FrameFeature>& list = data->features.list;
  list.erase(std::remove_if(list.begin(), list.end(), predicate), list.end());
}

// Ends the tracks that the previous pair did not put out.
void PruneLongTracks(LongTrackData* long_tracks, FrameTrackingData* data) {
  std::unordered_set<int> live_ids(long_tracks->features.size());
  for (const TrackedFeature& feature : long_tracks->features) live_ids.insert(feature.track_id);
  auto& track_info = long_tracks->track_info;
  for (auto track = track_info.begin(); track != track_info.end();) {
    track = live_ids.count(track->first) > 0 ? std::next(track) : track_info.erase(track);
  }
  RemoveFeaturesIf(data, [&](const FrameFeature& f) { return live_ids.count(f.track_id) == 0; });
}

void RemoveMaskedFeatures(FrameTrackingData* data) {
  const cvx::Mat& mask = data->mask;
  if (mask.empty()) return;
  // A feature that rounds onto the pixel past the last one is judged by the last.
  RemoveFeaturesIf(data, [&](const FrameFeature& feature) {
    return mask.at<uint8_t>(ClampedIndex(feature.position.y + 0.5f, mask.rows),
                            ClampedIndex(feature.position.x + 0.5f, mask.cols)) == 0;
  });
}

// Old tracks end at random, so that they do not all end in one frame. From 0.8 times the typical
// length on, each extraction ends so many that one in twenty outlives 1.2 times that length. A
// typical length of 0 leaves no chance: every track ends once it is a frame old.
struct TrackLifetime {
  explicit TrackLifetime(int typical_frames)
      : min_age(Truncate(std::max(0.8f * typical_frames, 1.0f))) {
    const int chances = Truncate(1.2f * typical_frames) - min_age + 1;
    end_probability = 1 - std::pow(0.05, 1.0 / chances);
  }

  int min_age;
  double end_probability;
};

}  // namespace

FeatureExtractor::FeatureExtractor(const RegionFlowComputationOptions& options,
                                   const FlowGeometry& geometry)
    : options_(options),
      geometry_(geometry),
      corner_response_(geometry.tracking_size, CV_32FC1),
      scratch_(geometry.tracking_size, CV_32FC1) {}

void FeatureExtractor::ExtractFeatures(LongTrackData* long_tracks, FrameTrackingData* data) {
  MEASURE_TIME("ExtractFeatures");
  LOG_IF(FATAL, !options_.tracking_options().adaptive_good_features_to_track())
      << "Deprecated! Activate adaptive_good_features_to_track in TrackingOptions";

  // Pruning a frame without features as well ends the same tracks earlier: none of them can be
  // continued, since only the live ones are looked up.
  const bool had_features = !data->features.list.empty();
  if (long_tracks != nullptr) PruneLongTracks(long_tracks, data);
  if (had_features) {
    const bool extracted_for_this_frame = data->features.num_reuses == 0;
    if (extracted_for_this_frame) return;
    RemoveMaskedFeatures(data);
    if (CanReuse(data->features)) return;
  }

  data->Reset();
  OccupancyGrid occupancy(geometry_.tracking_size, MinFeatureDistance(), data->mask);
  if (long_tracks != nullptr) ContinueLongTracks(*long_tracks, &occupancy, data);
  ExtractCorners(std::max(options_.tracking_options().max_features(), 0), &occupancy, data);
}

bool FeatureExtractor::CanReuse(const FrameFeatures& features) const {
  const TrackingOptions& tracking = options_.tracking_options();
  const float at_extraction = features.num_inliers_at_extraction;
  const float survival = at_extraction >= 1 ? features.num_inliers_last_track / at_extraction : 0;
  return features.num_reuses <= tracking.reuse_features_max_frames() &&
         survival > tracking.reuse_features_min_survival();
}

float FeatureExtractor::MinFeatureDistance() const {
  const TrackingOptions& tracking = options_.tracking_options();
  float distance = tracking.min_feature_distance();
  if (distance < 1) distance *= Diagonal(geometry_.tracking_size);
  if (tracking.scale_feature_distance()) distance /= std::sqrt(geometry_.downsample_scale);
  return distance;
}

void FeatureExtractor::ContinueLongTracks(const LongTrackData& long_tracks,
                                          OccupancyGrid* occupancy, FrameTrackingData* data) const {
  const TrackingOptions& tracking = options_.tracking_options();
  const bool flow_points_here = tracking.output_flow_direction() == TrackingOptions::FORWARD;
  const TrackLifetime lifetime(tracking.long_tracks_max_frames());
  FixedSeedRandom random;

  for (const TrackedFeature& feature : long_tracks.features) {
    if (feature.track_id < 0) {
      LOG(ERROR) << "Expecting an assigned track id, skipping feature.";
      continue;
    }
    const auto track = long_tracks.track_info.find(feature.track_id);
    if (track == long_tracks.track_info.end() || track->second.start_frame < 0) {
      LOG(ERROR) << "Id is not present, skipping feature.";
      continue;
    }
    const int age = data->frame_num - track->second.start_frame;
    if (age >= lifetime.min_age && random.Unit() <= lifetime.end_probability) continue;

    const Vector2f position =
        (flow_points_here ? feature.position + feature.flow : feature.position) /
        geometry_.downsample_scale;
    if (occupancy->TryTake(position)) {
      data->features.list.push_back(
          {position, feature.corner_response, feature.track_id, feature.neighborhood});
    }
  }
}

void FeatureExtractor::ExtractCorners(int max_features, OccupancyGrid* occupancy,
                                      FrameTrackingData* data) {
  const TrackingOptions& tracking = options_.tracking_options();
  const cvx::Size largest_cell =
      BlockSizeInPixels(tracking.extraction_block_size(), geometry_.tracking_size);
  std::vector<FrameFeature>& features = data->features.list;
  std::vector<cvx::Mat>& pyramid = data->extraction_pyramid;

  // Each level is made from the one above when it is reached; nothing else reads the levels, so
  // those after the budget is spent are never made.
  for (int level = 0; level < pyramid.size() && features.size() < max_features; ++level) {
    if (level > 0) cvx::pyramidDown(pyramid[level - 1], pyramid[level], pyramid[level].size());
    ComputeCornerResponse(pyramid[level], level);
    cvx::Size cell = largest_cell;
    for (int pass = 0; pass < tracking.extraction_block_levels() && features.size() < max_features;
         ++pass, cell = HalfSize(cell)) {
      AddCornersByCell(cell, max_features, occupancy, &features);
    }
  }
  if (features.size() > max_features) features.resize(max_features);
}

void FeatureExtractor::ComputeCornerResponse(const cvx::Mat& image, int level) {
  const auto compute = [&](cvx::Mat& response) {
    if (UsesHarris(options_.tracking_options())) {
      cvx::cornerHarris(image, response, 3, 3, 0.04);
    } else {
      cvx::cornerMinEigenvalue(image, response, 3, 3);
    }
  };
  if (level == 0) {
    MEASURE_TIME("Corner extraction");
    compute(corner_response_);
    return;
  }

  // The responses of a coarser level go to the places of the frame that they stand for.
  cvx::Mat coarse = cvx::Mat::MatRegion(scratch_, cvx::Rect({}, image.size()));
  compute(coarse);
  corner_response_.setTo(0);
  const int stride = 1 << std::min(level, 30);
  for (int y = 0; y < coarse.rows; ++y) {
    const float* const source = coarse.ptr<float>(y);
    float* const target = corner_response_.ptr<float>(y * stride);
    for (int x = 0; x < coarse.cols; ++x) target[x * stride] = source[x];
  }
}

void FeatureExtractor::AddCornersByCell(cvx::Size cell_size, size_t max_features,
                                        OccupancyGrid* occupancy,
                                        std::vector<FrameFeature>* features) {
  const TrackingOptions& tracking = options_.tracking_options();
  const cvx::Size frame = geometry_.tracking_size;
  const cvx::Size grid = BlocksToCover(frame, cell_size);
  std::vector<std::vector<Corner>> corners(grid.area());

  const bool harris = UsesHarris(tracking);
  const float quality_level = harris ? tracking.harris_settings().relative_threshold()
                                     : tracking.min_eig_val_settings().relative_threshold();
  const float lowest_level = harris ? -100 : tracking.min_eig_val_settings().absolute_threshold();
  ParallelFor2D(0, grid.height, 0, grid.width, 1,
                GridFeatureLocator{corner_response_, scratch_, cell_size, grid.width, quality_level,
                                   lowest_level, &corners});

  // The cells take turns, so that weakly textured parts of the frame get their share.
  const cvx::Rect allowed(2, 2, frame.width - 3, frame.height - 3);
  const float response_scale = options_.corner_response_scale();
  bool another_turn = true;
  for (size_t turn = 0; another_turn && features->size() < max_features; ++turn) {
    another_turn = false;
    for (const std::vector<Corner>& cell : corners) {
      if (turn >= cell.size()) continue;
      another_turn |= cell.size() - (turn + 1) >= 2;
      const auto [response, pixel] = cell[turn];
      const Vector2f position{float(pixel.x), float(pixel.y)};
      if (allowed.contains({pixel.x, pixel.y}) && occupancy->TryTake(position)) {
        features->push_back({position, std::min(response * response_scale, 1.0f)});
      }
    }
  }
}

}  // namespace video::stabilization
