// Conversion between a mel-cepstrum and a log-magnitude spectrum whose evenly spaced frequencies
// run from 0 to the Nyquist frequency, both included.
#pragma once

#include <Eigen/Core>

namespace speech::fenra {

class McepConverter {
 public:
  // Builds both matrices for the all-pass constant `alpha`. False, after an ERROR line, for fewer
  // than two frequencies or a negative count of coefficients. The fit is only meaningful with at
  // least as many frequencies as coefficients.
  bool Initialize(int freq_size, int mcep_size, float alpha);

  // Log magnitudes from a mel-cepstrum: `freq_size` rows of `mcep_size`.
  const Eigen::MatrixXf& cc_lm() const { return cc_lm_; }

  // The best-fitting mel-cepstrum from log magnitudes: `mcep_size` rows of `freq_size`.
  const Eigen::MatrixXf& cc_ml() const { return cc_ml_; }

 private:
  Eigen::MatrixXf cc_ml_;
  Eigen::MatrixXf cc_lm_;
};

}  // namespace speech::fenra
