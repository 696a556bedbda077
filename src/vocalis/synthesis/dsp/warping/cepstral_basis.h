// The matrices between a mel-cepstrum and the log spectrum that it describes.
#pragma once

#include <Eigen/Core>
#include <vector>

namespace speech::fenra {

// Takes a mel-cepstrum of `size` coefficients to the log magnitudes at the given linear
// frequencies, in radians: element (i, m) is the cosine of m times warped frequency i.
Eigen::MatrixXf CepstralBasis(const std::vector<float>& frequencies, int size, float alpha);

// The way back for the CepstralBasis of the same arguments: the least-squares fit in which each
// frequency weighs as much as the warping's slope there, so that the fit is even on the mel scale.
// The products are formed in Scalar, float or double; the inversion always in double.
template <typename Scalar>
Eigen::MatrixXf CepstralFit(const Eigen::MatrixXf& basis, const std::vector<float>& frequencies,
                            float alpha);

}  // namespace speech::fenra
