// What the vocoding stage reads and shares between its streams: the acoustic frame layout, the
// harmonic vocoder's parameters and tables, and the palette of morphing targets. A resource of
// class "Vocoding" builds it once per pipeline definition.
#pragma once

#include <cstdint>

#include "vocalis/schemas/acoustics/acoustic_frame_config.pb.h"
#include "vocalis/schemas/acoustics/dsp_coder_types.pb.h"
#include "vocalis/schemas/acoustics/lumeth_params.pb.h"
#include "vocalis/schemas/transforms/speech_morphing_transform.pb.h"
#include "vocalis/synthesis/dsp/warping/mcep_converter.h"
#include "vocalis/synthesis/vocoder/prerequisites/lumeth_prerequisite_data.h"

namespace speech::tts {

// The mel-cepstral order into which log-magnitude spectra are converted.
inline constexpr int kLargeMcepSize = 80;

class VocodingData {
 public:
  // False, after ERROR lines, for a layout without amplitude or aperiodicity stream, or whose
  // tables cannot be built.
  bool Init(const AcousticFrameConfig& spec, const fenra::LumethParams& params,
            const fenra::SpeechMorphingTransformPalette& palette);

  const fenra::LumethPrerequisiteData& precomputed() const { return precomputed_; }
  int32_t frame_period() const { return frame_period_; }
  int32_t input_sample_rate() const { return input_sample_rate_; }
  const fenra::LumethParams& lumeth_params() const { return lumeth_params_; }
  const fenra::SpeechMorphingTransformPalette& morphing_palette() const {
    return morphing_palette_;
  }
  int32_t amplitude_size() const { return amplitude_size_; }
  int32_t aperiodicity_size() const { return aperiodicity_size_; }
  bool use_linear_ap() const { return use_linear_ap_; }
  bool use_mel_lsp() const { return use_mel_lsp_; }
  float freq_warp() const { return freq_warp_; }
  DspCoderType dsp_type() const { return dsp_type_; }
  const fenra::McepConverter& mcep_converter() const { return mcep_converter_; }

  // Whether frames of this type carry log magnitudes, which become mel-cepstra first.
  bool has_log_magnitudes() const;

 private:
  bool Init(const AcousticFrameConfig& spec);

  int32_t amplitude_size_ = 0;
  int32_t aperiodicity_size_ = 0;
  bool use_linear_ap_ = false;
  int32_t input_sample_rate_ = 0;
  int32_t frame_period_ = 0;
  float freq_warp_ = 0;
  bool use_mel_lsp_ = false;
  fenra::McepConverter mcep_converter_;
  DspCoderType dsp_type_ = PROC_TYPE_SWOP_APR_MGC_LF0_D_A;
  fenra::LumethPrerequisiteData precomputed_;
  fenra::LumethParams lumeth_params_;
  fenra::SpeechMorphingTransformPalette morphing_palette_;
};

}  // namespace speech::tts
