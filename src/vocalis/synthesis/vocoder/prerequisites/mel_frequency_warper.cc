#include "vocalis/synthesis/vocoder/prerequisites/mel_frequency_warper.h"

#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr float kPiF = static_cast<float>(kPi);
constexpr float kMinAcceptableSampleRate = 1000;

// Above this rate the all-pass warping no longer follows the mel scale closely.
constexpr float kHighestApproximatedRate = 22050;

// The tables reach down to 25 Hz: periods of up to 40 ms.
constexpr float kLongestPeriodSeconds = 0.04f;

}  // namespace

std::pair<float, float> MelScale(float hz) {
  const float log = std::log(1 + hz / 700);
  return {1127 * log, log};
}

template <int kType>
bool FrequencyScaleConverter<kType>::Initialize(float sample_rate) {
  sample_rate_ = sample_rate;
  REQUIRE_COMPARISON(sample_rate_, "sample_rate_", >=, kMinAcceptableSampleRate,
                     "kMinAcceptableSampleRate");
  REQUIRE(allpass_approximation_.Initialize(sample_rate_));
  const float nyquist = sample_rate_ / 2;
  ratio_ = max_frequency_ / nyquist;
  inverse_ratio_ = nyquist / max_frequency_;
  if (kType == kMelScale) {
    scale_ = max_frequency_ / MelScale(nyquist).first;
  } else {
    scale_ = max_frequency_ / AllpassWarpFrequency(max_frequency_, alpha());
  }
  inverse_scale_ = 1 / scale_;
  return true;
}

template <int kType>
float FrequencyScaleConverter<kType>::Warp(float radians) const {
  if (kType == kMelScale) return MelScale(radians * inverse_ratio_).first * scale_;
  return AllpassWarpFrequency(radians, alpha());
}

template class FrequencyScaleConverter<kMelScale>;
template class FrequencyScaleConverter<kMelScaleAllpassApprox>;

// The converter was initialised for this rate just before, so it is not initialised again here:
// doing so could not fail where the first initialisation succeeded, and changes nothing.
template <bool kExact, typename Converter>
bool MelFrequencyWarper::BuildTables(const Converter& converter) {
  // One row more than the 40 ms: an F0 of exactly 25 Hz has a period of 0.04 fs samples, whose
  // row would otherwise be read past the end of the tables.
  const int count = static_cast<int>(std::ceil(kLongestPeriodSeconds * sample_rate_)) + 1;
  tables_.assign(count, {});
  for (int period = 1; period < count; ++period) {
    const int harmonics = static_cast<int>((sample_rate_ / 2) / (sample_rate_ / period));
    std::vector<float>& row = tables_[period];
    row.resize(harmonics);
    for (int j = 1; j <= harmonics; ++j) row[j - 1] = converter.Warp(j * 2 * kPiF / period);
  }
  return true;
}

bool MelFrequencyWarper::Initialize(float sample_rate) {
  sample_rate_ = sample_rate;
  REQUIRE(mel_scale_converter_.Initialize(sample_rate));
  REQUIRE(mel_scale_approx_converter_.Initialize(sample_rate));
  if (sample_rate_ > kHighestApproximatedRate) {
    REQUIRE_AS(BuildTables<true>(mel_scale_converter_), "Initialize<true>(&mel_scale_converter_)");
  } else {
    REQUIRE_AS(BuildTables<false>(mel_scale_approx_converter_),
               "Initialize<false>(&mel_scale_approx_converter_)");
  }
  return true;
}

float MelFrequencyWarper::Warp(float radians) const {
  if (sample_rate_ > kHighestApproximatedRate) return mel_scale_converter_.Warp(radians);
  return mel_scale_approx_converter_.Warp(radians);
}

}  // namespace speech::fenra
