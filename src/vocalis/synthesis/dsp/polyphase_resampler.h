// Sample-rate conversion by a rational ratio, with a Gaussian-windowed sinc in fixed point.
#pragma once

#include <cstdint>
#include <vector>

namespace speech::fenra {

// The greatest common divisor, or -1 unless both numbers are positive.
int Gcd(int a, int b);

class PolyphaseResampler {
 public:
  static constexpr int kMaxUpSampleFactor = 8192;
  static constexpr int kMaxFilterLength = 4096;

  // Rates are in Hz. Sums wrap at 32 bits unless `use_wide_accumulator` is set; the input is scaled
  // to leave them a quarter of headroom. When the rates are refused, Resample returns false.
  PolyphaseResampler(int input_rate, int output_rate, bool use_wide_accumulator);

  // False, after an ERROR line, when the rates need too long a filter or too many phases.
  bool Initialize(double input_rate, double output_rate);

  int OutputLength(int input_length) const;

  // Converts one whole buffer, with silence assumed on both sides of it. Each call starts again at
  // the first phase, so that a second buffer does not begin where the first one left off.
  bool Resample(const std::vector<double>& input, std::vector<double>* output) const;

 private:
  std::vector<int32_t> DesignPhase(int phase) const;
  int32_t Filter(const int32_t* samples, const int32_t* taps, int count) const;

  // Only what holds from one conversion to the next is kept. The gain is 1 and the window width a
  // constant; the phase, the input position and the taps live inside Resample, which starts at the
  // first phase every time.
  bool use_wide_accumulator_;
  bool ready_ = false;
  int fir_length_ = 0;  // Taps per phase; odd.
  int up_sample_factor_ = 0;
  int down_sample_factor_ = 0;
  double input_rate_ = 0;
  double cutoff_ = 0;
};

}  // namespace speech::fenra
