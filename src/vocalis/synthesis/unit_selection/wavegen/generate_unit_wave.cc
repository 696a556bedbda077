#include "vocalis/synthesis/unit_selection/wavegen/generate_unit_wave.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "vocalis/synthesis/unit_selection/wavegen/concatenative_wave_synthesizer.h"

namespace speech::fenra {
namespace {

constexpr char kVoicemodKey[] = "voicemod";
constexpr int kInitialSeconds = 3;  // The whole waveform's first size, grown a second at a time.

void ReadBool(const TreeMap& map, const char* key, void (tts::WavegenConfig::*set)(bool),
              tts::WavegenConfig* settings) {
  if (const Val* value = map.Find(key)) (settings->*set)(value->AsBool());
}

// The compression type's names; any other text leaves the setting at its default.
void ReadCompressionType(const Val& value, tts::WavegenConfig* settings) {
  const std::string& name = value.AsString();
  if (name == "non") {
    settings->set_dynamic_range_compression_type(tts::WavegenConfig::NO_DYNAMIC_RANGE_COMPRESSION);
  } else if (name == "linear") {
    settings->set_dynamic_range_compression_type(
        tts::WavegenConfig::LINEAR_DYNAMIC_RANGE_COMPRESSION);
  } else if (name == "adaptive") {
    settings->set_dynamic_range_compression_type(
        tts::WavegenConfig::ADAPTIVE_DYNAMIC_RANGE_COMPRESSION);
  }
}

tts::WavegenConfig ReadSettings(const TreeMap& params) {
  tts::WavegenConfig settings;
  if (const Val* smoothing = params.Find("joint_smoothing"); smoothing && smoothing->AsMap()) {
    const TreeMap& flags = *smoothing->AsMap();
    ReadBool(flags, "use_prosodic_joint_smoothing",
             &tts::WavegenConfig::set_use_prosodic_joint_smoothing, &settings);
    ReadBool(flags, "use_pitch_joint_smoothing", &tts::WavegenConfig::set_use_pitch_joint_smoothing,
             &settings);
    ReadBool(flags, "use_duration_joint_smoothing",
             &tts::WavegenConfig::set_use_duration_joint_smoothing, &settings);
    ReadBool(flags, "use_spectral_joint_smoothing",
             &tts::WavegenConfig::set_use_spectral_joint_smoothing, &settings);
  }
  if (const Val* gain = params.Find("output_gain")) settings.set_output_gain(gain->AsFloat());
  if (const Val* type = params.Find("dynamic_range_compression_type")) {
    ReadCompressionType(*type, &settings);
  }
  if (const Val* voicemod = params.Find(kVoicemodKey); voicemod && voicemod->AsMap()) {
    const TreeMap& map = *voicemod->AsMap();
    tts::WavegenConfig::VoicemodConfig* config = settings.mutable_voicemod();
    if (const Val* diagnostics = map.Find("output_diagnostics")) {
      config->set_save_diagnostics(diagnostics->AsBool());
    }
    if (const Val* warping = map.Find("frequency_warping_factor")) {
      config->set_frequency_warping_factor(warping->AsFloat());
    }
  }
  return settings;
}

}  // namespace

GenerateUnitWave::GenerateUnitWave(const TreeMap& params, const AudioCollection* audio,
                                   PhoneProperty phone_property)
    : settings_(ReadSettings(params)), audio_(audio), phone_property_(std::move(phone_property)) {
  // Voice modification looks its parameters up under "voicemod" itself, so the copy keeps the key.
  if (const Val* voicemod = params.Find(kVoicemodKey); voicemod && voicemod->AsMap()) {
    voicemod_params_.SetVal(kVoicemodKey, *voicemod);
  }
  if (const Val* path_id = params.Find("spec_path_id")) spec_path_id_ = path_id->AsInt();
  path_ = "path_" + std::to_string(spec_path_id_);
}

bool GenerateUnitWave::UseJointSmoothing() const {
  return settings_.use_prosodic_joint_smoothing() || settings_.use_spectral_joint_smoothing();
}

bool GenerateUnitWave::PrepareVoiceModification(LinguisticUtterance* utterance) {
  return voice_modification_.ApplyVoiceModification(audio_, path_, voicemod_params_, utterance);
}

bool GenerateUnitWave::GenerateWhole(SynthesisRequest* request) {
  const int rate = audio_->resource().SampleRate();
  request->waveform = std::make_unique<WaveformHolder>();
  Waveform* waveform = request->waveform->Mutable();
  waveform->sample_rate = rate;
  std::vector<int16_t>& samples = waveform->samples;
  samples.assign(static_cast<size_t>(kInitialSeconds) * rate, 0);
  request->tracks[kUnitTrack] = std::make_unique<Track>();
  request->path_id = spec_path_id_;

  LinguisticUtterance* utterance = request->utterance.get();
  const bool use_voice_modification = PrepareVoiceModification(utterance);
  ConcatenativeWaveSynthesizer synthesizer(settings_, phone_property_, audio_, spec_path_id_);
  synthesizer.Initialize(UseJointSmoothing(), use_voice_modification, request->new_utt.get(),
                         utterance, nullptr);
  size_t written = 0;
  while (synthesizer.Advance()) {
    if (written == samples.size()) samples.resize(samples.size() + rate, 0);
    samples[written++] = synthesizer.NextSample();
  }
  samples.resize(written);
  if (!utterance->phonemes().empty()) CopyDiphoneEnds(utterance);
  // A unit that could not be loaded cut the waveform short; reporting success would hand the
  // caller part of the utterance as if it were all of it.
  return !synthesizer.failed();
}

int GenerateUnitWave::GenerateChunk(SynthesisRequest* request, int16_t* buffer, int count,
                                    UnitSelectionSynthesisState* state) {
  if (state->status == UnitSelectionSynthesisState::kFailed ||
      state->status == UnitSelectionSynthesisState::kFinished) {
    return 0;
  }
  LinguisticUtterance* utterance = request->utterance.get();
  bool use_voice_modification = false;
  bool use_joint_smoothing = false;
  if (state->status == UnitSelectionSynthesisState::kNew) {
    use_voice_modification = PrepareVoiceModification(utterance);
    use_joint_smoothing = UseJointSmoothing();
    request->path_id = spec_path_id_;
  }
  std::fill(buffer, buffer + std::max(count, 0), 0);
  ConcatenativeWaveSynthesizer synthesizer(settings_, phone_property_, audio_, spec_path_id_);
  synthesizer.Initialize(use_joint_smoothing, use_voice_modification, nullptr, utterance, state);
  int written = 0;
  while (written < count && synthesizer.Advance()) buffer[written++] = synthesizer.NextSample();
  return written;
}

}  // namespace speech::fenra
