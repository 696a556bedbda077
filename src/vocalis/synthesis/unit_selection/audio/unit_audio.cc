#include "vocalis/synthesis/unit_selection/audio/unit_audio.h"

namespace speech::fenra {

std::string SelectedUnitPath(const LinguisticItem& item, const std::string& path) {
  const Val* chosen = item.Find("nbest_use_path");
  return chosen == nullptr ? path : "path_" + std::to_string(chosen->AsInt());
}

void UnitAudio::SetItem(LinguisticItem* new_item, std::string_view key) {
  item = new_item;
  spec_features = nullptr;
  if (item == nullptr) return;
  if (key.empty()) {
    spec_features = &item->features();
    return;
  }
  const Val* nested = item->features().Find(key);
  if (nested != nullptr) spec_features = const_cast<Val*>(nested)->AsMap();
}

std::unique_ptr<UnitAudio> UnitAudio::Clone() const {
  auto copy = std::make_unique<UnitAudio>();
  copy->sample_rate = sample_rate;
  copy->first_sample = first_sample;
  copy->first_pitchmark = first_pitchmark;
  copy->join_sample = join_sample;
  copy->last_pitchmark = last_pitchmark;
  copy->last_sample_index = last_sample_index;
  copy->span = span;
  copy->item = item;
  copy->spec_features = spec_features;
  copy->samples = samples;
  copy->extension_before = extension_before;
  copy->extension_after = extension_after;
  copy->pitchmarks = pitchmarks;
  copy->voicing = voicing;
  copy->collection = collection;
  if (time_warper != nullptr) {
    copy->time_warper =
        std::make_unique<TimeWarper>(time_warper->analysis_times(), time_warper->synthesis_times());
  }
  copy->left_envelope = left_envelope;
  copy->left_energy = left_energy;
  copy->right_envelope = right_envelope;
  copy->right_energy = right_energy;
  return copy;
}

void UnitAudio::Clear() {
  samples.clear();
  extension_before.clear();
  extension_after.clear();
  pitchmarks.clear();
  voicing.clear();
  time_warper.reset();
}

}  // namespace speech::fenra
