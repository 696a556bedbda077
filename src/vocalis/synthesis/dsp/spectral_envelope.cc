#include "vocalis/synthesis/dsp/spectral_envelope.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/interpolator.h"
#include "vocalis/synthesis/dsp/linear_prediction.h"
#include "vocalis/synthesis/dsp/pi.h"
#include "vocalis/synthesis/dsp/real_fft.h"

namespace speech::fenra {
namespace {

// The envelope is a spline below the first frequency and straight lines above the second.
constexpr float kSplineEndHz = 2000;
constexpr float kLinesStartHz = 2500;

constexpr float kDropAtZeroHz = 1.3815510f;  // 12 dB below the first harmonic.
constexpr double kFewestPeaksShare = 0.8;
constexpr double kMostPeaksShare = 1.2;
constexpr int kNoBin = -1;
constexpr size_t kReservedPeaks = 200;  // Enough for every harmonic of a low voice.

// The points that the envelope passes through.
struct Peaks {
  Peaks() {
    bins.reserve(kReservedPeaks);
    values.reserve(kReservedPeaks);
  }

  void Add(int bin, float value) {
    bins.push_back(bin);
    values.push_back(value);
  }

  std::vector<float> bins;
  std::vector<float> values;
};

int NearestBin(float hz, float bin_width) {
  return base::SaturatingCast<int>(std::round(hz / bin_width));
}

std::vector<float> HannWindow(int length) {
  const auto step = static_cast<float>(2 * kPi / (length + 1));
  std::vector<float> window(length);
  for (int k = 0; k < length; ++k) window[k] = (1 - std::cos((k + 1) * step)) * 0.5f;
  return window;
}

float MeanPower(const std::vector<float>& frame, const std::vector<float>& window) {
  float power = 0;
  float weight = 0;
  for (size_t k = 0; k < frame.size(); ++k) {
    power += frame[k] * frame[k] * window[k];
    weight += window[k];
  }
  return power / weight;
}

// Flattens the spectrum with the best first-order predictor, and returns its coefficient.
float PreEmphasize(std::vector<float>& frame) {
  float energy = 0;
  float correlation = 0;
  for (size_t k = 1; k < frame.size(); ++k) {
    energy += frame[k] * frame[k];
    correlation += frame[k] * frame[k - 1];
  }
  const float alpha = correlation / energy;
  for (size_t k = frame.size() - 1; k > 0; --k) frame[k] -= alpha * frame[k - 1];
  return alpha;
}

// The pre-emphasis only keeps strong low harmonics from leaking over weak high ones; it is removed
// again from the result.
bool LogSpectrum(std::vector<float> frame, const std::vector<float>& window,
                 std::vector<float>* log_amplitudes) {
  const int length = frame.size();
  const float alpha = PreEmphasize(frame);
  for (int k = 0; k < length; ++k) frame[k] *= window[k];
  frame.resize(NextPowerOfTwo(2 * length));

  std::vector<std::complex<float>> spectrum;
  if (!RealFft(frame, &spectrum)) {
    FENRA_LOG_DEBUG("fft size %d is not supported", static_cast<int>(frame.size()));
    return false;
  }
  spectrum[0].imag(0);
  const float log_length = std::log(static_cast<float>(length));
  for (const std::complex<float> bin : spectrum) {
    const float power = bin.real() * bin.real() + bin.imag() * bin.imag();
    log_amplitudes->push_back(0.5f * std::log(power) - log_length);
  }
  ApplyEmphasisToLogSpectrum(alpha, false, log_amplitudes);
  return true;
}

// The highest local maximum of the bins `low` to `high`, else the highest bin of their middle half.
int FindPeak(const std::vector<float>& spectrum, int low, int high) {
  float best = -std::numeric_limits<float>::infinity();
  int best_bin = kNoBin;
  const auto consider = [&](int bin) {
    if (!(spectrum[bin] > best)) return;
    best = spectrum[bin];
    best_bin = bin;
  };
  for (int bin = std::max(low, 1); bin <= high; ++bin) {
    if (spectrum[bin - 1] < spectrum[bin] && spectrum[bin] > spectrum[bin + 1]) consider(bin);
  }
  if (best_bin == kNoBin) {
    const int margin = (high - low + 1) / 4;
    for (int bin = low + margin; bin <= high - margin; ++bin) consider(bin);
  }
  return best_bin;
}

// Seeks each harmonic one f0 above the peak of the last, so that the search follows a pitch that is
// a little off. Adds a point at either end of the spectrum. False when the search cannot advance: a
// band without a peak, or a peak at or below the last one, would have it seek the same harmonic
// again and again, and points that do not rise cannot carry a spline.
bool FindQuasiHarmonics(const std::vector<float>& spectrum, float f0, float bin_width,
                        float nyquist, Peaks* peaks) {
  const int num_bins = spectrum.size();
  peaks->Add(0, 0);
  for (float hz = NearestBin(f0, bin_width) * bin_width; hz < nyquist;) {
    const int low = NearestBin(hz - f0 * 0.5f, bin_width);
    const int high = NearestBin(hz + f0 * 0.5f, bin_width);
    if (low >= num_bins - 1) break;
    const int bin = FindPeak(spectrum, std::max(low, 0), std::min(high, num_bins - 2));
    if (bin <= peaks->bins.back()) return false;
    peaks->Add(bin, spectrum[bin]);
    hz = f0 + bin * bin_width;
  }
  peaks->Add(num_bins, peaks->values.back());
  peaks->values[0] = peaks->values[1] - kDropAtZeroHz;
  return true;
}

bool IsPlausibleCount(int found, float expected) {
  const int whole = base::SaturatingCast<int>(expected);
  if (found < kFewestPeaksShare * expected) {
    FENRA_LOG_DEBUG("found too few quasi-harmonics (expected %d, found %d)\n", whole, found);
    return false;
  }
  if (found > kMostPeaksShare * expected) {
    FENRA_LOG_DEBUG("found too many quasi-harmonics (expected %d, found %d)\n", whole, found);
    return false;
  }
  return true;
}

bool DrawEnvelope(const Peaks& peaks, int num_bins, float bin_width, std::vector<float>* envelope) {
  const int spline_end = NearestBin(kSplineEndHz, bin_width);
  const int lines_start = NearestBin(kLinesStartHz, bin_width);
  InterpolatorSplines spline;
  InterpolatorLinear lines;
  if (lines_start > num_bins || !spline.Initialize(peaks.bins, peaks.values) ||
      !lines.Initialize(peaks.bins, peaks.values)) {
    return false;
  }
  envelope->resize(num_bins);
  for (int bin = 0; bin < spline_end; ++bin) (*envelope)[bin] = spline.Interpolate(bin);
  for (int bin = spline_end; bin < lines_start; ++bin) {
    const float t = static_cast<float>(bin - spline_end) / (lines_start - spline_end);
    (*envelope)[bin] = lines.Interpolate(bin) * t + spline.Interpolate(bin) * (1 - t);
  }
  for (int bin = lines_start; bin < num_bins; ++bin) (*envelope)[bin] = lines.Interpolate(bin);
  return true;
}

}  // namespace

bool EstimateSpectralEnvelope(const std::vector<float>& signal, int first_sample, int last_sample,
                              float period, float sample_rate, float* mean_power,
                              std::vector<float>* envelope) {
  const int64_t length = int64_t{last_sample} - first_sample + 1;
  if (length == 0) {
    FENRA_LOG_DEBUG("Bad frame size (= %d)\n", 0);
    return false;
  }
  // A frame that starts before the signal would be read from outside it.
  if (length < 0 || first_sample < 0 || static_cast<size_t>(last_sample) >= signal.size()) {
    FENRA_LOG_DEBUG("speech frame exceeds wave size (first sample = %d, last_sample = %d)",
                    first_sample, last_sample);
    return false;
  }
  std::vector<float> frame(signal.begin() + first_sample, signal.begin() + last_sample + 1);
  const std::vector<float> window = HannWindow(length);
  *mean_power = MeanPower(frame, window);

  std::vector<float> spectrum;
  if (!LogSpectrum(std::move(frame), window, &spectrum)) return false;

  // Without a finite, positive fundamental there is no harmonic to seek, and the spline could not
  // be drawn through the two end points alone.
  const float f0 = sample_rate / period;
  if (!(sample_rate > 0 && f0 > 0 && std::isfinite(f0))) return false;
  const int num_bins = spectrum.size();
  const float bin_width = sample_rate / (2 * num_bins);
  const float nyquist = sample_rate * 0.5f;
  Peaks peaks;
  return FindQuasiHarmonics(spectrum, f0, bin_width, nyquist, &peaks) &&
         IsPlausibleCount(peaks.bins.size() - 2, nyquist / f0) &&
         DrawEnvelope(peaks, num_bins, bin_width, envelope);
}

}  // namespace speech::fenra
