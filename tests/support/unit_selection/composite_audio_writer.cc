#include "tests/support/unit_selection/composite_audio_writer.h"

#include <cmath>
#include <cstring>

namespace test_support {
namespace {

constexpr double kPi = 3.14159265358979323846;

void Append(std::string* out, uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) out->push_back(static_cast<char>(value >> (8 * i) & 0xff));
}

int NameBytes(int version) { return version >= 3 ? 256 : 32; }
int OffsetBytes(int version) { return version == 1 ? 4 : 8; }

// A resonance's gain at a frequency: a simple peak of 150 Hz bandwidth.
double FormantGain(double frequency, double formant) {
  const double bandwidth = 150;
  const double d = (frequency - formant) / bandwidth;
  return 1 / (1 + d * d);
}

}  // namespace

std::string CompositeAudioBytes(const std::vector<Recording>& recordings,
                                const CompositeLayout& layout) {
  std::string out;
  out.push_back(0);
  out.push_back(0);  // 16-bit linear samples.
  out.push_back(static_cast<char>(layout.sample_rate_code));
  out.push_back(static_cast<char>(layout.version));
  Append(&out, layout.magic, 4);
  if (layout.version == 4) Append(&out, layout.checksum, 4);
  Append(&out, recordings.size(), 4);
  const int name_bytes = NameBytes(layout.version);
  const int offset_bytes = OffsetBytes(layout.version);
  uint64_t offset = out.size() + recordings.size() * (name_bytes + 3 * offset_bytes);
  for (const Recording& recording : recordings) {
    std::string name = recording.name.substr(0, name_bytes);
    name.resize(name_bytes, '\0');
    out += name;
    const uint64_t pitchmark_offset = offset + 2 * recording.samples.size();
    const uint64_t voicing_offset = pitchmark_offset + 4 * recording.pitchmarks.size();
    Append(&out, offset, offset_bytes);
    Append(&out, pitchmark_offset, offset_bytes);
    Append(&out, voicing_offset, offset_bytes);
    offset = voicing_offset + recording.voicing.size();
  }
  for (const Recording& recording : recordings) {
    for (int16_t sample : recording.samples) Append(&out, static_cast<uint16_t>(sample), 2);
    for (int32_t pitchmark : recording.pitchmarks)
      Append(&out, static_cast<uint32_t>(pitchmark), 4);
    for (uint8_t flag : recording.voicing) out.push_back(static_cast<char>(flag));
  }
  return out;
}

Recording SyntheticVowel(const std::string& name, float f0_hz, float formant1_hz, float formant2_hz,
                         int num_periods, int sample_rate, float amplitude) {
  Recording recording;
  recording.name = name;
  const int period = static_cast<int>(std::lround(sample_rate / f0_hz));
  const double f0 = static_cast<double>(sample_rate) / period;
  const int num_harmonics = static_cast<int>(sample_rate / 2 / f0) - 1;
  std::vector<double> gains(num_harmonics + 1);
  double total = 0;
  for (int h = 1; h <= num_harmonics; ++h) {
    gains[h] = FormantGain(h * f0, formant1_hz) + 0.5 * FormantGain(h * f0, formant2_hz);
    total += gains[h];
  }
  const int length = period * num_periods;
  recording.samples.resize(length);
  for (int n = 0; n < length; ++n) {
    double value = 0;
    for (int h = 1; h <= num_harmonics; ++h)
      value += gains[h] * std::cos(2 * kPi * h * f0 * n / sample_rate);
    recording.samples[n] = static_cast<int16_t>(std::lround(amplitude * value / total));
  }
  for (int k = 0; k < num_periods; ++k) recording.pitchmarks.push_back(k * period);
  recording.voicing.assign(num_periods, 1);
  return recording;
}

std::vector<Recording> SyntheticVowelVoice() {
  return {SyntheticVowel("a", 125, 700, 1200, 40), SyntheticVowel("i", 160, 300, 2300, 50),
          SyntheticVowel("u", 100, 350, 800, 30)};
}

speech::fenra::TreeMap SyntheticVowelVoiceParams() {
  static constexpr const char* kLines[] = {
      R"(phone_defs.all { "sil" "a" "i" "u" } ; phone_defs.vowel { "a" "i" "u" } ;)",
      R"(phone_defs.voiced { "a" "i" "u" } ; phone_defs.consonant { } ;)",
      R"(phone_defs.open { "a" } ; phone_defs.close { "i" "u" } ;)",
      R"(phone_defs.front { "i" } ; phone_defs.back { "u" } ; phone_defs.rank 3 ;)",
      R"(phone_defs.stop { } ; phone_defs.affricate { } ; phone_defs.fricative { } ;)",
      R"(phone_defs.nasal { } ;)",
      R"(word_type.function { } ; features.stress { "0" "1" } ; language "xx" ;)",
      R"(unit_type "diphone" ;)",
      R"(joint_smoothing.use_prosodic_joint_smoothing false ;)",
      R"(joint_smoothing.use_spectral_joint_smoothing false ;)",
      R"(output_gain 1.0 ; dynamic_range_compression_type "linear" ;)",
      R"(voicemod.output_diagnostics false ; voicemod.frequency_warping_factor 1.0 ;)",
  };
  speech::fenra::TreeMap params;
  for (const char* line : kLines) speech::fenra::TreeMap::ParseDefinitions(line, &params);
  return params;
}

}  // namespace test_support
