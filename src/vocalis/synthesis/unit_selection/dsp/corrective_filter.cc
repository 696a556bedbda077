#include "vocalis/synthesis/unit_selection/dsp/corrective_filter.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/ar_noise.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr int kSmoothingBins = 7;

// A weight through (bin, value) points, constant beyond the first and the last.
float PiecewiseLinear(const std::vector<std::pair<float, float>>& points, float bin) {
  if (bin <= points.front().first) return points.front().second;
  for (size_t i = 1; i < points.size(); ++i) {
    if (bin <= points[i].first) {
      const auto [x0, y0] = points[i - 1];
      const auto [x1, y1] = points[i];
      return x1 > x0 ? y0 + (bin - x0) * (y1 - y0) / (x1 - x0) : y1;
    }
  }
  return points.back().second;
}

}  // namespace

bool ComputeLogSpectralDifference(const std::vector<float>& reference,
                                  const std::vector<float>& current, float sample_rate, bool nasal,
                                  std::vector<float>* difference) {
  if (reference.size() != current.size()) {
    FENRA_LOG_WARNING("reference & current log-spectral envelopes must have equal size (%d != %d)",
                      static_cast<int>(reference.size()), static_cast<int>(current.size()));
    return false;
  }
  const int size = static_cast<int>(reference.size());
  // Empty envelopes have no last bin to repeat into the extra value.
  if (size == 0) return false;
  const float x = size / (sample_rate / 2);  // Bins per Hz.
  const std::vector<std::pair<float, float>> band = {
      {0, 0}, {100 * x, 1}, {2000 * x, 1}, {7000 * x, 1}, {7500 * x, 0}};
  const std::vector<std::pair<float, float>> high =
      nasal ? std::vector<std::pair<float, float>>{{0, 0}, {1500 * x, 0}, {2500 * x, 1}}
            : std::vector<std::pair<float, float>>{{0, 0}, {3800 * x, 0}, {4500 * x, 1}};
  difference->resize(size + 1);
  for (int i = 0; i < size; ++i) {
    const float b = PiecewiseLinear(band, static_cast<float>(i));
    const float h = PiecewiseLinear(high, static_cast<float>(i));
    const float change = reference[i] - current[i];
    (*difference)[i] = h * ((1 - b) * change + b * std::min(change, 0.0f));
  }
  (*difference)[size] = (*difference)[size - 1];
  return true;
}

void ExponentiateSpectrum(std::vector<float>* values) {
  for (float& value : *values) value = std::exp(value);
}

void InverseRealFft(const std::vector<float>& half_spectrum, int size, std::vector<float>* out,
                    int count) {
  if (count < 0 || count > size) count = size;
  const int half = size / 2;
  const double last = half_spectrum[1];
  out->resize(count);
  for (int n = 0; n < count; ++n) {
    double sum = double{half_spectrum[0]} + (n % 2 == 0 ? last : -last);
    for (int k = 1; k < half; ++k) {
      const double angle = 2 * kPi * static_cast<double>(k) * n / size;
      const double real = half_spectrum[2 * k];
      const double imaginary = half_spectrum[2 * k + 1];
      // A real bin, the usual case, needs no sine: its term is the same either way.
      double term = real * std::cos(angle);
      if (imaginary != 0) term -= imaginary * std::sin(angle);
      sum += 2 * term;
    }
    (*out)[n] = static_cast<float>(sum / size);
  }
}

bool RunningSumFilter(const std::vector<float>& in, int size, std::vector<float>* out) {
  const int length = static_cast<int>(in.size());
  // A size of 0 or below has no window to average over, and would read outside the input.
  if (size <= 0 || size >= length) {
    FENRA_LOG_ERROR("RunningSumFilter: Incorrect filter size %d", size);
    return false;
  }
  // The sum reads the input as it was, whether or not the output is the same vector.
  const std::vector<float> source = in;
  out->assign(source.begin(), source.end());
  const int half = size / 2;
  float sum = 0;
  for (int i = 0; i < size; ++i) sum += source[i];
  const float scale = 1.0f / size;
  for (int j = half; j < length - half; ++j) {
    (*out)[j] = scale * sum;
    // The entering value is added and the leaving one subtracted, each rounded to a float.
    if (j + half + 1 < length) {
      sum += source[j + half + 1];
      sum -= source[j - half];
    }
  }
  return true;
}

