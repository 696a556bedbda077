// An all-pole lattice whose unit delays are first-order all-pass sections: the alternative to the
// MLSA filter for mel-cepstra. Each frame's mel-cepstrum is turned into the reflection
// coefficients and gain of the warped all-pole model that fits its power spectrum, and excitation
// passes the lattice sample by sample.
#pragma once

#include <vector>

namespace speech::fenra {

// What the lattice keeps from frame to frame: its order n, half the FFT size, the current gain,
// and the next, current and increment reflection coefficients (n each), the lattice's delays (n),
// the predictor (n + 1) and the log-amplitude spectrum (half the FFT size + 1). Each part is a
// zero-filled vector of its own rather than a slice of one shared area of 5n + H + 2 floats: the
// sizes and values are the same, and only the filter and its vocoder reach them.
struct WarpedLatticeState {
  int order = 0;
  int half_fft_size = 0;
  float gain = 0;
  std::vector<float> next_reflection;
  std::vector<float> current_reflection;
  std::vector<float> increments;
  std::vector<float> delays;
  std::vector<float> predictor;
  std::vector<float> log_amplitude;
};

// The vocoder owns the lattice's state through its filter.
class WarpedLatticeFilter {
 public:
  // The FFT orders over which Convert samples the spectrum.
  static bool IsValidFftOrder(int fft_order);

  // Sizes the filter for `order` reflection coefficients (at least 2) and clears it.
  void Setup(int order, int fft_order);

  // Fits the model to the mel-cepstrum c[0..m] and returns its gain; the reflection coefficients
  // go to next_reflection() and the predictor to predictor(). An invalid FFT order gives an ERROR
  // line and gain 0.
  float Convert(const float* c, int m);

  // Filters one sample through the lattice with the reflection coefficients k.
  float Step(float x, const float* k, float alpha);

  int order() const { return state_.order; }
  const float* next_reflection() const { return state_.next_reflection.data(); }
  const float* predictor() const { return state_.predictor.data(); }

  // The coefficients and gain that the vocoder interpolates across a frame live here.
  WarpedLatticeState& state() { return state_; }

 private:
  WarpedLatticeState state_;
  // Convert's working space.
  std::vector<float> cosines_;
  std::vector<double> correlation_;
  std::vector<double> reflection_work_;
  std::vector<double> predictor_work_;
};

}  // namespace speech::fenra
