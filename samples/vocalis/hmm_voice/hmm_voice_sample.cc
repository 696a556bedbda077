#include "samples/vocalis/hmm_voice/hmm_voice_sample.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <vector>

#include <google/protobuf/text_format.h>

#include "base/logging.h"

#include "samples/vocalis/english/english_front_end.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace samples {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kSampleRate = 16000;
constexpr double kAlpha = 0.42;
constexpr int kStatic = kHmmVoiceCepstralOrder + 1;
constexpr int kWindows = 3;
constexpr char kWindowText[] = "1 1\n3 -0.5 0 0.5\n3 1 -2 1\n";

// What a phone sounds like: three resonances (Hz), the log gain of its spectrum and its voicing.
struct PhoneSound {
  const char* phone;
  double formants[3];
  double log_gain;
  bool voiced;
};

// Adult male formants of the vowels as the textbooks list them; consonants by their place and
// manner, the unvoiced ones quieter and higher.
constexpr PhoneSound kSounds[] = {
    {"aa", {730, 1090, 2440}, 0, true},      {"ae", {660, 1720, 2410}, 0, true},
    {"ah", {520, 1190, 2390}, 0, true},      {"ao", {570, 840, 2410}, 0, true},
    {"aw", {660, 1200, 2500}, 0, true},      {"ay", {700, 1400, 2500}, 0, true},
    {"eh", {530, 1840, 2480}, 0, true},      {"er", {490, 1350, 1690}, 0, true},
    {"ey", {480, 2000, 2600}, 0, true},      {"ih", {390, 1990, 2550}, 0, true},
    {"iy", {270, 2290, 3010}, 0, true},      {"ow", {500, 900, 2400}, 0, true},
    {"oy", {550, 1000, 2400}, 0, true},      {"uh", {440, 1020, 2240}, 0, true},
    {"uw", {300, 870, 2240}, 0, true},       {"b", {200, 1100, 2200}, -2, true},
    {"ch", {2500, 4000, 5500}, -2.5, false}, {"d", {200, 1700, 2600}, -2, true},
    {"dh", {1400, 4500, 6500}, -2.5, true},  {"f", {1500, 4000, 6500}, -3, false},
    {"g", {200, 2000, 2500}, -2, true},      {"hh", {500, 1500, 2500}, -3, false},
    {"jh", {2500, 4000, 5500}, -2, true},    {"k", {1800, 2500, 4000}, -2.5, false},
    {"l", {360, 1300, 2700}, -0.5, true},    {"m", {280, 1000, 2200}, -1, true},
    {"n", {280, 1600, 2600}, -1, true},      {"ng", {280, 2300, 2750}, -1, true},
    {"p", {800, 1500, 2500}, -3, false},     {"r", {420, 1300, 1600}, -0.5, true},
    {"s", {4500, 6000, 7000}, -2, false},    {"sh", {2500, 4000, 5500}, -2, false},
    {"t", {3000, 4500, 6000}, -2.5, false},  {"th", {1400, 4500, 6500}, -3, false},
    {"v", {1500, 4000, 6500}, -2, true},     {"w", {300, 700, 2200}, -0.5, true},
    {"y", {270, 2200, 3000}, -0.5, true},    {"z", {4500, 6000, 7000}, -1.5, true},
    {"zh", {2500, 4000, 5500}, -1.5, true},
};
// Silence is a faint noise floor, as in a recording, rather than digital zeros.
constexpr PhoneSound kSilence = {"sil", {500, 1500, 2500}, -6, false};
constexpr double kBandwidths[] = {60, 90, 150};  // Hz.
// The resonators' log magnitude spans some 12 nepers from the first formant to 8 kHz, beyond what
// the vocoder's filter reproduces faithfully once its postfilter has sharpened it; half of it
// keeps the formants where they are within a range that the filter follows.
constexpr double kShapeScale = 0.5;
// The level of a vowel (log gain 0): its RMS for excitation of unit power, on the 16-bit scale.
constexpr double kVowelRms = 4000;

// The models: every phone of the front end, then silence.
std::vector<PhoneSound> Sounds() {
  std::vector<PhoneSound> sounds;
  std::vector<std::string> phones = EnglishVowels();
  for (const std::string& consonant : EnglishConsonants()) phones.push_back(consonant);
  for (const std::string& phone : phones) {
    for (const PhoneSound& sound : kSounds) {
      if (phone == sound.phone) sounds.push_back(sound);
    }
  }
  sounds.push_back(kSilence);
  return sounds;
}

