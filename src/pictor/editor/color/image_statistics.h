// The histograms and skin tones that the smart sliders are tuned by. Both are taken from the
// low-resolution YCbCr image.
#pragma once

#include <cstdint>
#include <vector>

#include "pictor/faces/face_util.h"
#include "pictor/image/buffer_util.h"

namespace kelvra_editing_mobile {

// Rows of one count for each byte value.
class Histogram {
 public:
  static constexpr int kBins = 256;

  explicit Histogram(int rows = 1) : counts_(rows * kBins) {}

  int32_t* row(int index) { return &counts_[index * kBins]; }
  const int32_t* row(int index) const { return &counts_[index * kBins]; }

  buffer_t buffer() const {
    return pictor::MakeBufferT(counts_.data(), {kBins, static_cast<int>(counts_.size()) / kBins});
  }

 private:
  std::vector<int32_t> counts_;
};

struct ColorLightStatistics {
  Histogram ycbcr_histogram{3};
  Histogram saturation_histogram;
  Histogram shadows_saturation_histogram;
};

// Logs and returns false when a pipeline fails.
bool ComputeImageStatistics(const buffer_t& ycbcr, ColorLightStatistics* out);

// The mean over the faces of their skin's luma, and of the saturation of the skin past its least
// saturated 65 %, both from 0 to 1. The faces are in the image's pixels; one without a pixel of
// skin colour does not count. False when none counts, and with a log line when a pipeline fails.
bool ComputeSkinToneStatistics(const buffer_t& ycbcr, const pictor::FaceList& faces,
                               float* skin_saturation, float* skin_luma);

}  // namespace kelvra_editing_mobile
