#include "vocalis/synthesis/dsp/dynamic_range_compression.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr float kCurveInputs[] = {-65534, -29490, -16384, 16384, 29490, 65534};
constexpr float kCurveOutputs[] = {-32767, -26214, -16384, 16384, 26214, 32767};

constexpr float kOutputGains[] = {1, 2, 3, 4, 5};
constexpr float kThresholdsDb[] = {-8, -8, -8.5, -9, -10};

constexpr float kLogFullScale = 10.397177f;
constexpr float kNepersPerDb = 0.115129255f;
constexpr float kSlope = -6.0f / 7;
// In double: the time constant in samples is formed in double and only its exponential is taken in
// float.
constexpr double kAttackSeconds = 0.001;
constexpr double kReleaseSeconds = 0.015;
constexpr float kMinMagnitude = 0.032767f;

float Clip(float sample) { return std::clamp(sample, -kFullScale, kFullScale); }

// The natural logarithm to within 0.007, from the exponent and a parabola over the mantissa.
float FastLog(float value) {
  const auto bits = base::BitCast<uint32_t>(value);
  const int exponent = static_cast<int>((bits >> 23) & 0xff) - 128;
  const auto mantissa = base::BitCast<float>((bits & 0x7fffff) | 127u << 23);
  return (exponent - 0.6666667f + (2 - 0.33333334f * mantissa) * mantissa) * 0.6931472f;
}

// e^d for small d, by the series to the fifth order.
float SeriesExp(float d) {
  const float square = d * d;
  const float cube = square * d;
  return 1 + d + cube * 0.16666667f + (0.5f + square * 0.041666668f + cube * 0.008333334f) * square;
}

}  // namespace

bool AdaptiveCompressor::Initialize(float output_gain, float sample_rate) {
  InterpolatorLinear threshold_table;
  threshold_table.Initialize(kOutputGains, kThresholdsDb, std::size(kOutputGains));
  threshold_db_ = threshold_table.Interpolate(output_gain);
  threshold_ = kLogFullScale + threshold_db_ * kNepersPerDb;
  attack_ = std::exp(static_cast<float>(-1 / (sample_rate * kAttackSeconds)));
  release_ = std::exp(static_cast<float>(-1 / (sample_rate * kReleaseSeconds)));
  level_ = 0;
  gain_ = 1;
  return true;
}

float AdaptiveCompressor::Process(float sample) {
  UpdateGain(std::abs(sample));
  return Clip(sample * gain_);
}

void AdaptiveCompressor::UpdateGain(float magnitude) {
  const float excess = std::max(FastLog(std::max(magnitude, kMinMagnitude)) - threshold_, 0.0f);
  const float target = excess * kSlope;
  const float smoothing = target <= level_ ? attack_ : release_;
  const float level = smoothing * level_ + (1 - smoothing) * target;
  gain_ *= SeriesExp(level - level_);
  level_ = level;
}

DynamicRangeCompressor::DynamicRangeCompressor() {
  linear_curve_.Initialize(kCurveInputs, kCurveOutputs, std::size(kCurveInputs));
}

bool DynamicRangeCompressor::Initialize(int type, float output_gain, float sample_rate) {
  if (type < kNoCompression || type > kAdaptive) return false;
  type_ = static_cast<Type>(type);
  return type_ != kAdaptive || adaptive_.Initialize(output_gain, sample_rate);
}

bool DynamicRangeCompressor::Initialize(std::string_view name, float output_gain,
                                        float sample_rate) {
  // Voices spell the first one with three letters.
  if (name == "non") return Initialize(kNoCompression, output_gain, sample_rate);
  if (name == "linear") return Initialize(kLinear, output_gain, sample_rate);
  if (name == "adaptive") return Initialize(kAdaptive, output_gain, sample_rate);
  type_ = kNoCompression;
  FENRA_LOG_ERROR(
      "dynamic range compression algorithm `%s` is not supported. no compression is used, just "
      "clipping",
      std::string(name).c_str());
  return false;
}

float DynamicRangeCompressor::Process(float sample) {
  if (type_ == kLinear) return linear_curve_.Interpolate(sample);
  if (type_ == kAdaptive) return adaptive_.Process(sample);
  return Clip(sample);
}

}  // namespace speech::fenra
