#include "vocalis/synthesis/dsp/warping/cepstral_basis.h"

#include <Eigen/LU>
#include <cmath>

#include "vocalis/synthesis/dsp/allpass_warping.h"

namespace speech::fenra {

Eigen::MatrixXf CepstralBasis(const std::vector<float>& frequencies, int size, float alpha) {
  Eigen::MatrixXf basis(frequencies.size(), size);
  for (Eigen::Index i = 0; i < basis.rows(); ++i) {
    const float warped = AllpassWarpFrequency(frequencies[i], alpha);
    for (int m = 0; m < size; ++m) basis(i, m) = std::cos(m * warped);
  }
  return basis;
}

template <typename Scalar>
Eigen::MatrixXf CepstralFit(const Eigen::MatrixXf& basis, const std::vector<float>& frequencies,
                            float alpha) {
  using Matrix = Eigen::Matrix<Scalar, Eigen::Dynamic, Eigen::Dynamic>;
  Eigen::Matrix<Scalar, Eigen::Dynamic, 1> weights(basis.rows());
  for (Eigen::Index i = 0; i < weights.size(); ++i) {
    weights[i] = AllpassWarpSlope(frequencies[i], alpha);
  }
  const Matrix samples = basis.cast<Scalar>();
  const Matrix transposed = samples.transpose();
  const Matrix weighted = transposed * weights.asDiagonal();
  const Matrix normal = weighted * samples;
  const Eigen::MatrixXd precise_normal = normal.template cast<double>();
  const Eigen::MatrixXd precise_inverse = precise_normal.partialPivLu().inverse();
  const Matrix inverse = precise_inverse.cast<Scalar>();
  const Matrix unweighted_fit = inverse * transposed;
  return (unweighted_fit * weights.asDiagonal()).template cast<float>();
}

template Eigen::MatrixXf CepstralFit<float>(const Eigen::MatrixXf&, const std::vector<float>&,
                                            float);
template Eigen::MatrixXf CepstralFit<double>(const Eigen::MatrixXf&, const std::vector<float>&,
                                             float);

}  // namespace speech::fenra