// ln |1 / A(e^jw)| of the resonators, A = prod (1 - 2 r cos(theta) z^-1 + r^2 z^-2).
double LogMagnitude(const PhoneSound& sound, double w) {
  double log_magnitude = sound.log_gain;
  for (int i = 0; i < 3; ++i) {
    const double r = std::exp(-kPi * kBandwidths[i] / kSampleRate);
    const double theta = 2 * kPi * sound.formants[i] / kSampleRate;
    const double re = 1 - 2 * r * std::cos(theta) * std::cos(w) + r * r * std::cos(2 * w);
    const double im = 2 * r * std::cos(theta) * std::sin(w) - r * r * std::sin(2 * w);
    log_magnitude -= 0.5 * std::log(re * re + im * im);
  }
  return log_magnitude;
}

// The all-pass warping of the frequency w by `alpha`; -alpha undoes it.
double Warp(double w, double alpha) {
  return std::atan2((1 - alpha * alpha) * std::sin(w),
                    (1 + alpha * alpha) * std::cos(w) - 2 * alpha);
}

// The mel-cepstrum: ln |H| = sum c_k cos(k w~) on the all-pass warped frequency w~. The shape
// (c_1 ..) is the resonators' scaled by kShapeScale; c_0 sets the RMS that the sound's log gain
// asks for, exp(log gain) * kVowelRms, the mean of |H|^2 taken over the linear frequency.
std::vector<double> MelCepstrum(const PhoneSound& sound) {
  constexpr int kGrid = 512;
  std::vector<double> cepstrum(kStatic, 0);
  for (int n = 0; n < kGrid; ++n) {
    const double warped = kPi * (n + 0.5) / kGrid;
    const double log_magnitude = LogMagnitude(sound, Warp(warped, -kAlpha));
    for (int k = 1; k < kStatic; ++k) {
      cepstrum[k] += 2 * kShapeScale * log_magnitude * std::cos(k * warped) / kGrid;
    }
  }
  double power = 0;
  for (int n = 0; n < kGrid; ++n) {
    const double warped = Warp(kPi * (n + 0.5) / kGrid, kAlpha);
    double log_shape = 0;
    for (int k = 1; k < kStatic; ++k) log_shape += cepstrum[k] * std::cos(k * warped);
    power += std::exp(2 * log_shape) / kGrid;
  }
  cepstrum[0] = sound.log_gain + std::log(kVowelRms) - 0.5 * std::log(power);
  return cepstrum;
}

void AppendInt(std::string* out, int32_t value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);  // The voice file is little-endian, as is every host we run on.
  out->append(bytes, 4);
}

void AppendFloat(std::string* out, float value) {
  char bytes[4];
  std::memcpy(bytes, &value, 4);
  out->append(bytes, 4);
}

std::string Section(const std::string& name, const std::string& value) {
  return "<" + name + ">\n" + value + "\n</" + name + ">\n";
}

// Per state a chain of questions over the centre phone, one leaf per model.
std::string Trees(const char* stream, const std::vector<PhoneSound>& sounds, int trees) {
  std::string text = "<" + std::string(stream) + ">\n";
  const int phones = static_cast<int>(sounds.size()) - 1;
  for (int i = 0; i < phones; ++i) {
    text += "QS C-" + std::string(sounds[i].phone) + " { \"*-" + sounds[i].phone + "+*\" }\n";
  }
  for (int s = 0; s < trees; ++s) {
    const std::string leaf = std::string("\"") + stream + "_s" + std::to_string(s + 2) + "_";
    text += "{*}[" + std::to_string(s + 2) + "]\n{\n";
    for (int i = 0; i < phones; ++i) {
      const std::string no =
          i + 1 < phones ? std::to_string(-(i + 1)) : leaf + std::to_string(phones + 1) + "\"";
      text += std::to_string(-i) + " C-" + sounds[i].phone + " " + no + " " + leaf +
              std::to_string(i + 1) + "\"\n";
    }
    text += "}\n";
  }
  return text + "</" + stream + ">\n";
}

// The five bands of 16 kHz: a voiced phone is periodic low down and noisier higher up.
constexpr int kBands = 5;
constexpr float kVoicedAperiodicity[kBands] = {-30, -25, -15, -8, -3};  // dB.

