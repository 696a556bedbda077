// Operations on feature tracks (frames of equal width, as the channels of a Track) for modifying
// generated parameters: aligning one track's frames with another's, selecting frames, and
// appending the dynamic features that the parameter generation uses.
#pragma once

#include <vector>

#include "vocalis/synthesis/linguistic/track/track.h"

namespace speech::fenra::hmm {

// The value that marks a frame without an F0 (unvoiced).
inline constexpr float kUnvoicedMarker = -1e10f;

// Aligns the frames of `source` with those of `target` by dynamic time warping, where two frames
// cost 1 less their cosine similarity (of the absolute products), and makes `output` the track of
// the source frames aligned with each target frame: output frame j is source frame map[j]. Both
// tracks must have the target's width. False for a frequency warp (`time_warping` false, which
// is not implemented; `map` is then rows(target) zeros) and for a target with frames but a
// source without any.
bool DynamicTimeWarping(const Track& target, const Track& source, Track* output,
                        std::vector<unsigned>* map, bool time_warping = true);

// Replaces the track by its frames `rows`, in that order; each must be one of its frames. True.
bool SelectRows(const std::vector<unsigned>& rows, Track* track);

// The windows of the static, delta and delta-delta features.
const std::vector<std::vector<float>>& DeltaWindows();

// Makes each frame of D values one of 3D: the values, their deltas and their delta-deltas under
// DeltaWindows(). A window that covers an unvoiced marker in a dimension gives the marker. False,
// with the track unchanged, when a window has no centre (an even length); the fixed windows all
// have one.
bool AppendDynamicFeatures(Track* track);

}  // namespace speech::fenra::hmm
