#include "vocalis/synthesis/unit_selection/audio/statistical_audio_collection.h"

#include <cmath>

#include "base/logging.h"
#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

const tts::ParametricSynthesisOutput& ParametricOutput(const tts::Utterance& utterance) {
  const tts::ParametricSynthesisData& data = utterance.parametric_synthesis_data();
  return data.output_size() > 0 ? data.output(0)
                                : tts::ParametricSynthesisOutput::default_instance();
}

}  // namespace

float UnitEnergy(const UnitAudio& unit) {
  if (unit.samples.empty()) return 0.0f;
  float sum = 0;
  for (int16_t sample : unit.samples) sum += static_cast<float>(sample) * sample;
  return std::sqrt(sum / unit.samples.size());
}

bool AudioBufferToSamples(const tts::AudioBuffer& audio, std::vector<int16_t>* samples) {
  const std::string& bytes = audio.samples();
  if (bytes.size() % 2 != 0) {
    LOG(ERROR) << "condition failed: audio.size() (" << bytes.size()
               << ") == sizeof(int16) * number_samples (" << bytes.size() / 2 * 2 << ").";
    return false;
  }
  samples->resize(bytes.size() / 2);
  for (size_t i = 0; i < samples->size(); ++i) {
    (*samples)[i] = static_cast<int16_t>(static_cast<uint8_t>(bytes[2 * i]) |
                                         static_cast<uint8_t>(bytes[2 * i + 1]) << 8);
  }
  return true;
}

bool StatisticalAudioCollection::ReadSamplesAndPitchmarks(UnitAudio* unit) const {
  const int spec = ItemIndex(unit->item);
  const auto& units = utterance_->statistical_concatenative_data().unit_specification();
  bool found = false;
  for (const auto& specification : units) found = found || specification.spec_id() == spec;
  const auto& timing = ParametricOutput(*utterance_).timing();
  if (!found || spec + 1 >= timing.size()) {
    LOG(ERROR) << "Error: !(spec_index < num_statistical_units)";
    return false;
  }
  const float half_rate = static_cast<float>(utterance_->audio().sample_rate()) / 2;
  const int start = base::SaturatingCast<int>(
      (timing[spec].start_seconds() + timing[spec].end_seconds()) * half_rate);
  const int end = base::SaturatingCast<int>(
      (timing[spec + 1].start_seconds() + timing[spec + 1].end_seconds()) * half_rate);
  if (!ReadPitchmarks(start, end, unit)) {
    FENRA_LOG_ERROR(
        "ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read pitchmarks and voicings "
        "from parametric synthesis data: start_sample_index = %d, end_sample_index = %d",
        start, end);
    return false;
  }
  if (!ReadSamples(unit)) {
    FENRA_LOG_ERROR(
        "ReadSamplesAndPitchmarks: Unsuccessful attempt was made to read statistical unit audio "
        "waveform.");
    return false;
  }
  return true;
}

bool StatisticalAudioCollection::ReadPitchmarks(int start, int end, UnitAudio* unit) const {
  const tts::ParametricSynthesisOutput& output = ParametricOutput(*utterance_);
  const auto& marks = output.pitchmark();
  int first = 0;
  int last = 0;
  for (int i = 0; i < marks.size() && marks[i] <= end; ++i) {
    if (marks[i] < start) first = i + 1;
    if (marks[i] < end) last = i;
  }
  // The mark before the first is the unit's first sample, and the one after the last its end.
  if (!(first < last) || first < 1 || last + 1 >= marks.size() ||
      output.voicing_size() < last + 1) {
    LOG(ERROR) << "Error: !(first_pm < last_pm)";
    return false;
  }
  const int origin = marks[first - 1];
  unit->first_sample = origin;
  unit->pitchmarks.clear();
  for (int i = first; i <= last; ++i) unit->pitchmarks.push_back(marks[i] - origin);
  unit->first_pitchmark = marks[first] - origin;
  unit->last_pitchmark = marks[last] - origin;
  unit->last_sample_index = marks[last + 1] - origin;
  unit->join_sample = marks[(first + last) / 2] - origin;
  unit->voicing.assign(last - first + 1, false);
  for (int j = 0; j <= last - first; ++j) unit->voicing[j] = output.voicing(first + j);
  return true;
}

bool StatisticalAudioCollection::ReadSamples(UnitAudio* unit) const {
  std::vector<int16_t> audio;
  if (!AudioBufferToSamples(utterance_->audio(), &audio)) return false;
  const int64_t a = unit->first_sample;
  const int64_t z = a + unit->last_sample_index;
  const auto before = static_cast<int64_t>(unit->extension_before.size());
  const auto after = static_cast<int64_t>(unit->extension_after.size());
  if (!(a < z) || a - before < 0 || z + after >= static_cast<int64_t>(audio.size())) {
    LOG(ERROR) << "Error: !(start_sample_index < end_sample_index)";
    return false;
  }
  unit->samples.assign(audio.begin() + a, audio.begin() + z + 1);
  unit->extension_before.assign(audio.begin() + (a - before), audio.begin() + a);
  unit->extension_after.assign(audio.begin() + z + 1, audio.begin() + z + 1 + after);
  if (unit_target_energy_ > 0 && !ScaleSamples(unit)) {
    LOG(ERROR) << "Error: !(ScaleSamples(unit_audio))";
    return false;
  }
  return true;
}

bool StatisticalAudioCollection::ScaleSamples(UnitAudio* unit) const {
  const float energy = UnitEnergy(*unit);
  if (energy < kEnergyScalingThreshold || unit_target_energy_ < kEnergyScalingThreshold) {
    LOG(ERROR) << "Error: unit_energy < kEnergyScalingThreshold || unit_target_energy_ < "
                  "kEnergyScalingThreshold";
    return false;
  }
  const float gain = unit_target_energy_ / energy;
  for (auto* part : {&unit->samples, &unit->extension_before, &unit->extension_after}) {
    for (int16_t& sample : *part) sample = base::SaturatingCast<int16_t>(sample * gain);
  }
  return true;
}

}  // namespace speech::fenra
