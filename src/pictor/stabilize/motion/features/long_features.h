// Book-keeping of long feature tracks. Lists without long tracks are ignored with an error line.
#pragma once

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "pictor/stabilize/motion/support/vector2.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"

namespace video::stabilization {

// Counts in how many frames each track had a weight other than 0.
class LongFeatureInfo {
 public:
  void AddFeatures(const RegionFlowFeatureList& list);

  // 0 for a track that was never seen.
  int TrackLength(const RegionFlowFeature& feature) const;

  // The length that this fraction of the tracks stay below; 0 without tracks.
  int GlobalTrackLength(float fraction) const;

 private:
  // Only the lengths: where a track began and how many frames were added is read by nothing.
  std::unordered_map<int, int> length_of_track_;
};

// Keeps the features of every live track, in the order of time.
class LongFeatureStream {
 public:
  using Track = std::vector<RegionFlowFeature>;

  // Stored features all point to the previous frame or, with `forward`, to the next one.
  explicit LongFeatureStream(bool forward = false) : forward_(forward) {}

  // With `check_removed`, a track that returns after it was purged, or that does not continue
  // where it ended, is fatal. With `purge_vanished`, tracks that the list lacks are dropped.
  void AddFeatures(const RegionFlowFeatureList& list, bool check_removed, bool purge_vanished);

  // By track id.
  const std::map<int, Track>& tracks() const { return tracks_; }

  // The n + 1 points of a track of n features and, if asked for, a weight per point and a flow per
  // feature.
  void FlattenTrack(const Track& track, std::vector<Vector2f>* result,
                    std::vector<float>* weights = nullptr,
                    std::vector<Vector2f>* flows = nullptr) const;

 private:
  void Append(const RegionFlowFeature& feature, bool check_removed);

  bool forward_;
  std::map<int, Track> tracks_;
  std::unordered_set<int> old_ids_;
};

}  // namespace video::stabilization
