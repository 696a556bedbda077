#include "pictor/stabilize/tone/tone_models.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "pictor/stabilize/motion/support/image_ops.h"
#include "pictor/stabilize/motion/support/statistics.h"

namespace video::stabilization {
namespace {

constexpr int kLevels = 256;

// The inverse table is ten times as dense, and reaches one step beyond max_log_value.
constexpr int kLogSteps = 2560;
constexpr int kStepOfMaxLogValue = 2558;

LogDomainLUT BuildLogDomainLUT() {
  LogDomainLUT lut;
  for (int level = 0; level < kLevels; ++level) {
    lut.log_values.push_back(std::log(double{1 + level * 0.05f}));
  }
  for (int step = 0; step < kLogSteps; ++step) {
    const float log_value = step * (1.0f / kStepOfMaxLogValue) * LogDomainLUT::max_log_value;
    lut.level_values.push_back((std::exp(double{log_value}) - 1) * 20);
  }
  return lut;
}

// What the model makes of every level, for each of the first `channels` channels. A channel's
// result depends on that channel's input byte alone, so mapping the pixels through this table
// gives every pixel exactly what evaluating the model at it would, with the same float steps.
cvx::Mat BuildTable(const GainBiasModel& model, const ToneDomain& domain, int channels) {
  cvx::Mat table(1, kLevels, CV_8UC(channels));
  uint8_t* entry = table.ptr<uint8_t>();
  for (int level = 0; level < kLevels; ++level) {
    const float value = domain.FromLevel(level);
    const auto color = GainBiasModelAdapter::TransformColor(model, {value, value, value});
    for (int k = 0; k < channels; ++k) *entry++ = RoundToByte(domain.ToLevel(color[k]));
  }
  return table;
}

}  // namespace

float LogDomainLUT::ToLog(float level) const { return log_values[RoundToByte(level)]; }

float LogDomainLUT::FromLog(float log_value) const {
  return level_values[ClampedIndex(log_value * inv_max_log_value * kStepOfMaxLogValue, kLogSteps)];
}

const LogDomainLUT& GetLogDomainLUT() {
  static const auto* const lut = new LogDomainLUT(BuildLogDomainLUT());
  return *lut;
}

ToneDomain::ToneDomain(bool log_domain, bool normalize)
    : log_domain_(log_domain),
      scale_(normalize ? 1 / (log_domain ? LogDomainLUT::max_log_value : 255) : 1) {}

float ToneDomain::FromLevel(int level) const {
  return (log_domain_ ? GetLogDomainLUT().ToLog(level) : level) * scale_;
}

float ToneDomain::ToLevel(float value) const {
  const float unscaled = 1 / scale_ * value;
  return log_domain_ ? GetLogDomainLUT().FromLog(unscaled) : unscaled;
}

uint8_t RoundToByte(float level) { return ClampedIndex(level + 0.5f, kLevels); }

GainBiasModelAdapter::Parameters GainBiasModelAdapter::GetParameters(const GainBiasModel& m) {
  return {m.gain_c1(), m.bias_c1(), m.gain_c2(), m.bias_c2(), m.gain_c3(), m.bias_c3()};
}

GainBiasModel GainBiasModelAdapter::FromParameters(const Parameters& parameters) {
  GainBiasModel model;
  model.set_gain_c1(parameters[0]);
  model.set_bias_c1(parameters[1]);
  model.set_gain_c2(parameters[2]);
  model.set_bias_c2(parameters[3]);
  model.set_gain_c3(parameters[4]);
  model.set_bias_c3(parameters[5]);
  return model;
}

float GainBiasModelAdapter::GetParameter(const GainBiasModel& model, int id) {
  LOG_IF(FATAL, id < 0 || id >= NumParameters()) << "Unknown parameter requested.";
  return GetParameters(model)[id];
}

GainBiasModelAdapter::Color GainBiasModelAdapter::TransformColor(const GainBiasModel& m,
                                                                 const Color& color) {
  return {m.gain_c1() * color[0] + m.bias_c1(), m.gain_c2() * color[1] + m.bias_c2(),
          m.gain_c3() * color[2] + m.bias_c3()};
}

GainBiasModel GainBiasModelAdapter::Compose(const GainBiasModel& lhs, const GainBiasModel& rhs) {
  const Color bias = TransformColor(lhs, {rhs.bias_c1(), rhs.bias_c2(), rhs.bias_c3()});
  return FromParameters({lhs.gain_c1() * rhs.gain_c1(), bias[0], lhs.gain_c2() * rhs.gain_c2(),
                         bias[1], lhs.gain_c3() * rhs.gain_c3(), bias[2]});
}

float GainBiasModelAdapter::Determinant(const GainBiasModel& model) {
  return model.gain_c1() * model.gain_c2() * model.gain_c3();
}

GainBiasModel GainBiasModelAdapter::Invert(const GainBiasModel& model, bool* success) {
  *success = std::abs(Determinant(model)) >= 1e-10f;
  if (!*success) {
    LOG(ERROR) << "Model not invertible.";
    return {};
  }
  Parameters parameters = GetParameters(model);
  for (int gain = 0; gain < NumParameters(); gain += 2) {
    parameters[gain] = 1 / parameters[gain];
    parameters[gain + 1] *= -parameters[gain];
  }
  return FromParameters(parameters);
}

void GainBiasModelAdapter::TransformImage(const GainBiasModel& model, bool log_domain,
                                          bool normalize, const cvx::Mat& input, cvx::Mat* output) {
  const int out_channels = CHECK_NOTNULL(output)->channels();
  CHECK_EQ(input.channels(), 3);
  CHECK_LE(out_channels, 3);
  CHECK_EQ(input.rows, output->rows);
  CHECK_EQ(input.cols, output->cols);

  const cvx::Mat table = BuildTable(model, ToneDomain(log_domain, normalize), out_channels);
  const uint8_t* const entries = table.ptr<uint8_t>();
  for (int y = 0; y < input.rows; ++y) {
    const uint8_t* in = input.ptr<uint8_t>(y);
    uint8_t* out = output->ptr<uint8_t>(y);
    for (int x = 0; x < input.cols; ++x, in += 3, out += out_channels) {
      for (int k = 0; k < out_channels; ++k) out[k] = entries[in[k] * out_channels + k];
    }
  }
}

template <int C>
void GainBiasModelAdapter::TransformImage(const GainBiasModel& model, bool log_domain,
                                          bool normalize, const cvx::Mat& input, cvx::Mat* output) {
  static_assert(C == 1, "the table maps one channel");
  CHECK_NOTNULL(output);
  CHECK_EQ(input.channels(), C);
  CHECK_EQ(output->channels(), C);
  cvx::lookUp(input, BuildTable(model, ToneDomain(log_domain, normalize), C), *output);
}

template void GainBiasModelAdapter::TransformImage<1>(const GainBiasModel&, bool, bool,
                                                      const cvx::Mat&, cvx::Mat*);

}  // namespace video::stabilization
