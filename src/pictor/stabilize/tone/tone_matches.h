// Corresponding intensities of two frames, and the gain and bias that explain them.
//
// C is the number of channels of the 8-bit frames: 3 for tone stabilisation, 1 for the gain
// correction of the tracker.
#pragma once

#include <deque>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/region_flow.pb.h"
#include "pictor/stabilize/schemas/tone_estimation.pb.h"

namespace video::stabilization {

// The pixels of a frame that are under- or over-exposed.
struct ClipMask {
  cvx::Mat mask;  // 1 where clipped.

  // The usable levels of each channel.
  std::vector<float> min_exposure;
  std::vector<float> max_exposure;
};

// One queue per channel, with one entry per pair of patches.
using ColorToneMatches = std::vector<std::deque<PatchToneMatch>>;

template <int C>
void ComputeClipMask(const ClipMaskOptions& options, const cvx::Mat& frame, ClipMask* clip_mask);

// Pairs the percentiles of the patch around each feature with those of the patch around its match.
// Patches that leave the frame or are mostly clipped are skipped.
template <int C>
void ComputeToneMatches(const ToneMatchOptions& options, const RegionFlowFeatureList& feature_list,
                        const cvx::Mat& curr_frame, const cvx::Mat& prev_frame,
                        const ClipMask& curr_clip_mask, const ClipMask& prev_clip_mask,
                        ColorToneMatches* color_tone_matches);

// Fits prev = gain * curr + bias to each channel by reweighted least squares, and leaves in every
// patch how well it agrees. A channel with fewer than three matches keeps the identity.
void EstimateGainBiasModel(int irls_iterations, ColorToneMatches* color_tone_matches,
                           GainBiasModel* gain_bias_model);

// Whether the model lies within the bounds and enough patches of every channel agree with it.
bool IsStableGainBiasModel(const ToneEstimationOptions::GainBiasBounds& bounds,
                           const GainBiasModel& model, const ColorToneMatches& color_tone_matches);

}  // namespace video::stabilization
