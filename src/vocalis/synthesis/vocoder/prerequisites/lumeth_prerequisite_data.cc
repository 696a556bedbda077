#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

#include <cmath>

#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/dsp/allpass_warping.h"
#include "vocalis/synthesis/dsp/pi.h"

namespace speech::fenra {
namespace {

constexpr int kMaxPostfilterColumns = 16777215;

}  // namespace

bool LumethPrerequisiteData::Initialize(float sample_rate, int spectrum_size) {
  REQUIRE(mel_warper_.Initialize(sample_rate));
  REQUIRE_AS(InitializePostfilter(spectrum_size, mel_warper_.get_freq_warp_factor()),
             "postfilter_.Initialize( spectrum_size, mel_warper_.get_freq_warp_factor())");
  return true;
}

bool LumethPrerequisiteData::InitializePostfilter(int spectrum_size, float alpha) {
  // A negative size would become a huge table when converted to a length.
  REQUIRE_GE(spectrum_size, 0);
  REQUIRE_LE(spectrum_size, kMaxPostfilterColumns);
  if (spectrum_size != postfilter_columns_) {
    postfilter_.assign(static_cast<size_t>(kPostfilterRows) * spectrum_size, 0);
    postfilter_columns_ = spectrum_size;
  }
  for (int i = 0; i < kPostfilterRows; ++i) {
    const float w = AllpassWarpFrequency(static_cast<float>((2 * i + 1) * kPi / 256), alpha);
    float* row = postfilter_.data() + static_cast<size_t>(i) * spectrum_size;
    for (int j = 0; j < spectrum_size; ++j) row[j] = std::cos(j * w);
  }
  return true;
}

}  // namespace speech::fenra
