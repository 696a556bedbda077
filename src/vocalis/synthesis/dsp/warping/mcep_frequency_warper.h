// Matrices that move the spectral envelope of a mel-cepstrum along the frequency axis. Frequencies
// are in radians, from 0 to pi.
#pragma once

#include <Eigen/Core>
#include <vector>

namespace speech::fenra {

// Once initialised, a warper may be shared by threads. A transform is a square matrix of order + 1
// rows; a call that fails logs why, returns false and leaves it alone.
class McepFrequencyWarper {
 public:
  // Spectra are sampled at the centres of `num_bins` bins. Always true.
  bool Initialize(int order, int num_bins, float alpha);
  bool initialized() const { return initialized_; }

  // Moves each source frequency to its target, and those between them in proportion. The targets
  // must rise strictly between 0 and pi.
  bool ComputeTransformMatrix(const std::vector<float>& source_frequencies,
                              const std::vector<float>& target_frequencies,
                              Eigen::MatrixXf* transform) const;

  // Multiplies every frequency by a factor strictly between 0.25 and 3.
  bool ComputeTransformMatrix(float frequency_warping_factor, Eigen::MatrixXf* transform) const;

 private:
  bool initialized_ = false;
  float alpha_ = 0;
  std::vector<float> bin_centres_;
  Eigen::MatrixXf fit_;  // From the log magnitudes at the bin centres to a mel-cepstrum.
};

}  // namespace speech::fenra
