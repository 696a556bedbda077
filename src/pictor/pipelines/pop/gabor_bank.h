// The separable Gabor filters with which the structure mask finds oriented detail.
#pragma once

namespace pictor::pipelines {

// A one-dimensional filter of 2 * radius + 1 taps, applied as stored, without reversal.
struct FilterTaps {
  static constexpr int kMaxRadius = 11;

  int radius;
  float taps[2 * kMaxRadius + 1];
};

// The filters of one wavelength: `even` or `odd` along one axis, then `envelope` along the other.
struct GaborScale {
  float weight;  // Of this wavelength's energy against the others'.
  FilterTaps envelope;
  FilterTaps even;
  FilterTaps odd;
};

// The wavelengths 4, 5 and 6 pixels.
extern const GaborScale kGaborBank[3];

}  // namespace pictor::pipelines
