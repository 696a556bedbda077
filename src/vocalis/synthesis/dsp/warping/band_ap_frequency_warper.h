// Matrices that move band aperiodicities along the frequency axis. Each new band value is the mean,
// over the band's bins, of the old values that the warp carries there. Frequencies are in Hz.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "vocalis/synthesis/dsp/ap_bands.h"

namespace speech::fenra {

// Once initialised, a warper may be shared by threads. A transform is a square matrix with a row
// per band; a call that fails logs why, returns false and leaves it alone.
class BandApFrequencyWarper {
 public:
  // Divides the spectrum into `num_bins` bins. False when the rate has no band layout, or when
  // some band would get no bin.
  bool Initialize(int num_bins, int sample_rate);

  // Moves each source frequency to its target, and those between them in proportion. The sources
  // must not fall; equal ones count as one, with the mean of their targets.
  bool ComputeTransformMatrix(const std::vector<float>& source_freq,
                              const std::vector<float>& target_freq,
                              Eigen::MatrixXf* transform) const;

  // Multiplies every frequency by `warp_factor`.
  bool ComputeTransformMatrix(float warp_factor, Eigen::MatrixXf* transform) const;

 private:
  template <typename T>
  int BinOf(T hz) const;

  int nyquist_ = 0;
  int num_bins_ = 0;
  float bins_per_hz_ = 0;
  std::vector<ApBands::Band> bands_;
  Eigen::MatrixXf projection_;  // From the bins to the bands: a row per band.
};

}  // namespace speech::fenra
