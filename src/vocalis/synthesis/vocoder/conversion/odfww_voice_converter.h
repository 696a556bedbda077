// Conversion of an HMM voice towards a target speaker: a frequency warp and spectral weighting of
// the Gaussian statistics of the mel-cepstral and band-aperiodicity streams, and a shift of the
// log-F0 means. One converter serves one voice.
#pragma once

#include <Eigen/Core>
#include <vector>

#include "vocalis/schemas/transforms/voice_conversion_freq_warp_transforms.pb.h"
#include "vocalis/synthesis/dsp/warping/band_ap_frequency_warper.h"
#include "vocalis/synthesis/dsp/warping/mcep_frequency_warper.h"

namespace speech::fenra {

// The power of mel-cepstra summed over 128 frequencies, from a table of cos(j w(f_i)).
class McepPowerNormalization {
 public:
  static constexpr int kFrequencies = 128;

  void Initialize(int mcep_dim, float alpha);
  bool empty() const { return table_.size() == 0; }
  int rows() const { return table_.rows(); }

  // The power of mcep_1 over that of mcep_2, both at least rows() long.
  bool ComputePowerRatio(const Eigen::VectorXd& mcep_1, const Eigen::VectorXd& mcep_2,
                         float* power_ratio) const;

 private:
  bool ComputePowerRatio_40Mcep(const Eigen::VectorXd& mcep_1, const Eigen::VectorXd& mcep_2,
                                float* power_ratio) const;
  float SumOfPowers(const float* log_magnitudes) const;

  Eigen::MatrixXf table_;  // Row j, column i.
};

class OdfwwVoiceConverter {
 public:
  // The voice's all-pass factor, the blocks of each stream and the rate.
  bool Initialise(float mcep_freq_warp, int number_substreams, int sample_rate);

  bool ConvertMcep(const FrequencyWarpAndWeightTransform& odfww, const Eigen::MatrixXd& means,
                   const Eigen::MatrixXd& variances, Eigen::MatrixXd* transformed_means,
                   Eigen::MatrixXd* transformed_variances);
  bool ConvertAperiodicities(const FrequencyWarpAndWeightTransform& odfww,
                             const Eigen::MatrixXd& means, const Eigen::MatrixXd& variances,
                             Eigen::MatrixXd* transformed_means,
                             Eigen::MatrixXd* transformed_variances);
  // Shifts row i of the log-F0 means by target_f0_mean[i] - source_f0_mean[i].
  bool ConvertF0(const ProsodyAdaptation& prosody, Eigen::MatrixXd* source);

 private:
  McepPowerNormalization mcep_power_normalization_;
  McepFrequencyWarper mcep_frequency_warper_;
  BandApFrequencyWarper band_ap_frequency_warper_;
  int number_substreams_ = -1;
  float mcep_freq_warp_ = -1;
  int sample_rate_ = -1;
};

}  // namespace speech::fenra