std::string Models(const std::vector<PhoneSound>& sounds, bool mixed_excitation) {
  const int count = static_cast<int>(sounds.size());
  std::string out;
  AppendInt(&out, kHmmVoiceStates);
  // Durations: per model its mean in every state, then its variances.
  AppendInt(&out, count);
  for (const PhoneSound& sound : sounds) {
    const bool vowel = sound.log_gain == 0;  // Only vowels are at full strength.
    const float means[] = {3, 4, 6, 4, 3};
    for (int s = 0; s < kHmmVoiceStates; ++s) {
      AppendFloat(&out, vowel ? means[s] : sound.log_gain < -5 ? 4 : means[s] / 2 + 0.5f);
    }
    for (int s = 0; s < kHmmVoiceStates; ++s) AppendFloat(&out, 1);
  }
  // The spectrum: statics, then deltas and accelerations of mean 0.
  AppendInt(&out, kStatic * kWindows);
  for (int s = 0; s < kHmmVoiceStates; ++s) AppendInt(&out, count);
  for (int s = 0; s < kHmmVoiceStates; ++s) {
    for (const PhoneSound& sound : sounds) {
      const std::vector<double> cepstrum = MelCepstrum(sound);
      // The edge states lean towards quieter onsets and offsets.
      const double edge = (s == 0 || s == kHmmVoiceStates - 1) ? -0.5 : 0;
      for (int k = 0; k < kStatic; ++k) AppendFloat(&out, cepstrum[k] + (k == 0 ? edge : 0));
      for (int k = kStatic; k < kStatic * kWindows; ++k) AppendFloat(&out, 0);
      for (int k = 0; k < kStatic * kWindows; ++k) {
        AppendFloat(&out, k == 0 ? 0.1f : k < kStatic ? 0.01f : 0.001f);
      }
    }
  }
  if (mixed_excitation) {
    AppendInt(&out, kBands * kWindows);
    for (int s = 0; s < kHmmVoiceStates; ++s) AppendInt(&out, count);
    for (int s = 0; s < kHmmVoiceStates; ++s) {
      for (const PhoneSound& sound : sounds) {
        for (int k = 0; k < kBands * kWindows; ++k) {
          AppendFloat(&out, k < kBands && sound.voiced ? kVoicedAperiodicity[k] : 0);
        }
        for (int k = 0; k < kBands * kWindows; ++k) AppendFloat(&out, k < kBands ? 1 : 0.1f);
      }
    }
  }
  // Log F0 about 110 Hz, rising to the middle state; voiced models only.
  AppendInt(&out, kWindows);
  for (int s = 0; s < kHmmVoiceStates; ++s) AppendInt(&out, count);
  const float contour[] = {-0.03f, 0, 0.04f, 0.02f, -0.02f};
  for (int s = 0; s < kHmmVoiceStates; ++s) {
    for (const PhoneSound& sound : sounds) {
      const float voiced = sound.voiced ? 1.0f : 0.0f;
      for (int d = 0; d < kWindows; ++d) {
        AppendFloat(&out, d == 0 ? std::log(110.0f) + contour[s] : 0);
        AppendFloat(&out, d == 0 ? 0.01f : 0.0005f);
        AppendFloat(&out, voiced);
        AppendFloat(&out, 1 - voiced);
      }
    }
  }
  return out;
}

}  // namespace

std::string HmmVoiceFile(bool mixed_excitation) {
  const std::vector<PhoneSound> sounds = Sounds();
  std::string file = std::string(speech::fenra::kVoiceHeaderWord) + "2\r\n";
  file += "<QUARN-HMM-VOICE>\n" + Section("COMPRESSION", "0") + "<DSP>\n" +
          Section("VOICE-TYPE", mixed_excitation ? "5" : "0") +
          Section("SAMPLE-RATE", std::to_string(kSampleRate)) + Section("FRAME-PERIOD", "80") +
          Section("FREQ-WARPING", "0.42") + Section("MGC-GAMMA-STAGE", "0") + "</DSP>\n";
  const std::string excitation_trees = mixed_excitation ? Trees("me", sounds, kHmmVoiceStates) : "";
  const std::string excitation_windows = mixed_excitation ? Section("me", kWindowText) : "";
  file += "<TREES>\n" + Trees("mcp", sounds, kHmmVoiceStates) + excitation_trees +
          Trees("lf0", sounds, kHmmVoiceStates) + Trees("dur", sounds, 1) + "</TREES>\n";
  file += "<MODELS>\n" + Models(sounds, mixed_excitation) + "\n</MODELS>\n";
  file += "<WINDOW-COEFFS>\n" + Section("mcp", kWindowText) + excitation_windows +
          Section("lf0", kWindowText) + "</WINDOW-COEFFS>\n</QUARN-HMM-VOICE>\n";
  return file;
}

