// The gain and bias tone model: its algebra, and its application to 8-bit images in the linear or
// the log domain.
#pragma once

#include <array>
#include <vector>

#include "pictor/stabilize/motion/support/mat.h"
#include "pictor/stabilize/schemas/tone_models.pb.h"

namespace video::stabilization {

// Takes 8-bit levels to ln(1 + 0.05 level) and back.
struct LogDomainLUT {
  float ToLog(float level) const;
  float FromLog(float log_value) const;

  std::vector<float> log_values;
  std::vector<float> level_values;

  // A little above the value of level 255, so that normalised values stay below 1.
  static constexpr float max_log_value = 2.6236598f;
  static constexpr float inv_max_log_value = 0.38114697f;
};

// Built on the first call and only read from then on.
const LogDomainLUT& GetLogDomainLUT();

// The units that a model acts in: levels or their logarithms, as they are or scaled to 0 .. 1.
class ToneDomain {
 public:
  ToneDomain(bool log_domain, bool normalize);

  float FromLevel(int level) const;
  float ToLevel(float value) const;

 private:
  bool log_domain_;
  float scale_;
};

// The nearest 8-bit value.
uint8_t RoundToByte(float level);

class GainBiasModelAdapter {
 public:
  using Color = std::array<float, 3>;

  // Gain and bias of the first channel, then of the second and of the third.
  using Parameters = std::array<float, 6>;

  static constexpr int NumParameters() { return 6; }
  static Parameters GetParameters(const GainBiasModel& model);
  static GainBiasModel FromParameters(const Parameters& parameters);

  // An id out of range is fatal.
  static float GetParameter(const GainBiasModel& model, int id);

  static Color TransformColor(const GainBiasModel& model, const Color& color);

  // Applies rhs first.
  static GainBiasModel Compose(const GainBiasModel& lhs, const GainBiasModel& rhs);

  // The product of the gains.
  static float Determinant(const GainBiasModel& model);

  // A model without an inverse gives the identity and an error line.
  static GainBiasModel Invert(const GainBiasModel& model, bool* success);

  // Maps a three-channel image into one of the same size that takes the first one to three channels
  // of the result.
  static void TransformImage(const GainBiasModel& model, bool log_domain, bool normalize,
                             const cvx::Mat& input, cvx::Mat* output);

  // The form for images of C channels in and out, which exists for C = 1: maps a one-channel
  // image by the model's first channel.
  template <int C>
  static void TransformImage(const GainBiasModel& model, bool log_domain, bool normalize,
                             const cvx::Mat& input, cvx::Mat* output);
};

}  // namespace video::stabilization
