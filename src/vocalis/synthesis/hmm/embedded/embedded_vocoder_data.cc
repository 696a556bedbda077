#include "vocalis/synthesis/hmm/embedded/embedded_vocoder_data.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/hmm/embedded/embedded_synthesis_state.h"

namespace speech::fenra::hmm {

bool IsLumethExcitation(int excitation_type) {
  return excitation_type >= kExcitationLumethMcep && excitation_type <= kExcitationLumethMlspBandAp;
}

bool EmbeddedVocoderData::Initialize(const SynthesisControlParams& params, const HmmVoice& voice) {
  excitation_type_ = params.excitation_type;
  mlsa_settings_ = params.ToMlsaSettings();
  const VoiceSignal signal = voice.signal();
  const DynamicWindowSet* windows = VoiceStreamWindows(voice, kModelSpectrum);
  const DensityStream* spectrum = voice.pools().stream(kModelSpectrum);
  // The spectral order divides by the window count: a voice without spectrum windows would
  // divide by zero.
  if (windows == nullptr || windows->size() == 0 || spectrum == nullptr) {
    FENRA_LOG_ERROR("The voice has no spectrum to vocode");
    return false;
  }
  order_ = spectrum->dimension() / windows->size() - 1;
  // Types 1, 4 and 7 describe their spectra by line spectral pairs.
  const int type = voice.voice_type();
  const bool mel_cepstral = type != 1 && type != 4 && type != 7;
  // The harmonic vocoder leaves the filter unused, so its failure is ignored there; the other
  // excitations would filter through a vocoder that never set up its buffers.
  const bool filtered = !IsLumethExcitation(excitation_type_);
  // The filter is set up, as in full synthesis, for the whole spectral order (statics and
  // deltas), from which it judges whether the fixed-point line-spectral conversion can serve; the
  // frames then filter with the static order alone.
  if (!vocoder_.Initialize(mlsa_settings_, spectrum->dimension() - 1, signal.sample_rate,
                           signal.frame_period, signal.gamma_stage, mel_cepstral) &&
      filtered) {
    FENRA_LOG_ERROR("Failed to initialize vocoder");
    return false;
  }
  switch (excitation_type_) {
    case kExcitationEmbedded:
      if (!embedded_excitation_.Create(signal.sample_rate, signal.frame_period)) {
        FENRA_LOG_ERROR("Failed to initialize embedded mixed excitation");
        return false;
      }
      return true;
    case kExcitationPulseNoise:
      // Setting up the pulse excitation cannot fail: the voice's rate and frame period were
      // checked when it loaded, so there is no failure to report here.
      pulse_excitation_.Initialize(signal.sample_rate, signal.frame_period);
      return true;
    case kExcitationLumethMcep:
    case kExcitationLumethMcepBandAp:
    case kExcitationLumethMlspBandAp: {
      const float rate = static_cast<float>(signal.sample_rate);
      REQUIRE_AS(lumeth_synthesizer_.Initialize(voice, params, excitation_type_),
                 "lumeth_synthesizer_.Initialize(voice, cfg, exc_type)");
      REQUIRE_AS(equalizer_.Initialize(rate), "equalizer_.Initialize(voice.GetSampleRate())");
      REQUIRE_AS(
          compressor_.Initialize(params.dynamic_range_compression_type, params.output_gain, rate),
          "compressor_.Initialize(cfg.dynamic_range_compression_type, cfg.output_gain, "
          "voice.GetSampleRate())");
      return true;
    }
    default:
      FENRA_LOG_ERROR("Failed to initialize mixed excitation");
      return false;
  }
}

float EmbeddedVocoderData::FrameF0(const SynthesisControlParams& params, float log_f0) {
  const float f0 = std::exp(log_f0) * params.multiply_f0 + params.add_f0;
  return f0 > 0 && f0 < 10 ? 0 : f0;
}

bool EmbeddedVocoderData::FirstFrameF0(EmbeddedHmmSynthesisState& state, int frame, float* f0) {
  EmbeddedWorkspace& workspace = *state.workspace;
  *f0 = 0;
  if (!workspace.voiced.Get(frame)) return true;
  workspace.log_f0.Prime();
  *f0 = FrameF0(state.params, workspace.log_f0.output()[0]);
  ++f0_count_;
  return true;
}

bool EmbeddedVocoderData::NextFrameF0(EmbeddedHmmSynthesisState& state, int frame, float* f0) {
  EmbeddedWorkspace& workspace = *state.workspace;
  *f0 = 0;
  if (!workspace.voiced.Get(frame)) return true;
  if (f0_count_ == 0) return FirstFrameF0(state, frame, f0);
  workspace.log_f0.Advance();
  *f0 = FrameF0(state.params, workspace.log_f0.output()[0]);
  ++f0_count_;
  return true;
}

bool EmbeddedVocoderData::FillInitialF0(EmbeddedHmmSynthesisState& state, std::vector<float>* f0s) {
  f0_count_ = 0;
  const int lead =
      excitation_type_ == kExcitationEmbedded ? embedded_excitation_.preroll_size() - 1 : 0;
  f0s->assign(lead + 1, 0);
  lead_f0s_ = lead;
  if (!FirstFrameF0(state, 0, &(*f0s)[0])) return false;
  for (int i = 1; i <= lead; ++i) {
    if (!NextFrameF0(state, i, &(*f0s)[i])) return false;
  }
  return true;
}

bool EmbeddedVocoderData::StartExcitation(EmbeddedHmmSynthesisState& state,
                                          const std::vector<float>& f0s, float* out) {
  EmbeddedWorkspace& workspace = *state.workspace;
  FrameStream* aperiodicity = workspace.uses_excitation ? &workspace.excitation : nullptr;
  switch (excitation_type_) {
    case kExcitationEmbedded:
      // A voice without aperiodicities has no bands for the mixed excitation to read.
      if (aperiodicity == nullptr) {
        FENRA_LOG_ERROR("The embedded mixed excitation needs the voice's aperiodicities");
        return false;
      }
      aperiodicity->Prime();
      return embedded_excitation_.StartUtterance(workspace.num_frames(), f0s,
                                                 state.params.use_linear_ap,
                                                 aperiodicity->output().data(), out);
    case kExcitationPulseNoise:
      if (f0s.size() != 1) {
        FENRA_LOG_ERROR("Wrong size of initial F0 container for embeded excitation");
        return false;
      }
      return pulse_excitation_.Generate(f0s[0], out);
    case kExcitationLumethMcep:
    case kExcitationLumethMcepBandAp:
    case kExcitationLumethMlspBandAp: {
      bool has_audio;
      if (!lumeth_synthesizer_.StartUtterance(state.params, f0s, &workspace.spectrum, aperiodicity,
                                              out, &has_audio)) {
        return false;
      }
      state.status = has_audio ? kStatusWorking : kStatusNoAudio;
      return true;
    }
    default:
      FENRA_LOG_ERROR("Unsupported excitation in embedded mode!");
      return false;
  }
}

bool EmbeddedVocoderData::PrepareFilterPath(EmbeddedHmmSynthesisState& state) {
  if (IsLumethExcitation(excitation_type_)) return true;
  // Taken again now, so that the request's own gain and compression reach the filter.
  mlsa_settings_ = state.params.ToMlsaSettings();
  FrameStream& spectrum = state.workspace->spectrum;
  spectrum.Prime();
  return vocoder_.PrepareFirstFrame(mlsa_settings_, spectrum.output().data(), order_);
}

bool EmbeddedVocoderData::GenerateFrame(EmbeddedHmmSynthesisState& state, int frame, float* f0) {
  return NextFrameF0(state, frame + f0_lead(), f0);
}

bool EmbeddedVocoderData::NextExcitation(EmbeddedHmmSynthesisState& state, int frame, float f0) {
  EmbeddedWorkspace& workspace = *state.workspace;
  FrameStream* aperiodicity = workspace.uses_excitation ? &workspace.excitation : nullptr;
  float* out = workspace.samples.data();
  switch (excitation_type_) {
    case kExcitationEmbedded:
      aperiodicity->Advance();
      return embedded_excitation_.NextFrame(f0, aperiodicity->output().data(), out);
    case kExcitationPulseNoise:
      return pulse_excitation_.Generate(f0, out);
    case kExcitationLumethMcep:
    case kExcitationLumethMcepBandAp:
    case kExcitationLumethMlspBandAp: {
      bool has_audio;
      if (!lumeth_synthesizer_.NextFrame(state.params, f0, &workspace.spectrum, aperiodicity, out,
                                         &has_audio)) {
        return false;
      }
      state.status = has_audio ? kStatusWorking : kStatusNoAudio;
      return true;
    }
    default:
      FENRA_LOG_ERROR("Unsupported excitation in embedded mode!");
      return false;
  }
}

bool EmbeddedVocoderData::EmitFrameSamples(EmbeddedHmmSynthesisState& state, int frame,
                                           int16_t* out) {
  EmbeddedWorkspace& workspace = *state.workspace;
  if (!IsLumethExcitation(excitation_type_)) {
    FrameStream& spectrum = workspace.spectrum;
    spectrum.Advance();
    return vocoder_.Synthesize(mlsa_settings_, spectrum.output().data(), order_,
                               {out, workspace.samples.data(), /*apply_gain=*/true});
  }
  const SynthesisControlParams& params = state.params;
  const int n = params.frame_period;
  for (int i = 0; i < n; ++i) {
    float x = workspace.samples[i] * params.output_gain;
    if (params.apply_low_shelf_equalizer) x = equalizer_.Process(x);
    x = std::clamp(compressor_.Process(x), -32767.0f, 32767.0f);
    out[i] = base::SaturatingCast<int16_t>(x);  // Toward zero; a NaN becomes 0.
  }
  return true;
}

}  // namespace speech::fenra::hmm
