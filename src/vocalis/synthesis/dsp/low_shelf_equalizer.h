// The second-order section that the synthesizers' output passes before the compressor.
#pragma once

namespace speech::fenra {

// Its zeros cancel its poles, so it amplifies every frequency by 5.5; the voices' output gains are
// tuned to that. It gives silence until it is initialised.
class LowShelfEqualizer {
 public:
  // Designs the section and clears its state. Always true.
  bool Initialize(float sample_rate);

  float Process(float x) {
    const float y = b1_ * x1_ + b2_ * x2_ + a1_ * y1_ + a2_ * y2_ + b0_ * x;
    x2_ = x1_;
    x1_ = x;
    y2_ = y1_;
    y1_ = y;
    return y;
  }

 private:
  float b0_ = 0, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0;
  float x1_ = 0, x2_ = 0, y1_ = 0, y2_ = 0;  // y1_ is also the last output.
};

}  // namespace speech::fenra
