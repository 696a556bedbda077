// Noise with a moving spectral envelope: the synthesis half of LpcAnalysisAtMarks.
#pragma once

#include <cstdint>
#include <vector>

namespace speech::fenra {

// Fills `noise` with standard normal values, the same ones on every call.
void GaussianNoise(std::vector<double>* noise);

// An all-pole lattice filter whose reflection coefficients glide from `start` at the first sample
// to `end` at the last. Its order is the size of `state`, which joins one block to the next.
// A count of 0 or below filters nothing and succeeds. Returns false, doing nothing, for order 0.
template <typename T>
bool AutoRegressiveVariableLatticeFilter(const T* input, int count, const T* start, const T* end,
                                         std::vector<T>* state, T* output) {
  const int order = state->size();
  // A lattice without a stage has no highest coefficient to start from: refused rather than
  // reading the coefficient before `start`.
  if (order == 0) return false;
  if (count <= 0) return true;
  std::vector<T> current(start, start + order);
  std::vector<T> delta(order);
  if (count > 1) {
    const T step = T{1} / (count - 1);
    for (int m = 0; m < order; ++m) delta[m] = (end[m] - start[m]) * step;
  }

  // The backward residuals, from the highest stage down to the output itself.
  T* const backward = state->data();
  for (int n = 0; n < count; ++n) {
    T forward = input[n] - current[order - 1] * backward[0];
    for (int j = 1; j < order; ++j) {
      const T reflection = current[order - 1 - j];
      forward -= reflection * backward[j];
      backward[j - 1] = backward[j] + forward * reflection;
    }
    backward[order - 1] = forward;
    output[n] = forward;
    for (int m = 0; m < order; ++m) current[m] += delta[m];
  }
  return true;
}

// Makes the samples from the first mark to the last, both included: noise shaped by each mark's row
// of `order_rc` reflection coefficients, with each mark's gain as its level. When `length_signal`
// is not that span, the marks fall, or there are too few marks or gains, the output is silence and
// the result false.
bool SynthesizeArNoise(int length_signal, const std::vector<int32_t>& marks,
                       const double* reflection_coeffs, const std::vector<double>& gains,
                       int sample_rate, int order_rc, int number_frames,
                       std::vector<double>* output);

}  // namespace speech::fenra
