// An all-pole lattice whose unit delays are first-order all-pass sections: the alternative to the
// MLSA filter for mel-cepstra. Each frame's mel-cepstrum is turned into the reflection
// coefficients and gain of the warped all-pole model that fits its power spectrum, and excitation
// passes the lattice sample by sample.
#pragma once

#include <vector>

namespace speech::fenra {

class WarpedLatticeState {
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

  int order() const { return order_; }
  const float* next_reflection() const { return next_.data(); }
  const float* predictor() const { return predictor_.data(); }

  // The coefficients and gain that the vocoder interpolates across a frame.
  std::vector<float>& current_reflection() { return current_; }
  std::vector<float>& increments() { return increments_; }
  float gain = 0;

 private:
  int order_ = 0;
  int half_fft_size_ = 0;
  std::vector<float> next_;
  std::vector<float> current_;
  std::vector<float> increments_;
  std::vector<float> state_;
  std::vector<float> predictor_;
  std::vector<float> log_amplitude_;
  std::vector<float> cosines_;
  std::vector<double> correlation_;
  std::vector<double> reflection_work_;
  std::vector<double> predictor_work_;
};

}  // namespace speech::fenra
