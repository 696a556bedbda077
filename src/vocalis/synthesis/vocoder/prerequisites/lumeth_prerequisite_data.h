// The tables that a voice computes once for its vocoder. Voices hold them through the empty base;
// the harmonic vocoder's are the mel warper and a postfilter table.
#pragma once

#include <vector>

#include "vocalis/synthesis/vocoder/prerequisites/mel_frequency_warper.h"

namespace speech::fenra::hmm {

class VocoderPrerequisiteData {
 public:
  virtual ~VocoderPrerequisiteData() = default;
};

}  // namespace speech::fenra::hmm

namespace speech::fenra {

class LumethPrerequisiteData : public hmm::VocoderPrerequisiteData {
 public:
  // Builds the warper for the rate and the postfilter table for spectra of `spectrum_size`
  // coefficients. False, after ERROR lines, when either fails.
  virtual bool Initialize(float sample_rate, int spectrum_size);

  const MelFrequencyWarper& mel_warper() const { return mel_warper_; }

  // cos(j * w_i) for the warped centres w_i of 128 bands of the spectrum: row i, column j.
  const float* postfilter_row(int i) const { return postfilter_.data() + i * postfilter_columns_; }
  int postfilter_columns() const { return postfilter_columns_; }
  static constexpr int kPostfilterRows = 128;

 private:
  bool InitializePostfilter(int spectrum_size, float alpha);

  MelFrequencyWarper mel_warper_;
  std::vector<float> postfilter_;
  int postfilter_columns_ = 0;
};

}  // namespace speech::fenra
