// The vocoder side of one full HMM synthesis: the MLSA vocoder and the excitation that the
// setting "excitation_type" chooses (pulses and noise, cosine or pulse mixed excitation). It
// reads each frame's input from the utterance's parameter stream set:
//
//   vocoder.Initialize(control, voice);
//   vocoder.StartVocoder(control, streams);
//   vocoder.FirstExcitation(control, &streams);          // Frame 0 only primes the excitation.
//   for (int t = 1; t < frames - 1; ++t) {
//     vocoder.NextExcitation(control, &streams);
//     vocoder.SynthesizeFrame(control, streams, t, samples + (t - 1) * frame_period);
//   }
#pragma once

#include <cstdint>
#include <memory>

#include "vocalis/synthesis/hmm/control/synthesis_control_params.h"
#include "vocalis/synthesis/hmm/synthesis/parameter_stream_set.h"
#include "vocalis/synthesis/hmm/voice/hmm_voice.h"
#include "vocalis/synthesis/vocoder/excitation/mixed_excitation.h"
#include "vocalis/synthesis/vocoder/excitation/pulse_noise_excitation.h"
#include "vocalis/synthesis/vocoder/mlsa/mlsa_vocoder.h"

namespace speech::fenra::hmm {

class VocoderData {
 public:
  // Creates the vocoder and the excitation. False, after an ERROR line, when the vocoder does not
  // initialise, a mixed excitation does not ("Failed to initialize mixed excitation (voicing
  // strength)"), or the excitation type is none of 0, 1 and 2 ("Failed to initialize excitation").
  bool Initialize(const SynthesisControlParams& control, const HmmVoice& voice);

  // Start the filter with the utterance's first spectrum, without or with the pole-scaling of the
  // spectrum's scale rows (none when there are fewer than two). False, after an ERROR line, when
  // the vocoder refuses the first frame or the pole-scaling options.
  bool StartVocoder(const SynthesisControlParams& control, const ParameterStreamSet& streams);
  bool StartVocoderWithPoleScaling(const SynthesisControlParams& control,
                                   const ParameterStreamSet& streams, float over_emphasis,
                                   bool deemphasis, bool high_pass);

  // Write the next frame of excitation into `streams->excitation`: for frame 0, then for each
  // frame after it.
  bool FirstExcitation(const SynthesisControlParams& control, ParameterStreamSet* streams);
  bool NextExcitation(const SynthesisControlParams& control, ParameterStreamSet* streams);

  // Filters the current excitation with frame t's spectrum into frame period samples at
  // `samples`, with the output gain.
  bool SynthesizeFrame(const SynthesisControlParams& control, const ParameterStreamSet& streams,
                       int t, int16_t* samples);

 private:
  bool PulseExcitationFrame(const ParameterStreamSet& streams, float* out);
  const float* Aperiodicities(const ParameterStreamSet& streams, int frame) const;

  std::unique_ptr<MlsaVocoder> vocoder_;
  MlsaSettings settings_;
  PulseNoiseExcitation pulse_excitation_;
  int pulse_frame_ = 0;  // The frame whose F0 the pulses read next.
  std::unique_ptr<CosineMixedExcitation> cosine_excitation_;
  std::unique_ptr<PulseMixedExcitation> pulse_mixed_excitation_;
};

}  // namespace speech::fenra::hmm
