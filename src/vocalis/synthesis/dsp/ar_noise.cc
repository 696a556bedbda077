#include "vocalis/synthesis/dsp/ar_noise.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/dsp/rand48.h"

namespace speech::fenra {
namespace {

constexpr double kHalfWindowSeconds = 0.01;

// Uniform in [-1, 1]. The detour through [0, 1] in single precision is part of the sequence.
double DrawCoordinate(Rand48* random) {
  const float unit = 0.5f + random->RandomSymmetric() * 0.5f;
  return 2.0 * unit - 1;
}

// Filters white noise from `half_window_length` samples before the first mark to as many after the
// last. `offsets` are the marks, counted from the first.
bool ShapeNoise(const std::vector<int>& offsets, const double* reflection_coeffs, int order_rc,
                int half_window_length, std::vector<double>* shaped) {
  const int number_frames = offsets.size();
  const int length_signal = offsets.back() + 1;
  std::vector<double> noise(length_signal + 2 * half_window_length);
  GaussianNoise(&noise);
  std::vector<double>& signal_tmp = *shaped;
  signal_tmp.resize(noise.size());
  std::vector<double> rc_state(order_rc);

  // The line breaks are part of the logged texts.
  // clang-format off
  REQUIRE(AutoRegressiveVariableLatticeFilter<double>(
      &noise[0], half_window_length + 1, &reflection_coeffs[0], &reflection_coeffs[0], &rc_state,
      &signal_tmp[0]));
  for (int fr = 0; fr + 1 < number_frames; ++fr) {
    const int toff = offsets[fr] + half_window_length + 1;
    const int dt = offsets[fr + 1] - offsets[fr];
    REQUIRE(AutoRegressiveVariableLatticeFilter<double>(
        &noise[toff], dt, &reflection_coeffs[order_rc * fr],
        &reflection_coeffs[order_rc * (fr + 1)], &rc_state, &signal_tmp[toff]));
  }
  REQUIRE(AutoRegressiveVariableLatticeFilter<double>(
      &noise[length_signal + half_window_length], half_window_length,
      &reflection_coeffs[(number_frames - 1) * order_rc],
      &reflection_coeffs[(number_frames - 1) * order_rc], &rc_state,
      &signal_tmp[length_signal + half_window_length]));
  // clang-format on
  return true;
}

// Scales the noise so that its level around each mark is that mark's gain, ramping in between.
void MatchGains(const std::vector<double>& shaped, const std::vector<int>& offsets,
                const std::vector<double>& gains, int half_window_length, double* output) {
  const int window_length = 2 * half_window_length;
  std::vector<double> window(window_length);
  const double window_sum = HanningWindow(window_length, 0, window_length, window.data());
  const auto factor_at = [&](size_t mark) {
    return gains[mark] /
           WeightedRms(window.data(), window_sum, &shaped[offsets[mark]], window_length);
  };

  const double* const samples = &shaped[half_window_length];
  double from = factor_at(0);
  output[0] = samples[0] * from;
  for (size_t mark = 1; mark < offsets.size(); ++mark) {
    const double to = factor_at(mark);
    const int first = offsets[mark - 1] + 1;
    const int steps = offsets[mark] - first;
    for (int k = 0; k <= steps; ++k) {
      const double t = steps > 0 ? static_cast<double>(k) / steps : 1;
      output[first + k] = samples[first + k] * (t * to + (1 - t) * from);
    }
    from = to;
  }
}

}  // namespace

void GaussianNoise(std::vector<double>* noise) {
  Rand48 random(kNoiseSeed);
  for (double& value : *noise) {
    // The polar method, of which only the first value is used.
    double a, radius_squared;
    do {
      a = DrawCoordinate(&random);
      const double b = DrawCoordinate(&random);
      radius_squared = a * a + b * b;
    } while (radius_squared >= 1);
    value = a * std::sqrt(-2 * std::log(radius_squared) / radius_squared);
  }
}

bool SynthesizeArNoise(int length_signal, const std::vector<int32_t>& marks,
                       const double* reflection_coeffs, const std::vector<double>& gains,
                       int sample_rate, int order_rc, int number_frames,
                       std::vector<double>* output) {
  output->assign(std::max(length_signal, 0), 0.0);
  const int half_window_length = std::lround(sample_rate * kHalfWindowSeconds);
  // Besides the length, the marks and gains must cover the frames and rise, and the window must
  // have samples: otherwise the offsets below would index outside the noise and the gains.
  const int available_frames = std::min(marks.size(), gains.size());
  if (number_frames < 1 || number_frames > available_frames || half_window_length < 1 ||
      !std::is_sorted(marks.begin(), marks.begin() + number_frames) ||
      length_signal != int64_t{marks[number_frames - 1]} - marks[0] + 1) {
    return false;
  }

  std::vector<int> offsets(number_frames);
  for (int i = 0; i < number_frames; ++i) offsets[i] = marks[i] - marks[0];
  std::vector<double> shaped;
  if (!ShapeNoise(offsets, reflection_coeffs, order_rc, half_window_length, &shaped)) return false;
  FirstOrderAllPoleFilter(-kLpcEmphasis, &shaped);
  MatchGains(shaped, offsets, gains, half_window_length, output->data());
  return true;
}

}  // namespace speech::fenra
