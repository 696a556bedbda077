#include "pictor/stabilize/motion/features/long_features.h"

#include <cstdlib>

#include "base/logging.h"
#include "pictor/stabilize/motion/features/region_flow.h"

namespace video::stabilization {

void LongFeatureInfo::AddFeatures(const RegionFlowFeatureList& list) {
  if (!list.long_tracks()) {
    LOG(ERROR) << "Passed feature list was not computed with long tracks. ";
    return;
  }
  for (const RegionFlowFeature& feature : list.feature()) {
    if (feature.irls_weight() != 0) ++length_of_track_[feature.track_id()];
  }
}

int LongFeatureInfo::TrackLength(const RegionFlowFeature& feature) const {
  const auto entry = length_of_track_.find(feature.track_id());
  return entry != length_of_track_.end() ? entry->second : 0;
}

int LongFeatureInfo::GlobalTrackLength(float fraction) const {
  std::vector<int> lengths;
  for (const auto& [id, length] : length_of_track_) lengths.push_back(length);
  return lengths.empty() ? 0 : SelectQuantile(&lengths, fraction);
}

void LongFeatureStream::AddFeatures(const RegionFlowFeatureList& list, bool check_removed,
                                    bool purge_vanished) {
  if (!list.long_tracks()) {
    LOG(ERROR) << "Feature stream should be used only used with long feature tracks. Ensure "
               << "POLICY_LONG_FEATURE was used for RegionFlowComputation.";
    return;
  }
  if (list.match_frame() == 0) return;
  LOG_IF(ERROR, std::abs(list.match_frame()) != 1)
      << "Only matching frames one frame from current one are supported";

  std::unordered_set<int> present_ids;
  for (RegionFlowFeature feature : list.feature()) {
    if (feature.track_id() < 0) {
      LOG(ERROR) << "Feature does not have a valid track id assigned. Ignoring.";
      continue;
    }
    present_ids.insert(feature.track_id());
    if (forward_ != (list.match_frame() > 0)) InvertRegionFlowFeature(&feature);
    Append(feature, check_removed);
  }

  if (!purge_vanished) return;
  for (auto track = tracks_.begin(); track != tracks_.end();) {
    if (present_ids.count(track->first) > 0) {
      ++track;
      continue;
    }
    if (check_removed) old_ids_.insert(track->first);
    track = tracks_.erase(track);
  }
}

void LongFeatureStream::Append(const RegionFlowFeature& feature, bool check_removed) {
  Track& track = tracks_[feature.track_id()];
  if (check_removed) {
    CHECK(old_ids_.find(feature.track_id()) == old_ids_.end())
        << "Feature : " << feature.track_id() << "was already removed.";
    if (!track.empty()) {
      // A track stored forwards continues where the last feature's match lies; comparing its
      // location with the new match instead would fail for every track that goes on.
      const Vector2f gap = forward_ ? FeatureMatchLocation(track.back()) - FeatureLocation(feature)
                                    : FeatureLocation(track.back()) - FeatureMatchLocation(feature);
      CHECK_WITH_TEXT(gap.Norm2() < 1e-4f,
                      "(FeatureLocation(find_pos->second.back()) - "
                      "FeatureMatchLocation(feature)).Norm2() < 1e-4");
    }
  }
  track.push_back(feature);
}

void LongFeatureStream::FlattenTrack(const Track& track, std::vector<Vector2f>* result,
                                     std::vector<float>* weights,
                                     std::vector<Vector2f>* flows) const {
  CHECK_NOTNULL(result)->clear();
  if (weights != nullptr) weights->clear();
  if (flows != nullptr) flows->clear();
  if (track.empty()) return;

  if (!forward_) result->push_back(FeatureMatchLocation(track.front()));
  for (const RegionFlowFeature& feature : track) {
    result->push_back(FeatureLocation(feature));
    if (weights != nullptr) weights->push_back(feature.irls_weight());
    if (flows != nullptr) flows->push_back(FeatureFlow(feature));
  }
  if (forward_) result->push_back(FeatureMatchLocation(track.back()));
  if (weights != nullptr) weights->push_back(track.back().irls_weight());
}

}  // namespace video::stabilization
