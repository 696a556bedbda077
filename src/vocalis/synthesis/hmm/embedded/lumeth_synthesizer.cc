#include "vocalis/synthesis/hmm/embedded/lumeth_synthesizer.h"

#include <algorithm>
#include <string>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"

namespace speech::fenra::hmm {
namespace {

// What the failure lines call the vocoder of each type.
const char* VocoderName(int type) {
  switch (type) {
    case kExcitationLumethMcep:
      return "lumeth_mcep_";
    case kExcitationLumethMcepBandAp:
      return "lumeth_mcep_band_ap_";
    default:
      return "lumeth_mlsp_band_ap_";
  }
}

bool IsLumethType(int type) {
  return type == kExcitationLumethMcep || type == kExcitationLumethMcepBandAp ||
         type == kExcitationLumethMlspBandAp;
}

}  // namespace

bool LumethSynthesizer::Initialize(const HmmVoice& voice, const SynthesisControlParams& params,
                                   int type) {
  type_ = type;
  frame_counter_ = 0;
  if (!IsLumethType(type)) {
    LOG(ERROR) << "Unrecognized lumeth synthesizer";
    return false;
  }
  const LumethPrerequisiteData* tables = voice.vocoder_prerequisite();
  if (tables == nullptr) {
    FENRA_LOG_ERROR("The voice has no tables for the harmonic vocoder");
    return false;
  }
  const int period = voice.signal().frame_period;
  const float rate = static_cast<float>(voice.signal().sample_rate);
  bool created = false;
  switch (type) {
    case kExcitationLumethMcep:
      created = LumethCreator<SpectralSamplerForMcep>(*tables, period, rate, rate, &lumeth_);
      break;
    case kExcitationLumethMcepBandAp:
      created = LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
          *tables, period, rate, rate, &lumeth_);
      break;
    case kExcitationLumethMlspBandAp:
      created = LumethCreator<SpectralSamplerForMelLspWithBandAperiodicities>(*tables, period, rate,
                                                                              rate, &lumeth_);
      break;
    default:
      break;
  }
  const std::string name = VocoderName(type);
  if (!created) {
    LOG(ERROR) << "Error: !((LumethCreator<float>( *prerequisite_data_, voice.GetFramePeriod(), "
                  "voice.GetSampleRate(), &"
               << name << ")))";
    return false;
  }
  if (!SetParameters(params)) {
    LOG(ERROR) << "Error: !(SetParameters(cfg, &" << name << "))";
    return false;
  }
  return true;
}

bool LumethSynthesizer::SetParameters(const SynthesisControlParams& params) {
  REQUIRE_AS(lumeth_.spectral_processor()->set_maximum_voiced_frequency(
                 params.lumeth_maximum_voiced_frequency),
             "lumeth->spectral_processor()->set_maximum_voiced_frequency( "
             "cfg.lumeth_maximum_voiced_frequency)");
  REQUIRE_AS(
      lumeth_.spectral_processor()->set_aperiodicity_boost(params.lumeth_aperiodicity_boost),
      "lumeth->spectral_processor()->set_aperiodicity_boost( cfg.lumeth_aperiodicity_boost)");
  REQUIRE_AS(lumeth_.dsp_engine()->set_modulation_factor(params.lumeth_modulation_factor),
             "lumeth->dsp_engine()->set_modulation_factor( cfg.lumeth_modulation_factor)");
  lumeth_.spectral_sampler()->set_unvoiced_scale(params.lumeth_unvoiced_scale_factor);
  REQUIRE_AS(lumeth_.spectral_sampler()->set_phase_dispersion(params.lumeth_phase_dispersion),
             "lumeth->spectral_sampler()->set_phase_dispersion( cfg.lumeth_phase_dispersion)");
  REQUIRE_AS(lumeth_.spectral_sampler()->set_postfilter_enhancement_factor(params.postfilter_coef),
             "lumeth->spectral_sampler()->set_postfilter_enhancement_factor(cfg.beta)");
  // The strongest shortenings of the duration setting act on the vocoder's timeline as well:
  // -6 halves it, -7 takes it to 0.4.
  if (params.dur_factor <= -6) {
    const float duration_scaling_factor = 0.5f + (params.dur_factor + 6) * 0.1f;
    REQUIRE_AS(lumeth_.SetDurationScalingFactor(duration_scaling_factor),
               "lumeth->SetDurationScalingFactor(duration_scaling_factor)");
  }
  return true;
}

