#include "vocalis/synthesis/dsp/polyphase_resampler.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "base/numeric.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr double kFilterSeconds = 0.06458260184000002;
constexpr double kWindowWidthHz = 29.043425730151718;
constexpr double kCutoffMarginHz = 96.42126908153071;  // Below the lower Nyquist frequency.

constexpr int kTapFractionBits = 16;
constexpr double kSampleScale = 32767;
constexpr double kHeadroom = 1.25;

}  // namespace

int Gcd(int a, int b) { return a > 0 && b > 0 ? std::gcd(a, b) : -1; }

PolyphaseResampler::PolyphaseResampler(int input_rate, int output_rate, bool use_wide_accumulator)
    : use_wide_accumulator_(use_wide_accumulator) {
  Initialize(input_rate, output_rate);
}

bool PolyphaseResampler::Initialize(double input_rate, double output_rate) {
  // Truncation toward zero that saturates, so that a rate beyond the int range (or NaN) is refused
  // by the checks below rather than left undefined.
  const auto truncate = base::SaturatingCast<int, double>;
  ready_ = false;
  input_rate_ = input_rate;
  cutoff_ = std::min(input_rate, output_rate) * 0.5 - kCutoffMarginHz;

  fir_length_ = truncate(input_rate * kFilterSeconds) | 1;
  REQUIRE_GE(fir_length_, 1);
  REQUIRE_LE(fir_length_, kMaxFilterLength);

  const int divisor = Gcd(truncate(input_rate), truncate(output_rate));
  up_sample_factor_ = truncate(output_rate / divisor);
  REQUIRE_GE(up_sample_factor_, 1);
  REQUIRE_LE(up_sample_factor_, kMaxUpSampleFactor);
  down_sample_factor_ = truncate(input_rate / divisor);
  // A negative output rate leaves the divisor -1 and turns the step through the input backwards,
  // before its first sample.
  REQUIRE_GE(down_sample_factor_, 1);
  ready_ = true;
  return true;
}

int PolyphaseResampler::OutputLength(int input_length) const {
  if (!ready_) return 0;
  // Truncated; a length beyond the int range gives the largest int rather than an undefined one.
  return base::SaturatingCast<int>(static_cast<double>(input_length) * up_sample_factor_ /
                                   down_sample_factor_);
}

// The ideal low-pass, sampled at the phase's fractional delay and windowed.
std::vector<int32_t> PolyphaseResampler::DesignPhase(int phase) const {
  const double delay =
      std::fmod(static_cast<double>(down_sample_factor_) * phase / up_sample_factor_, 1.0);
  std::vector<int32_t> taps(fir_length_);
  for (int i = 0; i < fir_length_; ++i) {
    const double seconds = (fir_length_ / 2 - i + delay) / input_rate_;
    const double angle = 2 * kPi * cutoff_ * seconds;
    const double sinc = std::abs(angle) < 1e-50 ? 1 : std::sin(std::fmod(angle, 2 * kPi)) / angle;
    const double spread = 2 * kWindowWidthHz * seconds;
    const double window = std::exp(-kPi * (spread * spread));
    taps[i] = base::SaturatingCast<int32_t>(cutoff_ * (2 << kTapFractionBits) * window * sinc /
                                            input_rate_);
  }
  return taps;
}

int32_t PolyphaseResampler::Filter(const int32_t* samples, const int32_t* taps, int count) const {
  if (use_wide_accumulator_) {
    // Samples of 16 bits and at most 4096 taps of 18 keep the shifted sum within 32 bits.
    int64_t sum = 0;
    for (int i = 0; i < count; ++i) sum += int64_t{samples[i]} * taps[i];
    return static_cast<int32_t>(sum >> kTapFractionBits);
  }
  int32_t sum = 0;
  for (int i = 0; i < count; ++i) {
    sum = base::WrappingAdd(sum, base::WrappingMul(samples[i], taps[i]));
  }
  return sum >> kTapFractionBits;
}

bool PolyphaseResampler::Resample(const std::vector<double>& input,
                                  std::vector<double>* output) const {
  if (!ready_) return false;
  double peak = 0;
  for (const double sample : input) peak = std::max(peak, std::abs(sample));
  const double scale = peak * kHeadroom;

  // Half a filter of silence on either side spares the inner loop the ends of the input.
  const int half = fir_length_ / 2;
  std::vector<int32_t> padded(input.size() + 2 * half);
  // Truncated toward zero. A silent buffer divides 0 by 0, and the NaN then gives 0.
  for (size_t i = 0; i < input.size(); ++i) {
    padded[half + i] = base::SaturatingCast<int32_t>(input[i] / scale * kSampleScale);
  }

  // Phase by phase, so that only one set of taps exists at a time and stays in the cache.
  const int length = OutputLength(input.size());
  output->assign(length, 0.0);
  for (int phase = 0; phase < std::min(up_sample_factor_, length); ++phase) {
    const std::vector<int32_t> taps = DesignPhase(phase);
    const auto is_used = [](int32_t tap) { return tap != 0; };
    const int first_tap = std::find_if(taps.begin(), taps.end(), is_used) - taps.begin();
    const int end_tap = taps.rend() - std::find_if(taps.rbegin(), taps.rend(), is_used);

    size_t centre = int64_t{phase} * down_sample_factor_ / up_sample_factor_;
    for (size_t i = phase; i < output->size(); i += up_sample_factor_) {
      const int32_t filtered =
          Filter(padded.data() + centre + first_tap, taps.data() + first_tap, end_tap - first_tap);
      (*output)[i] = scale * (1 / kSampleScale) * filtered;
      centre += down_sample_factor_;
    }
  }
  return true;
}

}  // namespace speech::fenra
