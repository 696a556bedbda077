#include "vocalis/synthesis/vocoder/vocoding/vocoding.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"
#include "base/numeric.h"
#include "vocalis/engine/utterance/audio_buffers.h"
#include "vocalis/framework/log/require.h"

namespace speech::tts {
namespace {

using fenra::Lumeth;

// Linear aperiodicities are taken to dB from this floor.
constexpr float kSmallestLinearAperiodicity = 1e-9f;

bool IsBandApType(DspCoderType type) {
  return type == PROC_TYPE_SWOP_APR_MGC_LF0 || type == PROC_TYPE_SWOP_APR_MGC_LF0_D_A;
}

bool IsDbApType(DspCoderType type) {
  return type == PROC_TYPE_SWOP_APR_LF0 || type == PROC_TYPE_SWOP_APR_LF0_D_A;
}

}  // namespace

bool Vocoding::Init(const VocodingData* data, float output_sample_rate) {
  voicemod_ = nullptr;
  last_voicemod_ = nullptr;
  vocoding_data_ = data;
  // The data's dsp type selects one vocoder, which is made anew below. The other two are dropped
  // too, so that the active vocoder is simply the one that is there (see ActiveLumeth): kept, they
  // would never be used again, since only the type of the data in hand selects, and they differ
  // from dropped ones only in the memory they hold.
  mcep_bandap_lumeth_.reset();
  mlsp_bandap_lumeth_.reset();
  mcep_ap_lumeth_.reset();
  const DspCoderType type = data->dsp_type();
  if (IsBandApType(type) && data->use_mel_lsp()) {
    REQUIRE_AS(
        InitLumeth(&mlsp_bandap_lumeth_, output_sample_rate,
                   fenra::LumethCreator<fenra::SpectralSamplerForMelLspWithBandAperiodicities>),
        "InitLumeth( mlsp_bandap_lumeth_.get(), output_sample_rate)");
    return true;
  }
  if (IsBandApType(type)) {
    REQUIRE_AS(
        InitLumeth(
            &mcep_bandap_lumeth_, output_sample_rate,
            fenra::LumethCreator<fenra::SpectralSamplerForMcepWithBandAperiodicitiesAndPostFilter>),
        "InitLumeth( mcep_bandap_lumeth_.get(), output_sample_rate)");
    return true;
  }
  if (IsDbApType(type)) {
    REQUIRE_AS(
        InitLumeth(
            &mcep_ap_lumeth_, output_sample_rate,
            fenra::LumethCreator<fenra::SpectralSamplerForMcepWithDbAperiodicitiesAndPostFilter>),
        "InitLumeth( mcep_ap_lumeth_.get(), output_sample_rate)");
    return true;
  }
  return false;
}

bool Vocoding::InitLumeth(std::unique_ptr<Lumeth>* lumeth, float output_sample_rate,
                          bool (*creator)(const fenra::LumethPrerequisiteData&, int, float, float,
                                          Lumeth*)) {
  *lumeth = std::make_unique<Lumeth>();
  REQUIRE_AS(creator(vocoding_data_->precomputed(), vocoding_data_->frame_period(),
                     vocoding_data_->input_sample_rate(), output_sample_rate, lumeth->get()),
             "fenra::LumethCreator( vocoding_data_->precomputed(), "
             "vocoding_data_->frame_period(), vocoding_data_->input_sample_rate(), "
             "output_sample_rate, lumeth)");
  REQUIRE_AS((*lumeth)->SetParams(vocoding_data_->lumeth_params()),
             "lumeth->SetParams(vocoding_data_->lumeth_params())");
  (*lumeth)->set_morphing_palette(&vocoding_data_->morphing_palette());
  REQUIRE_AS((*lumeth)->SetMorphing(""), "lumeth->SetMorphing(vocoding_data_->morphing_palette())");
  return true;
}

Lumeth* Vocoding::ActiveLumeth() const {
  if (mcep_bandap_lumeth_ != nullptr) return mcep_bandap_lumeth_.get();
  if (mlsp_bandap_lumeth_ != nullptr) return mlsp_bandap_lumeth_.get();
  return mcep_ap_lumeth_.get();
}

// The active vocoder as the failure lines name it.
const char* Vocoding::ActiveLumethName() const {
  if (mcep_bandap_lumeth_ != nullptr) return "mcep_bandap_lumeth_.get()";
  if (mlsp_bandap_lumeth_ != nullptr) return "mlsp_bandap_lumeth_.get()";
  return "mcep_ap_lumeth_.get()";
}

int32_t Vocoding::output_sample_rate() const {
  const Lumeth* lumeth = ActiveLumeth();
  if (lumeth == nullptr) return -1;
  return static_cast<int32_t>(lumeth->spectral_sampler()->output_sample_rate());
}

bool Vocoding::FindVoicemodInUtterance(const Utterance& utt, int frame_index, int spec_index) {
  last_voicemod_ = voicemod_;
  voicemod_ = nullptr;
  const ParametricSynthesisData& data = utt.parametric_synthesis_data();
  if (spec_index < 0) {
    if (data.output_size() == 0 || frame_index >= data.output(0).frame_size()) return true;
    const auto& frame = data.output(0).frame(frame_index);
    if (!frame.links().has_parent()) return true;
    spec_index = frame.links().parent();
  }
  if (spec_index < 0) return true;
  // A missing link anywhere up the tree means no voice modification for the frame.
  const auto& specs = data.input().target_spec();
  if (spec_index >= specs.size() || !specs[spec_index].links().has_parent()) return true;
  const LinguisticStructure& linguistic = utt.linguistic();
  const int phoneme = specs[spec_index].links().parent();
  if (phoneme < 0 || phoneme >= linguistic.phonemes_size()) return true;
  if (!linguistic.phonemes(phoneme).links().has_parent()) return true;
  const int syllable = linguistic.phonemes(phoneme).links().parent();
  if (syllable < 0 || syllable >= linguistic.syllables_size()) return true;
  if (!linguistic.syllables(syllable).links().has_parent()) return true;
  const int word = linguistic.syllables(syllable).links().parent();
  if (word < 0 || word >= linguistic.words_size()) return true;
  if (linguistic.words(word).has_voice_mod()) voicemod_ = &linguistic.words(word).voice_mod();
  return true;
}

bool Vocoding::ExtractProsodyFactorsFromUtterance(float* duration_scale_factor,
                                                  float* f0_scale_factor) {
  *duration_scale_factor = 1;
  *f0_scale_factor = 1;
  if (voicemod_ == nullptr) return true;
  if (voicemod_->has_f0_scale()) *f0_scale_factor = voicemod_->f0_scale();
  if (voicemod_->has_dur_scale()) *duration_scale_factor = voicemod_->dur_scale();
  return true;
}

bool Vocoding::VocoderParamToSpeechFrame(const VocoderParam& input, int frame_index,
                                         fenra::SpeechFrame* frame) {
  const int amplitude_size = vocoding_data_->amplitude_size();
  const int aperiodicity_size = vocoding_data_->aperiodicity_size();
  REQUIRE_GT(amplitude_size, 0);
  REQUIRE_GT(aperiodicity_size, 0);
  // Frames shorter than the layout are refused rather than read past their end.
  REQUIRE_GE(input.amplitude_size(), amplitude_size);
  REQUIRE_GE(input.aperiodicity_size(), aperiodicity_size);

  std::vector<float> amplitude(input.amplitude().begin(),
                               input.amplitude().begin() + amplitude_size);
  if (vocoding_data_->has_log_magnitudes()) {
    const Eigen::VectorXf mcep =
        vocoding_data_->mcep_converter().cc_ml() *
        Eigen::Map<const Eigen::VectorXf>(amplitude.data(), amplitude_size);
    amplitude.assign(mcep.data(), mcep.data() + mcep.size());
  }
  std::vector<float> aperiodicity(input.aperiodicity().begin(),
                                  input.aperiodicity().begin() + aperiodicity_size);
  if (vocoding_data_->use_linear_ap()) {
    for (float& v : aperiodicity) {
      v = 20 * std::log10(std::clamp(v, kSmallestLinearAperiodicity, 1.0f));
    }
  }
  const float f0 = input.voiced() ? std::exp(input.log_f0()) : 0;
  REQUIRE_AS(frame->Initialize(vocoding_data_->input_sample_rate(), frame_index, amplitude, {},
                               aperiodicity, f0),
             "speech_frame->Initialize(vocoding_data_->input_sample_rate(), frame_index, "
             "amplitude, phase, aperiodicity, f0)");
  return true;
}

bool Vocoding::SetMorphing(const SpeechMorphingTargets& targets, Lumeth* lumeth) {
  for (const SpeechMorphingTarget& target : targets.target()) {
    REQUIRE(target.has_reference());
    if (target.type() != SpeechMorphingTarget::VOICE_TIMBRE_USING_ODFWW) continue;
    REQUIRE(lumeth->SetMorphing(target.reference()));
  }
  return true;
}

bool Vocoding::SetMorphing(const Utterance& utt, Lumeth* lumeth) {
  bool applied = false;
  if (utt.sentence().has_morphing()) {
    REQUIRE(SetMorphing(utt.sentence().morphing(), lumeth));
    applied = true;
  }
  if (voicemod_ != nullptr) {
    // The word's targets, set at its first frame, still hold unless a sentence target came
    // between; then they are set again, so that they last for the whole word.
    if (voicemod_ == last_voicemod_ && !applied) return true;
    for (const AdvancedVoiceMod& advanced : voicemod_->advanced()) {
      REQUIRE(SetMorphing(advanced.morphing(), lumeth));
      applied = true;
    }
  }
  if (!applied) REQUIRE(lumeth->SetMorphing(""));
  return true;
}

bool Vocoding::PushFrameAndPullAudio(const fenra::SpeechFrame& frame, float f0_scale_factor,
                                     float duration_scale_factor, Lumeth* lumeth,
                                     std::vector<float>* waveform) {
  REQUIRE(lumeth->SetF0ScalingFactor(f0_scale_factor));
  REQUIRE(lumeth->SetDurationScalingFactor(duration_scale_factor));
  REQUIRE_AS(lumeth->PushFrameParameters(frame.raw_amplitudes, frame.raw_phases,
                                         frame.raw_aperiodicities, frame.f0),
             "lumeth->PushFrameParameters( frame.raw_amplitudes, frame.raw_phases, "
             "frame.raw_aperiodicities, frame.f0)");
  waveform->clear();
  std::vector<float> buffer;
  while (true) {
    REQUIRE(lumeth->PullFrameWaveform(&buffer));
    if (buffer.empty()) return true;
    waveform->insert(waveform->end(), buffer.begin(), buffer.end());
  }
}

bool Vocoding::RunOneFrame(const Utterance& utt, const VocoderParam& input, int frame_index,
                           int spec_index, std::vector<float>* waveform) {
  REQUIRE(FindVoicemodInUtterance(utt, frame_index, spec_index));
  float duration_scale_factor = 1;
  float f0_scale_factor = 1;
  REQUIRE_AS(ExtractProsodyFactorsFromUtterance(&duration_scale_factor, &f0_scale_factor),
             "ExtractProsodyFactorsFromUtterance( &duration_scale_factor, &f0_scale_factor)");
  fenra::SpeechFrame frame;
  REQUIRE(VocoderParamToSpeechFrame(input, frame_index, &frame));
  Lumeth* lumeth = ActiveLumeth();
  if (lumeth == nullptr) return false;
  if (!SetMorphing(utt, lumeth)) {
    LOG(ERROR) << "Error: !(SetMorphing(utt, " << ActiveLumethName() << "))";
    return false;
  }
  if (!PushFrameAndPullAudio(frame, f0_scale_factor, duration_scale_factor, lumeth, waveform)) {
    LOG(ERROR) << "Error: !(PushFrameAndPullAudio(frame, f0_scale_factor, duration_scale_factor, "
               << ActiveLumethName() << ", waveform))";
    return false;
  }
  return true;
}

bool Vocoding::SetPitchmarksAndVoicings(Utterance* utt) const {
  const Lumeth* lumeth = ActiveLumeth();
  if (lumeth == nullptr) return false;
  ParametricSynthesisOutput* output = utt->mutable_parametric_synthesis_data()->mutable_output(0);
  for (const int end : lumeth->period_ends()) output->add_pitchmark(end);
  for (const bool voiced : lumeth->period_voicing()) output->add_voicing(voiced);
  return true;
}

bool Vocoding::Run(Utterance* utt) {
  const int frames = utt->parametric_synthesis_data().output_size() > 0
                         ? utt->parametric_synthesis_data().output(0).frame_size()
                         : 0;
  REQUIRE_COMPARISON(frames, "utt->parametric_synthesis_data().output(0).frame_size()", >, 0, "0");
  std::vector<int16_t> samples;
  std::vector<float> waveform;
  for (int t = 0; t < frames; ++t) {
    const VocoderParam& vocoder_param =
        utt->parametric_synthesis_data().output(0).frame(t).vocoder_param();
    REQUIRE_AS(RunOneFrame(*utt, vocoder_param, t, -1, &waveform),
               "RunOneFrame(*utt, vocoder_param, t, -1, &waveform)");
    // Truncated towards zero and held to 16 bits, as the chunks are: the output stage already
    // keeps the samples within range, and a conversion of one beyond it would be undefined.
    for (const float x : waveform) samples.push_back(base::SaturatingCast<int16_t>(x));
  }
  FillAudioBufferFromWaveform(samples, output_sample_rate(), utt->mutable_audio());
  REQUIRE(SetPitchmarksAndVoicings(utt));
  return true;
}

}  // namespace speech::tts
