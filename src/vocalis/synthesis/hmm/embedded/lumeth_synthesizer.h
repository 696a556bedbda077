// The harmonic vocoder as the embedded HMM synthesizer drives it, for the excitation types
// "lumeth_mcep" (mel-cepstra with mel-cepstral aperiodicities), "lumeth_mcep_band_ap" (with band
// aperiodicities) and "lumeth_mlsp_band_ap" (gain and mel-LSPs with band aperiodicities). Each
// frame takes the spectral and aperiodicity streams' current output and the frame's F0; the
// vocoder answers with a frame of samples or, while it waits for its next pitch period, none.
#pragma once

#include <vector>

#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/embedded/frame_stream.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/vocoder/lumeth/lumeth.h"

namespace speech::fenra::hmm {

class LumethSynthesizer {
 public:
  // Builds the vocoder of excitation type `type` (4, 5 or 6) over the voice's tables and applies
  // the settings. False, after an ERROR line, for another type or settings it refuses.
  bool Initialize(const HmmVoice& voice, const SynthesisControlParams& params, int type);

  // Primes both streams and renders frame 0 for initial_f0s[0]. `aperiodicity` may be null for a
  // voice without that stream. Sets `*has_audio`, and on audio fills `output` with one frame.
  bool StartUtterance(const SynthesisControlParams& params, const std::vector<float>& initial_f0s,
                      FrameStream* spectrum, FrameStream* aperiodicity, float* output,
                      bool* has_audio);
  // Advances both streams and renders the next frame for `f0`.
  bool NextFrame(const SynthesisControlParams& params, float f0, FrameStream* spectrum,
                 FrameStream* aperiodicity, float* output, bool* has_audio);

  int frame_counter() const { return frame_counter_; }
  const Lumeth& lumeth() const { return lumeth_; }

 private:
  bool SetParameters(const SynthesisControlParams& params);
  // For mel-LSPs: a floor on the gain, and the LSPs stabilised, sharpened and stabilised again.
  bool ProcessSpectralParameters(const SynthesisControlParams& params,
                                 std::vector<float>* amplitudes) const;
  bool SynthesizeFramePeriod(const SynthesisControlParams& params, const FrameStream& spectrum,
                             const FrameStream* aperiodicity, float f0, float* output,
                             bool* has_audio);

  int type_ = 0;
  int frame_counter_ = 0;
  // Only the vocoder of the configured type is ever made, so one member serves all three; the
  // failure lines name it as its type's own.
  Lumeth lumeth_;
  std::vector<float> amplitudes_;
  std::vector<float> aperiodicities_;
  std::vector<float> waveform_;
};

}  // namespace speech::fenra::hmm