float LpcFromPowerSpectrum(const std::vector<float>& spectrum, int order,
                           std::vector<float>* predictor, std::vector<float>* reflections) {
  predictor->assign(order + 1, 0.0f);
  reflections->assign(order, 0.0f);
  const int half = static_cast<int>(spectrum.size()) - 1;
  // Only the two transform sizes in use, 1024 and 2048 points, are taken.
  if (half != 512 && half != 1024) {
    FENRA_LOG_ERROR("Incorrect spectrum size: %d", static_cast<int>(spectrum.size()));
    return 0;
  }
  const int n = 2 * half;
  // The power spectrum as the transform's half spectrum: real bins, the last one's power riding
  // in the imaginary part of bin 0.
  std::vector<float> bins(n, 0.0f);
  for (int k = 0; k < half; ++k) bins[2 * k] = spectrum[k] * spectrum[k];
  bins[1] = spectrum[half] * spectrum[half];
  std::vector<float> correlation;
  InverseRealFft(bins, n, &correlation, std::min(order + 1, n));
  // The inverse transform of a sampled power spectrum is its circular autocorrelation, which
  // repeats every n lags: an order of n or more takes the lags around again, not past the end.
  for (int lag = n; lag <= order; ++lag) correlation.push_back(correlation[lag - n]);
  LevinsonDurbin(order, correlation.data(), predictor->data(), reflections->data());
  float residual = 0;
  for (int j = 0; j <= order; ++j) residual += (*predictor)[j] * correlation[j];
  // Rounding can leave the residual a little below 0; its root is then taken as 0, not NaN,
  // which would silence every sample the filter touches.
  return std::sqrt(std::max(residual, 0.0f));
}

bool LevinsonDurbin(int order, const float* r, float* a, float* k) {
  a[0] = 1;
  // Only a zero or negative energy stops here. A NaN one, from an envelope with a value that is
  // not finite, runs through and gives NaN coefficients, which the stability test refuses: taken
  // as zero energy, it would pass as the identity lattice with a NaN gain.
  if (r[0] <= 0) {
    FENRA_LOG_WARNING("LevinsonDurbin: zero energy");
    std::fill(a + 1, a + order + 1, 0.0f);
    std::fill(k, k + order, 0.0f);
    return false;
  }
  std::vector<float> previous(order + 1);
  double error = r[0];
  for (int m = 1; m <= order; ++m) {
    double acc = r[m];
    for (int j = 1; j < m; ++j) acc += a[j] * r[m - j];
    const auto reflection = static_cast<float>(-acc / error);
    k[m - 1] = reflection;
    std::copy(a, a + m, previous.begin());
    for (int j = 1; j < m; ++j) a[j] = previous[j] + reflection * previous[m - j];
    a[m] = reflection;
    error += reflection * acc;
  }
  return true;
}

bool IsStableLattice(const std::vector<float>& reflections) {
  return std::all_of(reflections.begin(), reflections.end(),
                     [](float k) { return k > -1 && k < 1; });
}

bool ComputeCorrectiveFilter(const std::vector<float>& reference, const std::vector<float>& current,
                             float sample_rate, int order, bool nasal,
                             std::vector<float>* reflections, float* gain) {
  std::vector<float> ratio;
  if (!ComputeLogSpectralDifference(reference, current, sample_rate, nasal, &ratio)) return false;
  ExponentiateSpectrum(&ratio);
  if (!RunningSumFilter(ratio, kSmoothingBins, &ratio)) return false;
  const int size = static_cast<int>(reference.size());
  if (size != 512 && size != 1024) {
    FENRA_LOG_WARNING("ComputeCorrectiveFilter: FFT size %d is not supported", 2 * size);
    return false;
  }
  std::vector<float> predictor;
  *gain = LpcFromPowerSpectrum(ratio, order, &predictor, reflections);
  if (!IsStableLattice(*reflections)) {
    FENRA_LOG_WARNING("ComputeCorrectiveFilter: estimated filter is unstable");
    return false;
  }
  return true;
}

bool InterpolatedLatticeFilter(const std::vector<float>& in, int start, int end, float g0, float g1,
                               const std::vector<float>& k0, const std::vector<float>& k1,
                               std::vector<float>* state, std::vector<float>* out) {
  if (k0.size() != k1.size()) {
    FENRA_LOG_ERROR("Reflection coefficients have different sizes (%d != %d)",
                    static_cast<int>(k0.size()), static_cast<int>(k1.size()));
    return false;
  }
  // Beyond the stretch and the output's length, a negative start and an end past the input's last
  // sample are refused too: either would read outside the input.
  if (end < start || start < 0 || end >= static_cast<int>(out->size()) ||
      end >= static_cast<int>(in.size())) {
    FENRA_LOG_ERROR("incorrect start/end sample indices (%d, %d, respectively)", start, end);
    return false;
  }
  state->resize(k0.size(), 0.0f);
  const int count = end - start + 1;
  // The input gain glides as the coefficients do; the lattice itself is the shared one.
  std::vector<float> scaled(count);
  const float step = count > 1 ? (g1 - g0) / (count - 1) : 0.0f;
  float g = g0;
  for (int t = 0; t < count; ++t, g += step) scaled[t] = g * in[start + t];
  // A lattice of no stage only scales: there is no highest coefficient to start from.
  if (k0.empty()) {
    std::copy(scaled.begin(), scaled.end(), out->begin() + start);
    return true;
  }
  return AutoRegressiveVariableLatticeFilter(scaled.data(), count, k0.data(), k1.data(), state,
                                             out->data() + start);
}

}  // namespace speech::fenra
