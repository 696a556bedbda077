// The frequency bands in which voices describe aperiodicity. They adjoin, from 0 Hz up to the
// Nyquist frequency.
#pragma once

#include <vector>

namespace speech::fenra {

class ApBands {
 public:
  struct Band {
    double low_hz;
    double high_hz;
  };

  explicit ApBands(double sampling_rate) : sampling_rate_(sampling_rate) {}

  // False, after an ERROR line, unless the rate is 8000, 16000, 22050, 24000 or 48000 Hz.
  bool Initialize();

  double sampling_rate() const { return sampling_rate_; }
  int num_bands() const { return bands_.size(); }
  const std::vector<Band>& bands() const { return bands_; }

 private:
  double sampling_rate_;
  std::vector<Band> bands_;
};

}  // namespace speech::fenra
