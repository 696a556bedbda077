// The policy JOINT_ALONG_TRACKS. A slowly moving object passes for background between neighbouring
// frames but not over many, so further clips match every frame with one some way back, and a track
// keeps the worst weight that any clip gives it.
#pragma once

#include <vector>

#include "pictor/stabilize/motion/estimation/clip_data.h"

namespace video::stabilization {

// The clip in which every frame of `primary`, which was made from `feature_lists`, is matched with
// the one `frame_offset` frames before it.
ClipData MakeStridedClip(const EstimationContext& context,
                         const std::vector<RegionFlowFeatureList*>& feature_lists,
                         const ClipData& primary, int frame_offset);

// In every frame, gives each track its smallest weight in any clip; then, if asked to, smooths the
// weights along the tracks.
void CombineJointTracks(bool temporal_smoothing, std::vector<ClipData>* clip_datas);

// Smooths the errors, the inverse weights, of one track over time, but not across steps.
Weights SmoothTrackWeights(const Weights& weights);

}  // namespace video::stabilization
