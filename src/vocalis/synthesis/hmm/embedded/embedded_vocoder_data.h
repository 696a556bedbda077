// The vocoder side of one embedded HMM synthesis: the MLSA filter with the excitation that the
// settings choose (the embedded cosine mixed excitation, or pulses and noise), or the harmonic
// vocoder with its own equaliser and compressor. It steps the workspace's parameter streams as
// the frames go:
//
//   FillInitialF0         F0 of frame 0 and of the frames that the excitation looks ahead to
//   StartExcitation       the excitation's first frame (frame 0 is never heard)
//   PrepareFilterPath     the filter's first spectrum
//   per frame f = 1 .. F - 2:
//     GenerateFrame       the next F0 that the excitation needs
//     NextExcitation      one frame of excitation (or, with the harmonic vocoder, of samples)
//     EmitFrameSamples    one frame period of 16-bit samples
#pragma once

#include <cstdint>
#include <vector>

#include "vocalis/synthesis/dsp/dynamic_range_compression.h"
#include "vocalis/synthesis/dsp/low_shelf_equalizer.h"
#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/embedded/lumeth_synthesizer.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/vocoder/excitation/mixed_excitation.h"
#include "vocalis/synthesis/vocoder/excitation/pulse_noise_excitation.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

namespace speech::fenra::hmm {

class EmbeddedHmmSynthesisState;

// Whether an excitation type is rendered by the harmonic vocoder rather than the MLSA filter.
bool IsLumethExcitation(int excitation_type);

class EmbeddedVocoderData {
 public:
  // Sets up the filter for the voice and the excitation of `params.excitation_type`. False, after
  // an ERROR line, for an excitation that embedded voices do not have or that cannot be built.
  bool Initialize(const SynthesisControlParams& params, const HmmVoice& voice);

  // `f0s` becomes the F0 of frame 0 and of the frames that the excitation looks ahead to.
  bool FillInitialF0(EmbeddedHmmSynthesisState& state, std::vector<float>* f0s);
  // Writes the first frame of excitation into `out` (for the harmonic vocoder, of samples).
  bool StartExcitation(EmbeddedHmmSynthesisState& state, const std::vector<float>& f0s, float* out);
  // Gives the MLSA filter the first frame's spectrum; nothing for the harmonic vocoder.
  bool PrepareFilterPath(EmbeddedHmmSynthesisState& state);
  // The F0 (Hz, 0 unvoiced) that the excitation of frame `frame` takes: that of the frame itself,
  // or of the frame that the cosine excitation looks ahead to.
  bool GenerateFrame(EmbeddedHmmSynthesisState& state, int frame, float* f0);
  // One frame of excitation into the workspace's sample buffer. The harmonic vocoder may set the
  // state's status to "no audio for this frame".
  bool NextExcitation(EmbeddedHmmSynthesisState& state, int frame, float f0);
  // One frame period of samples into `out`.
  bool EmitFrameSamples(EmbeddedHmmSynthesisState& state, int frame, int16_t* out);

  // The F0 of a log-F0 value, after the settings' multiplier and offset; below 10 Hz is unvoiced.
  static float FrameF0(const SynthesisControlParams& params, float log_f0);

  int f0_count() const { return f0_count_; }

 private:
  // The F0 of `frame` from the log-F0 stream, which holds voiced frames only.
  bool FirstFrameF0(EmbeddedHmmSynthesisState& state, int frame, float* f0);
  bool NextFrameF0(EmbeddedHmmSynthesisState& state, int frame, float* f0);
  // How many frames ahead of the current one the excitation's F0 is.
  int f0_lead() const { return static_cast<int>(lead_f0s_); }

  int excitation_type_ = kExcitationPulseNoise;
  int order_ = 0;  // Of the spectrum's static part.
  MlsaSettings mlsa_settings_;
  MlsaVocoder vocoder_;
  EmbeddedMixedExcitation embedded_excitation_;
  PulseNoiseExcitation pulse_excitation_;
  LumethSynthesizer lumeth_synthesizer_;
  DynamicRangeCompressor compressor_;
  LowShelfEqualizer equalizer_;
  int f0_count_ = 0;
  size_t lead_f0s_ = 0;
};

}  // namespace speech::fenra::hmm