bool LumethSynthesizer::ProcessSpectralParameters(const SynthesisControlParams& params,
                                                  std::vector<float>* amplitudes) const {
  if (type_ != kExcitationLumethMlspBandAp) return true;
  const int lsp_order = static_cast<int>(amplitudes->size()) - 1;
  REQUIRE(lsp_order > 0);
  float* lsp = amplitudes->data();
  lsp[0] = std::max(lsp[0], 1e-15f);
  LspStabilize(lsp + 1, lsp_order, 1e-4f);
  REQUIRE_AS(LspPostfilter(lsp, lsp, params.postfilter_coef, params.num_pf_iter, lsp_order),
             "LSPPostfilter( lsp, lsp, cfg.beta, cfg.num_pf_iter, lsp_order)");
  LspStabilize(lsp + 1, lsp_order, 1e-4f);
  return true;
}

bool LumethSynthesizer::SynthesizeFramePeriod(const SynthesisControlParams& params,
                                              const FrameStream& spectrum,
                                              const FrameStream* aperiodicity, float f0,
                                              float* output, bool* has_audio) {
  amplitudes_ = spectrum.output();
  if (aperiodicity != nullptr) {
    aperiodicities_ = aperiodicity->output();
  } else {
    aperiodicities_.clear();
  }
  REQUIRE_AS(ProcessSpectralParameters(params, &amplitudes_),
             "ProcessSpectralParameters(synth_cfg, f0, &raw_amplitudes)");
  if (!IsLumethType(type_)) {
    // No vocoder was made: the frame has no samples.
    FENRA_LOG_ERROR("Unrecognized type of Lumeth vocoder.");
    waveform_.clear();
    *has_audio = false;
    ++frame_counter_;
    return true;
  }
  const std::string name = VocoderName(type_);
  if (!lumeth_.PushFrameParameters(amplitudes_, {}, aperiodicities_, f0)) {
    LOG(ERROR) << "Error: !(" << name
               << ".PushFrameParameters( raw_amplitudes, kEmpty, raw_aperiodicities, f0))";
    return false;
  }
  if (!lumeth_.PullFrameWaveform(&waveform_)) {
    LOG(ERROR) << "Error: !(" << name << ".PullFrameWaveform(&waveform))";
    return false;
  }
  *has_audio = !waveform_.empty();
  std::copy(waveform_.begin(), waveform_.end(), output);
  ++frame_counter_;
  return true;
}

bool LumethSynthesizer::StartUtterance(const SynthesisControlParams& params,
                                       const std::vector<float>& initial_f0s, FrameStream* spectrum,
                                       FrameStream* aperiodicity, float* output, bool* has_audio) {
  REQUIRE(!initial_f0s.empty());
  if (aperiodicity != nullptr) aperiodicity->Prime();
  spectrum->Prime();
  if (!IsLumethType(type_)) {
    FENRA_LOG_ERROR("Wrong vocoder.");
    return false;
  }
  lumeth_.Reset();
  frame_counter_ = 0;
  return SynthesizeFramePeriod(params, *spectrum, aperiodicity, initial_f0s[0], output, has_audio);
}

bool LumethSynthesizer::NextFrame(const SynthesisControlParams& params, float f0,
                                  FrameStream* spectrum, FrameStream* aperiodicity, float* output,
                                  bool* has_audio) {
  if (aperiodicity != nullptr) aperiodicity->Advance();
  spectrum->Advance();
  return SynthesizeFramePeriod(params, *spectrum, aperiodicity, f0, output, has_audio);
}

}  // namespace speech::fenra::hmm
