#include "vocalis/synthesis/dsp/warping/band_ap_frequency_warper.h"

#include <Eigen/LU>
#include <algorithm>

#include "base/numeric.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/dsp/warping/frequency_map.h"

#undef LOG_SOURCE
#define LOG_SOURCE \
  "speech/fenra/engine/dsp/frequency_warping/band_ap_transform_piecewise_linear_frequency_warping"

namespace speech::fenra {

template <typename T>
int BandApFrequencyWarper::BinOf(T hz) const {
  return std::max(0, std::min(base::SaturatingCast<int>(bins_per_hz_ * hz), num_bins_));
}

bool BandApFrequencyWarper::Initialize(int num_bins, int sample_rate) {
  ApBands bands(sample_rate);
  REQUIRE_AS(bands.Initialize(), "bands.Init(false)");
  nyquist_ = sample_rate / 2;
  num_bins_ = num_bins;
  bins_per_hz_ = 2.0f * num_bins / sample_rate;

  const int num_bands = bands.num_bands();
  Eigen::MatrixXf band_of_bin = Eigen::MatrixXf::Zero(num_bins, num_bands);
  for (int i = 0; i < num_bands; ++i) {
    const int begin = BinOf(bands.bands()[i].low_hz);
    const int end = BinOf(bands.bands()[i].high_hz);
    REQUIRE_LT(begin, end);
    band_of_bin.col(i).segment(begin, end - begin).setOnes();
  }
  // The least-squares projection of bins onto bands. Since the bands do not overlap it is each
  // band's mean, but it is formed as a product, whose float rounding the voices were tuned with.
  const Eigen::MatrixXf normal = band_of_bin.transpose() * band_of_bin;
  projection_ = normal.partialPivLu().inverse() * band_of_bin.transpose();
  bands_ = bands.bands();
  return true;
}

bool BandApFrequencyWarper::ComputeTransformMatrix(const std::vector<float>& source_freq,
                                                   const std::vector<float>& target_freq,
                                                   Eigen::MatrixXf* transform) const {
  REQUIRE(source_freq.size() == target_freq.size());
  std::vector<float> sources = WithEndPoints(source_freq, nyquist_ + 1);
  std::vector<float> targets = WithEndPoints(target_freq, nyquist_ + 1);
  REQUIRE_AS(sigmod::FixDuplicateXAxisEntries(&sources, &targets),
             "sigmod::FixDuplicateXAxisEntries( &source_freq_extended, &target_freq_extended)");
  InterpolatorLinear target_of_source;
  REQUIRE_AS(target_of_source.Initialize(sources, targets),
             "interpolator.Initialize( source_freq_extended, target_freq_extended)");

  // The bins that each old band lands on; the last one reaches the top whatever its edge maps to.
  // The layout kept from Initialize is the one that building it again for the rate would give.
  const int num_bands = bands_.size();
  Eigen::MatrixXf moved = Eigen::MatrixXf::Zero(num_bins_, num_bands);
  for (int from = 0; from < num_bands; ++from) {
    const int begin = BinOf(target_of_source.Interpolate(bands_[from].low_hz));
    const int end = from + 1 < num_bands ? BinOf(target_of_source.Interpolate(bands_[from].high_hz))
                                         : num_bins_;
    if (begin < end) moved.col(from).segment(begin, end - begin).setOnes();
  }
  *transform = projection_ * moved;
  return true;
}

bool BandApFrequencyWarper::ComputeTransformMatrix(float warp_factor,
                                                   Eigen::MatrixXf* transform) const {
  const FrequencyMap map = ScalingMap<float>(warp_factor, nyquist_);
  REQUIRE_AS(ComputeTransformMatrix(map.sources, map.targets, transform),
             "ComputeTransformMatrix( original_frequencies, scaled_frequencies, transform)");
  return true;
}

}  // namespace speech::fenra
