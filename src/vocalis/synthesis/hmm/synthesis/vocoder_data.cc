#include "vocalis/synthesis/hmm/synthesis/vocoder_data.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra::hmm {
namespace {

// Voice types whose spectra are line spectral pairs rather than mel-cepstra.
bool HasMelCepstra(int voice_type) { return voice_type != 1 && voice_type != 4 && voice_type != 7; }

}  // namespace

bool VocoderData::Initialize(const SynthesisControlParams& control, const HmmVoice& voice) {
  const VoiceSignal signal = voice.signal();
  vocoder_ = std::make_unique<MlsaVocoder>();
  settings_ = control.ToMlsaSettings();
  if (!vocoder_->Initialize(settings_, voice.cepstral_order(), signal.sample_rate,
                            signal.frame_period, signal.gamma_stage,
                            HasMelCepstra(voice.voice_type()))) {
    FENRA_LOG_ERROR("Failed to initialize vocoder");
    return false;
  }
  switch (control.excitation_type) {
    case kExcitationPulseNoise:
      pulse_excitation_.Initialize(signal.sample_rate, signal.frame_period);
      pulse_frame_ = 0;
      return true;
    case kExcitationEmbedded:
      cosine_excitation_ = std::make_unique<CosineMixedExcitation>();
      if (!cosine_excitation_->Initialize(signal.sample_rate, signal.frame_period)) {
        FENRA_LOG_ERROR("Failed to initialize mixed excitation (voicing strength)");
        return false;
      }
      return true;
    case kExcitationEmbeddedPulses:
      pulse_mixed_excitation_ = std::make_unique<PulseMixedExcitation>();
      if (!pulse_mixed_excitation_->Initialize(signal.sample_rate, signal.frame_period)) {
        FENRA_LOG_ERROR("Failed to initialize mixed excitation (voicing strength)");
        return false;
      }
      return true;
    default:
      FENRA_LOG_ERROR("Failed to initialize excitation");
      return false;
  }
}

bool VocoderData::StartVocoder(const SynthesisControlParams& control,
                               const ParameterStreamSet& streams) {
  // Taken now, so that the request's own gain and compression count. The vocoder's refusal of
  // the first spectrum (its postfilter failing) is passed on, so that a vocoder that did not start
  // is not reported as started.
  settings_ = control.ToMlsaSettings();
  return vocoder_->PrepareFirstFrame(settings_, streams.mcp.par, streams.mcp.static_dim - 1);
}

bool VocoderData::StartVocoderWithPoleScaling(const SynthesisControlParams& control,
                                              const ParameterStreamSet& streams,
                                              float over_emphasis, bool deemphasis,
                                              bool high_pass) {
  vocoder_->set_cepstral_transform(nullptr);
  if (streams.mcp_scale_rows.size() >= 2) {
    auto transform = std::make_unique<CepstralTransform>();
    // Options whose tables do not reach the spectral order are refused rather than read past
    // their end.
    if (!transform->Initialize({high_pass, deemphasis, over_emphasis}, streams.mcp_scale_rows,
                               streams.mcp.static_dim - 1)) {
      return false;
    }
    // The first row fills the smoothing history; it scales no coefficients. It is frame 0's row,
    // which the start then scales the first spectrum by.
    transform->set_frame_index(-1);
    transform->Apply(nullptr, 0);
    vocoder_->set_cepstral_transform(std::move(transform));
  }
  return StartVocoder(control, streams);
}

bool VocoderData::FirstExcitation(const SynthesisControlParams& control,
                                  ParameterStreamSet* streams) {
  switch (control.excitation_type) {
    case kExcitationEmbedded:
      return cosine_excitation_->FirstFrame(streams->f0, Aperiodicities(*streams, 0),
                                            streams->excitation);
    case kExcitationEmbeddedPulses:
      return pulse_mixed_excitation_->FirstFrame(streams->f0, Aperiodicities(*streams, 0),
                                                 streams->excitation);
    default:
      pulse_frame_ = 0;
      return PulseExcitationFrame(*streams, streams->excitation);
  }
}

bool VocoderData::NextExcitation(const SynthesisControlParams& control,
                                 ParameterStreamSet* streams) {
  switch (control.excitation_type) {
    case kExcitationEmbedded:
      return cosine_excitation_->NextFrame(
          Aperiodicities(*streams, cosine_excitation_->frame_counter()), streams->excitation);
    case kExcitationEmbeddedPulses:
      return pulse_mixed_excitation_->NextFrame(
          Aperiodicities(*streams, pulse_mixed_excitation_->frame_counter()), streams->excitation);
    default:
      return PulseExcitationFrame(*streams, streams->excitation);
  }
}

bool VocoderData::PulseExcitationFrame(const ParameterStreamSet& streams, float* out) {
  const int frame = pulse_frame_++;
  // Past the contour (an excitation asked for more frames than were generated) the pulses go
  // unvoiced rather than read beyond it.
  const float f0 = frame < static_cast<int>(streams.f0.size()) ? streams.f0[frame] : 0.0f;
  return pulse_excitation_.Generate(f0, out);
}

// The frame's band aperiodicities; past the last frame, the last frame's, so that an excitation
// that runs a frame ahead never reads beyond the stream.
const float* VocoderData::Aperiodicities(const ParameterStreamSet& streams, int frame) const {
  const MlParameterStream& me = streams.me;
  if (frame >= me.frames) frame = me.frames - 1;
  return me.par + frame * me.static_dim;
}

// One form serves both callers: the whole utterance passes its next frame's place in the
// waveform, the buffered synthesis its chunk or its split-frame buffer.
bool VocoderData::SynthesizeFrame(const SynthesisControlParams& control,
                                  const ParameterStreamSet& streams, int t, int16_t* samples) {
  const MlParameterStream& mcp = streams.mcp;
  if (CepstralTransform* transform = vocoder_->cepstral_transform()) {
    transform->set_frame_index(t - 1);  // Frame t's row is the one after the index.
  }
  return vocoder_->Synthesize(settings_, mcp.par + t * mcp.static_dim, mcp.static_dim - 1,
                              {samples, streams.excitation, /*apply_gain=*/true});
}

}  // namespace speech::fenra::hmm
