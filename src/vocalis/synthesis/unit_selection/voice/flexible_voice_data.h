// The flexible unit-selection voice as a text file of tagged, whitespace-separated tokens: the
// voice data (recording names and distance tables), then the base types, the models and the units.
// The readers validate counts and links as they load, so that a loaded inventory can be walked
// without further checks.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/unit_selection/audio/composite_audio.h"
#include "vocalis/synthesis/unit_selection/core/base_type.h"
#include "vocalis/synthesis/unit_selection/core/distance_table.h"
#include "vocalis/synthesis/unit_selection/core/flexible_unit.h"

namespace speech::fenra {

// What a voice keeps beside its units, in one of several stored forms.
class VoiceDataInterface {
 public:
  virtual ~VoiceDataInterface() = default;

  virtual bool Initialize(const TreeMap& params, const void* context) = 0;
  virtual bool Save(tts::FileResource& file) = 0;
  virtual bool Load(tts::FileResource& file) = 0;
  virtual bool LoadMapped(tts::FileResource& file) = 0;
  virtual bool SaveMapped(tts::FileResource& file) = 0;
  virtual void CopyFrom(const VoiceDataInterface& source) = 0;
};

// The voice data of a flexible voice, read from and written to its text form.
class BuildTimeVoiceData : public VoiceDataInterface {
 public:
  // Keeps the context; the params are not used.
  bool Initialize(const TreeMap& params, const void* context) override;
  // The voice-data section: the recording names and the distance tables, when there are any.
  bool Save(tts::FileResource& file) override;
  bool Load(tts::FileResource& file) override;
  // The flexible form has no mapped layout: both log an error and return false.
  bool LoadMapped(tts::FileResource& file) override;
  bool SaveMapped(tts::FileResource& file) override;
  void CopyFrom(const VoiceDataInterface& source) override {}

  // The recording's index in the composite audio, in 16 bits: a name the composite does not hold
  // gives 65535. Without a composite audio, 0 and a warning.
  uint16_t FilenameToId(const std::string& name) const;
  // Without a composite audio this is fatal.
  std::string IdToFilename(int id) const;

  void set_composite_audio(const CompositeAudio* audio) { composite_audio_ = audio; }
  const CompositeAudio* composite_audio() const { return composite_audio_; }

  // The names of the characterisations that every unit carries, in the first unit's order.
  std::vector<std::string>& characterisation_names() { return characterisation_names_; }
  const std::vector<std::string>& characterisation_names() const { return characterisation_names_; }
  std::vector<std::string>& filenames() { return filenames_; }
  const std::vector<std::string>& filenames() const { return filenames_; }
  // Null when the voice has none.
  const DistanceTables* distance_tables() const { return distance_tables_.get(); }
  void set_distance_tables(std::unique_ptr<DistanceTables> tables) {
    distance_tables_ = std::move(tables);
  }
  const void* context() const { return context_; }

 private:
  std::vector<std::string> characterisation_names_;
  std::vector<std::string> filenames_;
  const CompositeAudio* composite_audio_ = nullptr;
  std::unique_ptr<DistanceTables> distance_tables_;
  const void* context_ = nullptr;
};

using FlexibleBasetypeContainer = std::vector<std::unique_ptr<FlexibleBaseType>>;

// Everything the text voice file holds after its header line.
struct FlexibleInventory {
  BuildTimeVoiceData data;
  FlexibleBasetypeContainer basetypes;
  FlexibleModelContainer models;
  FlexibleUnitContainer units;

  // The four sections in order, stopping at the first that fails, and then the links between
  // them: every model id, base-type id and unit id must name an element that exists. A unit whose
  // recording the composite audio does not hold loads with the recording id 65535; Save refuses
  // such a unit, since it has no recording name to write.
  bool Load(tts::FileResource& file);
  bool Save(tts::FileResource& file);
};

// The section readers and writers. A reader that fails keeps what it built so far.
bool LoadBasetypes(tts::FileResource& file, FlexibleBasetypeContainer* basetypes);
bool SaveBasetypes(const FlexibleBasetypeContainer& basetypes, tts::FileResource& file);
bool LoadModels(tts::FileResource& file, FlexibleModelContainer* models);
bool SaveModels(const FlexibleModelContainer& models, tts::FileResource& file);
// The first unit's characterisation names are appended to the voice data's.
bool LoadUnits(tts::FileResource& file, BuildTimeVoiceData* data, FlexibleUnitContainer* units);
// Each unit is written with its model's base-type name and with the voice data's characterisations.
bool SaveUnits(const FlexibleInventory& inventory, tts::FileResource& file);

}  // namespace speech::fenra
