#include "vocalis/synthesis/dsp/warping/mcep_frequency_warper.h"

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/dsp/warping/cepstral_basis.h"
#include "vocalis/synthesis/dsp/warping/frequency_map.h"

#undef LOG_SOURCE
#define LOG_SOURCE \
  "speech/fenra/engine/dsp/frequency_warping/mcep_transform_piecewise_linear_frequency_warping"

namespace speech::fenra {

bool McepFrequencyWarper::Initialize(int order, int num_bins, float alpha) {
  alpha_ = alpha;
  const auto step = static_cast<float>(kPi / num_bins);
  bin_centres_.resize(num_bins);
  for (int k = 0; k < num_bins; ++k) bin_centres_[k] = (k + 0.5) * step;
  fit_ = CepstralFit<double>(CepstralBasis(bin_centres_, order + 1, alpha), bin_centres_, alpha);
  initialized_ = true;
  return true;
}

bool McepFrequencyWarper::ComputeTransformMatrix(const std::vector<float>& source_frequencies,
                                                 const std::vector<float>& target_frequencies,
                                                 Eigen::MatrixXf* transform) const {
  if (source_frequencies.size() != target_frequencies.size()) {
    FENRA_LOG_ERROR("source frequencies size (%d) != target frequencies size (%d)",
                    static_cast<int>(source_frequencies.size()),
                    static_cast<int>(target_frequencies.size()));
    return false;
  }
  const std::vector<float> sources = WithEndPoints(source_frequencies, kPi);
  const std::vector<float> targets = WithEndPoints(target_frequencies, kPi);
  InterpolatorLinear source_of_target;
  if (!source_of_target.Initialize(targets, sources)) return false;

  // Sample the old spectrum where each bin takes its value from, and fit a cepstrum to that.
  std::vector<float> sampled = bin_centres_;
  for (float& frequency : sampled) frequency = source_of_target.Interpolate(frequency);
  *transform = fit_ * CepstralBasis(sampled, fit_.rows(), alpha_);
  return true;
}

bool McepFrequencyWarper::ComputeTransformMatrix(float frequency_warping_factor,
                                                 Eigen::MatrixXf* transform) const {
  REQUIRE_GT(frequency_warping_factor, 0.25f);
  REQUIRE_LT(frequency_warping_factor, 3.0f);
  const FrequencyMap map = ScalingMap(frequency_warping_factor, kPi);
  if (ComputeTransformMatrix(map.sources, map.targets, transform)) return true;
  FENRA_LOG_INFO("Cannot construct Transform matrix for freq warp factor = %f",
                 frequency_warping_factor);
  return false;
}

}  // namespace speech::fenra
