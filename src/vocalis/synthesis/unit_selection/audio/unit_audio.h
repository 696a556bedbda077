// One selected unit's audio as it travels from the audio collection through PSOLA and joint
// smoothing to concatenation: its samples with a few more on either side, its pitchmarks and
// voicing, and where it starts, joins and ends.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_item.h"
#include "vocalis/synthesis/unit_selection/audio/time_warper.h"

namespace speech::fenra {

class AudioCollection;

// The name of the item's map that holds its selected unit: "path_<n>" for the search path that the
// item names in "nbest_use_path" (an alternative chosen for its words), else `path`. Everything
// that reads an item's unit reads it from there, so that it describes the unit that is played.
std::string SelectedUnitPath(const LinguisticItem& item, const std::string& path);

struct UnitAudio {
  UnitAudio() = default;
  UnitAudio(const UnitAudio&) = delete;
  UnitAudio& operator=(const UnitAudio&) = delete;
  UnitAudio(UnitAudio&&) = default;
  UnitAudio& operator=(UnitAudio&&) = default;

  // Keeps the item; `spec_features` becomes its own map, or the map nested under `key` when the
  // key is not empty (null when there is none).
  void SetItem(LinguisticItem* item, std::string_view key);
  // A deep copy; the copy's time warper is built anew from the same instants.
  std::unique_ptr<UnitAudio> Clone() const;
  // Empties the audio and drops the time warper, keeping the item and the positions.
  void Clear();

  float sample_rate = 0;  // Hz.
  // The index of the unit's first sample in its recording.
  int32_t first_sample = 0;
  // Sample positions relative to the first sample. The last sample index is the pitchmark after
  // the last one, and the unit's last sample.
  int32_t first_pitchmark = 0;
  int32_t join_sample = 0;
  int32_t last_pitchmark = 0;
  int32_t last_sample_index = 0;
  int32_t span = 0;  // From the first pitchmark to the last sample index.

  LinguisticItem* item = nullptr;    // Not owned.
  TreeMap* spec_features = nullptr;  // Not owned: filename_id, start_pm, num_pm_to_mid/end.

  std::vector<int16_t> samples;
  // On entry to a read their sizes are the numbers of extra samples wanted; afterwards they hold
  // them, or are empty.
  std::vector<int16_t> extension_before;
  std::vector<int16_t> extension_after;
  std::vector<int32_t> pitchmarks;        // Relative to the first sample.
  std::vector<bool> voicing;              // One flag per pitchmark.
  AudioCollection* collection = nullptr;  // Not owned.
  std::unique_ptr<TimeWarper> time_warper;

  // The joint smoother's cache of each edge's spectral envelope and energy.
  std::vector<float> left_envelope;
  float left_energy = 0;
  std::vector<float> right_envelope;
  float right_energy = 0;
};

}  // namespace speech::fenra
