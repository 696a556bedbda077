#include "vocalis/synthesis/dsp/linear_prediction.h"

#include <algorithm>
#include <cmath>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

// What stands in for a reflection coefficient of 1 or more, which would make the filter unstable.
constexpr double kMaxReflection = 0.999;

void SetNeutral(int order, double* predictor, double* reflection) {
  predictor[0] = 1;
  std::fill_n(predictor + 1, order, 0.0);
  std::fill_n(reflection, order, 0.0);
}

// Extends a predictor of order `order` - 1 by one reflection coefficient.
void StepUp(int order, double reflection, double* predictor) {
  for (int low = 1, high = order - 1; low <= high; ++low, --high) {
    const double a = predictor[low];
    const double b = predictor[high];
    predictor[low] = a + reflection * b;
    predictor[high] = b + reflection * a;
  }
  predictor[order] = reflection;
}

// Fills `block` with the windowed, pre-emphasised frame less its mean. Returns the windowed energy.
double PrepareBlock(const double* frame, const std::vector<double>& window,
                    std::vector<double>* block) {
  double previous = 0;
  double sum = 0;
  double energy = 0;
  for (size_t i = 0; i < window.size(); ++i) {
    const double windowed = frame[i] * window[i];
    (*block)[i] = windowed - kLpcEmphasis * previous;
    sum += (*block)[i];
    energy += windowed * frame[i];
    previous = windowed;
  }
  const double mean = sum / window.size();
  for (double& value : *block) value -= mean;
  return energy;
}

// Returns whether any coefficient had to be changed.
bool Stabilize(int order, double* reflection) {
  bool changed = false;
  for (int i = 0; i < order; ++i) {
    if (reflection[i] >= 1) {
      reflection[i] = kMaxReflection;
      changed = true;
    }
  }
  return changed;
}

}  // namespace

double HanningWindow(int length, int first, int end, double* window) {
  const double step = 2 * kPi / (length + 1);
  double sum = 0;
  for (int i = first; i < end; ++i) {
    window[i] = 0.5 * (1 - std::cos((i + 1) * step));
    sum += window[i];
  }
  return sum;
}

void Autocorrelation(const double* x, int length, int order, double* r) {
  for (int lag = 0; lag <= order; ++lag) {
    double sum = 0;
    for (int j = 0; j < length - lag; ++j) sum += x[lag + j] * x[j];
    r[lag] = sum;
  }
}

bool LevinsonDurbin(int order, const double* r, double* predictor, double* reflection) {
  double error = r[0];
  if (!(error > 0)) {
    FENRA_LOG_WARNING("LevinsonDurbin: zero energy");
    SetNeutral(order, predictor, reflection);
    return false;
  }
  predictor[0] = 1;
  for (int i = 0; i < order; ++i) {
    double residual = r[i + 1];
    for (int j = 0; j < i; ++j) residual += predictor[i - j] * r[j + 1];
    reflection[i] = -residual / error;
    StepUp(i + 1, reflection[i], predictor);
    error += residual * reflection[i];
  }
  return true;
}

void ReflectionToPredictor(const double* reflection, int order, double* predictor) {
  predictor[0] = 1;
  for (int i = 0; i < order; ++i) StepUp(i + 1, reflection[i], predictor);
}

double WeightedRms(const double* window, double window_sum, const double* x, int length) {
  double sum = 0;
  for (int i = 0; i < length; ++i) sum += window[i] * x[i] * x[i];
  return std::sqrt(sum / window_sum);
}

void FirstOrderAllPoleFilter(double coefficient, std::vector<double>* signal) {
  double previous = 0;
  for (double& value : *signal) {
    value -= coefficient * previous;
    previous = value;
  }
}

void ApplyEmphasisToLogSpectrum(float alpha, bool add, std::vector<float>* log_amplitudes) {
  const int num_bins = log_amplitudes->size();
  const auto step = static_cast<float>(kPi / num_bins);
  const float weight = add ? 0.5f : -0.5f;
  for (int i = 0; i < num_bins; ++i) {
    const float real = 1 - alpha * std::cos(i * step);
    const float imaginary = alpha * std::sin(i * step);
    (*log_amplitudes)[i] += std::log(real * real + imaginary * imaginary) * weight;
  }
}

bool LpcAnalysisAtMarks(const double* signal, const int32_t* marks, int signal_length,
                        int window_length, int order, int num_marks, double* predictors,
                        double* gains, double* reflections) {
  std::vector<double> window(window_length);
  std::vector<double> block(window_length);
  std::vector<double> correlation(order + 1);
  std::vector<double> unwanted_predictor(order + 1);
  std::vector<double> unwanted_reflection(order);
  const double window_sum = HanningWindow(window_length, 0, window_length, window.data());
  const int half = (window_length + 1) / 2;

  bool all_inside = true;
  for (int i = 0; i < num_marks; ++i) {
    double* predictor = predictors ? predictors + i * (order + 1) : unwanted_predictor.data();
    double* reflection = reflections ? reflections + i * order : unwanted_reflection.data();
    const int64_t start = int64_t{marks[i]} - half + 1;
    if (start < 0 || start + window_length > signal_length) {
      SetNeutral(order, predictor, reflection);
      gains[i] = 0;
      all_inside = false;
      continue;
    }
    gains[i] = std::sqrt(PrepareBlock(signal + start, window, &block) / window_sum);
    Autocorrelation(block.data(), window_length, order, correlation.data());
    LevinsonDurbin(order, correlation.data(), predictor, reflection);
    if (Stabilize(order, reflection)) ReflectionToPredictor(reflection, order, predictor);
  }
  return all_inside;
}

}  // namespace speech::fenra
