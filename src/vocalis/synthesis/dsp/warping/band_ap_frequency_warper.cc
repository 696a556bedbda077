#include "vocalis/synthesis/dsp/warping/band_ap_frequency_warper.h"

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

  std::vector<BinRange> band_bins;
  for (const ApBands::Band& band : bands.bands()) {
    const BinRange bins = {BinOf(band.low_hz), BinOf(band.high_hz)};
    REQUIRE_LT(bins.begin, bins.end);
    band_bins.push_back(bins);
  }
  bands_ = bands.bands();
  band_bins_ = std::move(band_bins);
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

  // Bands do not overlap, so the least-squares projection of bins onto bands is each band's mean,
  // and an element is the share of a band's bins that a moved band covers.
  const int num_bands = bands_.size();
  transform->resize(num_bands, num_bands);
  for (int from = 0; from < num_bands; ++from) {
    const int begin = BinOf(target_of_source.Interpolate(bands_[from].low_hz));
    const int end = from + 1 < num_bands ? BinOf(target_of_source.Interpolate(bands_[from].high_hz))
                                         : num_bins_;
    for (int to = 0; to < num_bands; ++to) {
      const BinRange& bins = band_bins_[to];
      const int covered = std::max(0, std::min(end, bins.end) - std::max(begin, bins.begin));
      (*transform)(to, from) = static_cast<float>(covered) / (bins.end - bins.begin);
    }
  }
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
