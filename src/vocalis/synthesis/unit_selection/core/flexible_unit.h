// Units and models in the flexible form that the text voice file fills. A unit is one stretch of
// recorded speech with its place in the recordings; a model groups the units of one base type that
// share a context description.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/unit_selection/core/acoustic_characterisation.h"
#include "vocalis/synthesis/unit_selection/core/manhattan_target_features_flexible.h"

namespace speech::fenra {

// Where a unit lies in the recordings, as the memory-mapped voices store it per unit.
struct UnitIds {
  uint16_t start_pm = 0;     // The unit's first pitchmark in its recording.
  uint16_t filename_id = 0;  // The recording in the composite audio file.
  uint8_t num_pm_to_mid = 0;
  uint8_t spare_mid = 0;
  uint8_t num_pm_to_end = 0;
  uint8_t spare_end = 0;
  uint32_t model_id = 0;
  int32_t unit_id = 0;        // The unit's index in its voice.
  uint32_t prev_unit_id = 0;  // The unit that preceded it in the recordings.
};
static_assert(sizeof(UnitIds) == 20);

// Writes the ids as integer features, under their own names.
void UnitIdsToTreeMap(const UnitIds& ids, TreeMap* features);

using Characterisations = std::map<std::string, std::unique_ptr<AcousticCharacterisation>>;

class FlexibleUnit {
 public:
  FlexibleUnit() = default;
  // With its own, empty feature map.
  explicit FlexibleUnit(bool owns_features);

  // Takes the characterisation, replacing one of the same name.
  void SetAcousticCharacterisation(const std::string& name,
                                   std::unique_ptr<AcousticCharacterisation> value);
  // Null, with an error, when there is none of that name.
  const AcousticCharacterisation* GetAcousticCharacterisation(const std::string& name) const;
  const Characterisations& characterisations() const { return characterisations_; }

  // The ids, the recording's file name, the three times and every characterisation, as features.
  void ToTreeMap(const std::string& filename, TreeMap* features) const;

  TreeMap* features() const { return features_; }

  UnitIds ids;
  // When non-zero the text writer leaves out the unit's audio lines.
  uint32_t marker = 0;
  // Seconds in the recording, as the voice file gives them; -1 when not given.
  float start = -1;
  float end = -1;
  float mid = -1;

 private:
  std::unique_ptr<TreeMap> own_features_;
  TreeMap* features_ = nullptr;
  Characterisations characterisations_;
};

class FlexibleModel {
 public:
  int32_t id() const { return id_; }
  void set_id(int32_t id) { id_ = id; }
  uint16_t base_type_id() const { return base_type_id_; }
  void set_base_type_id(uint16_t id) { base_type_id_ = id; }
  const std::string& name() const { return name_; }
  // A list of key=value pairs separated by ";".
  void set_name(std::string name) { name_ = std::move(name); }

  int num_units() const { return static_cast<int>(units_.size()); }
  int32_t unit(int i) const { return units_[i]; }
  const std::vector<int32_t>& units() const { return units_; }
  void set_units(std::vector<int32_t> units) { units_ = std::move(units); }

  // The context description; not owned.
  TreeMap* features() const { return features_; }
  void set_features(TreeMap* features) { features_ = features; }

  // Makes the map's "desc" (created when absent, and empty) a copy of the model's features.
  bool CopyDescriptionTo(TreeMap* map) const;

  Characterisations characterisations;
  // Two strings that start empty and that nothing here reads or writes.
  std::string spare_strings[2];
  // The model's target features, made and freed with it; nothing here fills them.
  ManhattanTargetFeaturesFlexible target_features;

 private:
  TreeMap* features_ = nullptr;
  std::vector<int32_t> units_;
  std::string name_;
  int32_t id_ = 0;
  uint16_t base_type_id_ = 0;
};

// Models or units, allocated once, each with a feature map of its own index.
template <typename Element>
class FlexibleContainer {
 public:
  // Makes n elements and n empty feature maps, with a size of 0. False, changing nothing, when the
  // container was already allocated.
  bool Allocate(int n);
  // Allocates n elements, all in use. False when the container was already allocated.
  bool SetSize(int n);

  int size() const { return size_; }
  int capacity() const { return static_cast<int>(elements_.size()); }
  Element& at(int i) { return elements_[i]; }
  const Element& at(int i) const { return elements_[i]; }
  TreeMap& features(int i) { return features_[i]; }
  const TreeMap& features(int i) const { return features_[i]; }

 private:
  std::vector<Element> elements_;
  std::vector<TreeMap> features_;
  int size_ = 0;
  bool allocated_ = false;
};

using FlexibleModelContainer = FlexibleContainer<FlexibleModel>;
using FlexibleUnitContainer = FlexibleContainer<FlexibleUnit>;

extern template class FlexibleContainer<FlexibleModel>;
extern template class FlexibleContainer<FlexibleUnit>;

}  // namespace speech::fenra
