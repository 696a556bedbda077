// The kernels of linear prediction, and the analysis of a waveform at its pitch marks.
//
// A predictor of order P is P + 1 values a[0..P] with a[0] = 1, for A(z) = 1 + a[1]/z + ... Its P
// reflection coefficients have the sign that makes k[0] = -r[1] / r[0].
#pragma once

#include <cstdint>
#include <vector>

namespace speech::fenra {

// The analysis filters its frames by 1 - 0.96/z, and synthesis undoes that.
inline constexpr double kLpcEmphasis = 0.96;

// Writes points [first, end) of a Hann window of `length` points that never reaches zero, and
// returns their sum.
double HanningWindow(int length, int first, int end, double* window);

// r[lag] = sum of x[j + lag] * x[j], for the lags 0 to `order`.
void Autocorrelation(const double* x, int length, int order, double* r);

// Solves for the predictor of an autocorrelation. Without positive energy it warns, gives the
// predictor (1, 0, ...) with zero reflections, and returns false.
bool LevinsonDurbin(int order, const double* r, double* predictor, double* reflection);

void ReflectionToPredictor(const double* reflection, int order, double* predictor);

// sqrt(sum of window[i] * x[i]^2 / window_sum).
double WeightedRms(const double* window, double window_sum, const double* x, int length);

// y[n] = x[n] - coefficient * y[n - 1], in place and from rest.
void FirstOrderAllPoleFilter(double coefficient, std::vector<double>* signal);

// Adds the log amplitude response of 1 - alpha/z to a spectrum, or removes it. Of N bins, bin i
// stands for the frequency i * pi / N.
void ApplyEmphasisToLogSpectrum(float alpha, bool add, std::vector<float>* log_amplitudes);

// Analyses a window centred on each mark. Per mark it writes a gain, a row of `order` + 1 values to
// `predictors` and a row of `order` values to `reflections`; either of the two may be null. A mark
// whose window leaves the signal gets gain 0 and neutral rows, and makes the result false.
bool LpcAnalysisAtMarks(const double* signal, const int32_t* marks, int signal_length,
                        int window_length, int order, int num_marks, double* predictors,
                        double* gains, double* reflections);

}  // namespace speech::fenra
