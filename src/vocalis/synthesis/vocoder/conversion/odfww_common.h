// What the voice conversion and the vocoder's morphing share: reading the frequency lists of a
// frequency warp and weight transform, and applying a per-block transform to Gaussian statistics.
//
// Statistics are column-major double matrices, one column per density; the rows of a stream are
// `number_substreams` blocks of equal size (the static coefficients, then their dynamic
// features), and a transform is a square float matrix over one block.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "vocalis/schemas/transforms/voice_conversion_freq_warp_transforms.pb.h"

namespace speech::fenra {

// The transform's source and target frequencies, scaled from radians to Hz by sample_rate / 2 pi
// when the rate is positive; with `add_end_points`, 0 and pi are added at the ends. With a bias,
// it receives the frequency weighting, which must then not be empty.
template <typename Vector>
bool GetSourceTargetFrequenciesFromProto(const FrequencyWarpAndWeightTransform& transform,
                                         float sample_rate, bool add_end_points,
                                         Vector* source_freq, Vector* target_freq, Vector* bias);

// out = T x data, block by block.
bool ApplyTransformToMeans(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                           int number_substreams, Eigen::MatrixXd* transformed_data);

// The same, and the bias added to the first block of every column.
bool ApplyTransformAndBiasToMeans(const Eigen::MatrixXf& transform, const std::vector<double>& bias,
                                  const Eigen::MatrixXd& data, int number_substreams,
                                  Eigen::MatrixXd* transformed_data);

// The diagonal of T D T' for the diagonal variances D of each block.
bool ApplyTransformToVars(const Eigen::MatrixXf& transform, const Eigen::MatrixXd& data,
                          int number_substreams, Eigen::MatrixXd* transformed_data);

}  // namespace speech::fenra
