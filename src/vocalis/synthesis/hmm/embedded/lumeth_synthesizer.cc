#include "vocalis/synthesis/hmm/embedded/lumeth_synthesizer.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/framework/log/require.h"
#include "vocalis/synthesis/vocoder/mlsa/spectral_math.h"

namespace speech::fenra::hmm {

bool LumethSynthesizer::Initialize(const HmmVoice& voice, const SynthesisControlParams& params,
                                   int type) {
  type_ = type;
  frame_counter_ = 0;
  const LumethPrerequisiteData* tables = voice.vocoder_prerequisite();
  if (tables == nullptr) {
    FENRA_LOG_ERROR("The voice has no tables for the harmonic vocoder");
    return false;
  }
  const int period = voice.signal().frame_period;
  const float rate = static_cast<float>(voice.signal().sample_rate);
  switch (type) {
    case kExcitationLumethMcep:
      REQUIRE(LumethCreator<SpectralSamplerForMcep>(*tables, period, rate, rate, &lumeth_));
      break;
    case kExcitationLumethMcepBandAp:
      REQUIRE(LumethCreator<SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>(
          *tables, period, rate, rate, &lumeth_));
      break;
    case kExcitationLumethMlspBandAp:
      REQUIRE(LumethCreator<SpectralSamplerForMelLspWithBandAperiodicities>(*tables, period, rate,
                                                                            rate, &lumeth_));
      break;
    default:
      FENRA_LOG_ERROR("Unrecognized lumeth synthesizer");
      return false;
  }
  REQUIRE(SetParameters(params));
  return true;
}

bool LumethSynthesizer::SetParameters(const SynthesisControlParams& params) {
  REQUIRE(lumeth_.spectral_processor()->set_maximum_voiced_frequency(
      params.lumeth_maximum_voiced_frequency));
  REQUIRE(lumeth_.spectral_processor()->set_aperiodicity_boost(params.lumeth_aperiodicity_boost));
  REQUIRE(lumeth_.dsp_engine()->set_modulation_factor(params.lumeth_modulation_factor));
  lumeth_.spectral_sampler()->set_unvoiced_scale(params.lumeth_unvoiced_scale_factor);
  REQUIRE(lumeth_.spectral_sampler()->set_phase_dispersion(params.lumeth_phase_dispersion));
  REQUIRE(lumeth_.spectral_sampler()->set_postfilter_enhancement_factor(params.postfilter_coef));
  // The strongest shortenings of the duration setting act on the vocoder's timeline as well:
  // -6 halves it, -7 takes it to 0.4.
  if (params.dur_factor <= -6) {
    const float duration_scaling_factor = 0.5f + (params.dur_factor + 6) * 0.1f;
    REQUIRE(lumeth_.SetDurationScalingFactor(duration_scaling_factor));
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
  REQUIRE(LspPostfilter(lsp, lsp, params.postfilter_coef, params.num_pf_iter, lsp_order));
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
  REQUIRE(ProcessSpectralParameters(params, &amplitudes_));
  REQUIRE(lumeth_.PushFrameParameters(amplitudes_, {}, aperiodicities_, f0));
  REQUIRE(lumeth_.PullFrameWaveform(&waveform_));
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
