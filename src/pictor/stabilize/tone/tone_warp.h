// Applies the tone corrections of a clip to its frames. A correction is evaluated at a few levels
// only, and interpolated between them into a table per channel.
#pragma once

#include <vector>

#include "pictor/stabilize/schemas/tone_estimation.pb.h"
#include "pictor/stabilize/schemas/tone_warp.pb.h"
#include "pictor/stabilize/tone/tone_models.h"

namespace video::stabilization {

class ToneWarp {
 public:
  explicit ToneWarp(const ToneWarpOptions& options);

  // Takes one correction per tone change. A tone change that has no inverse is fatal.
  void Initialize(const std::vector<ToneChange>& tone_changes,
                  const std::vector<GainBiasModel>& update_models);

  // Both images are 8-bit with three channels and of one size; they may be the same.
  void Apply(int frame_index, const cvx::Mat& input, cvx::Mat* output) const;

 private:
  // Only the corrections are kept. The sampled levels are the span ends that Apply walks, and the
  // tone changes are read only to check that each has an inverse, which nothing reads afterwards.
  ToneDomain domain_;
  int lut_step_;
  std::vector<GainBiasModel> update_models_;
};

}  // namespace video::stabilization