std::string HmmVoiceParams(const std::string& synthesis_method, const std::string& excitation) {
  std::string vowels, consonants;
  for (const std::string& vowel : EnglishVowels()) vowels += " \"" + vowel + "\"";
  for (const std::string& consonant : EnglishConsonants()) consonants += " \"" + consonant + "\"";
  return "phone_defs.all { \"sil\"" + vowels + consonants + " } ;\n" + "phone_defs.vowel {" +
         vowels + " } ;\n" + "phone_defs.consonant {" + consonants + " } ;\n" +
         "word_type.function { \"the\" \"a\" } ;\n"
         "features.stress { \"0\" \"1\" \"2\" } ;\n"
         "specification.syllable.this { \"stress\" } ;\n"
         "label_features.stress \"S\" ;\n"
         "unit_type \"phone\" ;\n"
         "synthesis_method \"" +
         synthesis_method + "\" ;\n" +
         (excitation.empty() ? "" : "hmms.excitation_type \"" + excitation + "\" ;\n");
}

void WriteHmmVoice(const std::string& folder, const std::string& synthesis_method,
                   const std::string& excitation) {
  WriteEnglishFrontEnd(folder);
  std::ofstream(folder + "/voice.hmm", std::ios::binary) << HmmVoiceFile(!excitation.empty());
  std::ofstream(folder + "/voice.params") << HmmVoiceParams(synthesis_method, excitation);
}

sarno::PipelineDef HmmVoicePipeline(const std::string& subfolder) {
  const std::string at = subfolder.empty() ? "" : subfolder + "/";
  sarno::PipelineDef definition = EnglishPipeline(subfolder);
  // The engine's utterance becomes a fenra2 one, and its pronunciations the synthesis stage's
  // input, which gives the events in place of the front end's last stream.
  auto* streams = definition.mutable_stream();
  for (int i = 0; i < streams->size(); ++i) {
    if (streams->Get(i).name() == "controller_events") {
      streams->DeleteSubrange(i, 1);
      break;
    }
  }
  for (sarno::ConnectionDef& connect : *definition.mutable_connect()) {
    if (connect.to() == "controller_events") connect.set_to("to_fenra2");
  }
  const std::string voice =
      "resource { name: 'voice_config' classname: 'TreeMapConfigResource' params {"
      " [speech.tts.TreeMapConfigResourceParams.id] { data_sources { path: '" +
      at +
      "voice.params' } } } }"
      "resource { name: 'hmm_voice' classname: 'HmmVoiceResource' params {"
      " [speech.tts.HmmVoiceResourceParams.id] { data_source { path: '" +
      at +
      "voice.hmm' } treemap_config_ref: 'voice_config' } } }"
      "resource { name: 'synthesizer' classname: 'Fenra1HybridSynthesizerResource' params {"
      " [speech.tts.Fenra1HybridSynthesizerResourceParams.id] {"
      " treemap_config_ref: 'voice_config' hmm_voice_ref: 'hmm_voice' } } }"
      "stream { name: 'to_fenra2' classname: 'NewUtteranceToFenra2ConverterStream' }"
      "stream { name: 'pronunciations' classname: 'Fenra2UtteranceToEventStream' params {"
      " [speech.tts.UtteranceToEventParams.id] { event_type: TTS_EVENT_PRONUNCIATIONS_READY } } }"
      "stream { name: 'controller_events' classname: 'Fenra1HybridSynthesizerStream' params {"
      " [speech.tts.ResourceReferenceParams.id] {"
      " treemap_config_ref: 'voice_config' fenra1_hybrid_synth_ref: 'synthesizer'"
      " phonology_ref: 'phonology' } } }"
      "connect { from: 'to_fenra2' to: 'pronunciations' }"
      "connect { from: 'pronunciations' to: 'controller_events' }";
  sarno::PipelineDef stages;
  CHECK(google::protobuf::TextFormat::ParseFromString(voice, &stages)) << voice;
  definition.MergeFrom(stages);
  return definition;
}

}  // namespace samples
