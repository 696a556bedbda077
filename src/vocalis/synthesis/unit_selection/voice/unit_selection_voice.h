// The unit-selection voices: one interface over three storage layouts. The flexible voice is read
// from its text file and carries every feature; the D and DI voices map packed records out of a
// binary file and are compiled from a flexible voice. `CreateUnitSelectionVoice` picks the layout
// that a voice's params name.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"
#include "vocalis/synthesis/unit_selection/voice/cost_function_set.h"
#include "vocalis/synthesis/unit_selection/voice/fast_records.h"
#include "vocalis/synthesis/unit_selection/voice/flexible_voice_data.h"
#include "vocalis/synthesis/unit_selection/voice/memory_mapped_container.h"

namespace speech::fenra {

class UnitSelectionVoice {
 public:
  enum DataKind { kFlexible = 0, kFast = 1 };
  // What `Describe` reports on.
  enum Record {
    kBasetypeRecord = 0,
    kModelRecord = 1,
    kUnitRecord = 2,
    kNumBasetypes = 3,
    kNumModels = 4,
    kNumUnits = 5,
    kRecordingUnits = 6,
  };

  explicit UnitSelectionVoice(DataKind kind) : data_kind_(kind) {}
  UnitSelectionVoice(const UnitSelectionVoice&) = delete;
  UnitSelectionVoice& operator=(const UnitSelectionVoice&) = delete;
  virtual ~UnitSelectionVoice() = default;

  // The voice header line, then the text form (flexible) or nothing more (fast).
  virtual bool Save(tts::FileResource& file) = 0;
  // The voice header line, then the fast voice's containers and voice-data block.
  virtual bool SaveBinary(tts::FileResource& file) = 0;
  // Reads what follows the header line, in the text form.
  virtual bool Load(tts::FileResource& file) = 0;
  // Maps what follows the header line; the file must stay open as long as the voice.
  virtual bool LoadMemoryMapped(tts::FileResource& file) = 0;
  // Whether units are diphones ("unit_type"), and the attributes compiled from the params.
  bool Initialize(const TreeMap& params);
  // Initialize, then the voice data's settings, then the units that "unit_exclude" lists. The
  // voice data takes this voice's own attributes, which Initialize compiles from these same params:
  // they are what the synthesizer compiles from them for itself, and they live as long as the
  // voice data that points at them, so no attributes are passed in.
  virtual bool Configure(const TreeMap& params) = 0;
  // Compiles a flexible voice into this layout.
  virtual bool ConvertFrom(const FlexibleInventory& source) = 0;

  virtual int NumBasetypes() const = 0;
  virtual int NumModels() const = 0;
  virtual int NumUnits() const = 0;
  virtual const BaseType& basetype(int i) const = 0;
  virtual UnitIds unit_ids(int i) const = 0;

  // One record, a count or a recording's units, as features.
  TreeMap Describe(Record kind, int index) const;
  // The first base type of that name, or null.
  const BaseType* FindBasetype(const std::string& name) const;
  bool IsUnitExcluded(int unit) const {
    return unit >= 0 && unit < static_cast<int>(excluded_.size()) && excluded_[unit];
  }
  // The units of one recording in recording order, following each unit's link to the one before
  // it from the recording's last unit back to its first. Empty, with an error, for a recording the
  // voice has no unit of, or links that do not lead from the last unit to the first.
  std::vector<int> UnitsOfRecording(int filename_id) const;

  // Gives every specification item its target record under "fast_mf", built from the item's
  // model features ("mf"; none count as empty) with `attributes`' symbols: a fast voice packs
  // them into a model record (see TargetRecordValue), the flexible voice keeps a copy of them.
  // False, with an error, when a flexible target's features have no "name"; that item gets no
  // record and the others still do.
  virtual bool PrepareTargets(LinguisticUtterance* utterance,
                              const LinguisticAttributes& attributes) const = 0;
  // Removes what the target records, the target cost and the search leave on the specification
  // items once the units are chosen: "model_scores", "model_scores_diag", "unit_scores",
  // "fast_mf" and "dynamic_unit".
  static void ReleaseTargets(LinguisticUtterance* utterance);

  DataKind data_kind() const { return data_kind_; }
  bool diphone_units() const { return diphone_units_; }
  const LinguisticAttributes& attributes() const { return attributes_; }

 protected:
  void ApplyUnitExclusions(const TreeMap& params);
  virtual void DescribeModel(int index, TreeMap* features) const = 0;
  virtual void DescribeUnit(int index, TreeMap* features) const = 0;
  bool WriteHeader(tts::FileResource& file) const;

  LinguisticAttributes attributes_;

 private:
  DataKind data_kind_;
  bool diphone_units_ = false;
  std::vector<bool> excluded_;
};

// The voice data of the fast voices: the weights of their target and join costs; the DI voice
// also keeps the square-root table of its join cost.
template <bool kQuantised>
class FastVoiceData : public VoiceDataInterface {
 public:
  // The context is the voice's linguistic attributes, already compiled. False, with an error,
  // when the params lack the join weights (see CostFunctionSetManhattan::Initialize).
  bool Initialize(const TreeMap& params, const void* context) override {
    attributes_ = static_cast<const LinguisticAttributes*>(context);
    return costs_.Initialize(params, attributes_);
  }
  bool Save(tts::FileResource& file) override { return true; }
  bool Load(tts::FileResource& file) override { return false; }
  bool LoadMapped(tts::FileResource& file) override {
    return !kQuantised || ReadSquareRootBlock(file, &square_roots_);
  }
  bool SaveMapped(tts::FileResource& file) override {
    return !kQuantised || WriteSquareRootBlock(square_roots_, file);
  }
  void CopyFrom(const VoiceDataInterface& source) override {
    if (kQuantised) square_roots_ = SquareRootTable();
  }

  const std::vector<uint8_t>& square_roots() const { return square_roots_; }
  const LinguisticAttributes* attributes() const { return attributes_; }
  const CostFunctionSetManhattan& costs() const { return costs_; }

 private:
  CostFunctionSetManhattan costs_;
  std::vector<uint8_t> square_roots_;
  const LinguisticAttributes* attributes_ = nullptr;
};
using FastVoiceDataD = FastVoiceData<false>;
using FastVoiceDataDI = FastVoiceData<true>;

struct FlexibleVoiceTraits {};
struct DVoiceTraits {
  using Unit = DUnit;
  using VoiceData = FastVoiceDataD;
};
template <int kCoefficients>
struct ParameterizedDIVoiceTraits {
  using Unit = DIUnit<kCoefficients>;
  using VoiceData = FastVoiceDataDI;
};

// A fast voice over mapped records.
template <typename Traits>
class SpecializedUnitSelectionVoice : public UnitSelectionVoice {
 public:
  using Unit = typename Traits::Unit;

  SpecializedUnitSelectionVoice() : UnitSelectionVoice(kFast) {}

  bool Save(tts::FileResource& file) override { return WriteHeader(file) && data_.Save(file); }
  bool SaveBinary(tts::FileResource& file) override;
  // The fast voices have no text form.
  bool Load(tts::FileResource& file) override;
  bool LoadMemoryMapped(tts::FileResource& file) override;
  bool Configure(const TreeMap& params) override;
  bool ConvertFrom(const FlexibleInventory& source) override;
  bool PrepareTargets(LinguisticUtterance* utterance,
                      const LinguisticAttributes& attributes) const override;

  int NumBasetypes() const override { return basetypes_.Size(); }
  int NumModels() const override { return models_.Size(); }
  int NumUnits() const override { return units_.Size(); }
  const BaseType& basetype(int i) const override { return basetypes_.view(i); }
  UnitIds unit_ids(int i) const override { return IdsOf(units_.at(i)->head); }
  const DModel& model(int i) const { return *models_.at(i); }
  const Unit& unit(int i) const { return *units_.at(i); }
  // The base type of the unit's model. A loaded voice's links have been checked, so every unit
  // leads to one.
  const BaseType& BaseTypeOfUnit(int unit_id) const {
    return BaseTypeOfModel(unit(unit_id).head.model_id);
  }
  const DBaseType& BaseTypeOfModel(uint32_t model_id) const {
    return basetypes_.view(model(model_id).base_type_id);
  }
  const typename Traits::VoiceData& data() const { return data_; }

 protected:
  void DescribeModel(int index, TreeMap* features) const override;
  void DescribeUnit(int index, TreeMap* features) const override;

 private:
  // Every model's base type and units, and every unit's model, must exist: the model lists, the
  // costs and the searches index the containers by these ids, so a damaged voice file would have
  // them read outside the mapped records. Such a voice fails to load.
  bool LinksExist() const;

  FastBasetypeContainer<DBaseType, IOBaseType> basetypes_;
  MemoryMappedContainer<DModel> models_;
  MemoryMappedContainer<Unit> units_;
  typename Traits::VoiceData data_;
};

// The flexible voice over its text file.
template <>
class SpecializedUnitSelectionVoice<FlexibleVoiceTraits> : public UnitSelectionVoice {
 public:
  SpecializedUnitSelectionVoice() : UnitSelectionVoice(kFlexible) {}

  bool Save(tts::FileResource& file) override { return WriteHeader(file) && inventory_.Save(file); }
  // The flexible voice has no binary form: the header line alone.
  bool SaveBinary(tts::FileResource& file) override { return WriteHeader(file); }
  bool Load(tts::FileResource& file) override { return inventory_.Load(file); }
  bool LoadMemoryMapped(tts::FileResource& file) override;
  bool Configure(const TreeMap& params) override;
  // Rebuilds the base types alone from the source's, each a copy; the models, the units and the
  // voice data stay as they are. True.
  bool ConvertFrom(const FlexibleInventory& source) override;
  bool PrepareTargets(LinguisticUtterance* utterance,
                      const LinguisticAttributes& attributes) const override;

  int NumBasetypes() const override { return static_cast<int>(inventory_.basetypes.size()); }
  int NumModels() const override { return inventory_.models.size(); }
  int NumUnits() const override { return inventory_.units.size(); }
  const BaseType& basetype(int i) const override { return *inventory_.basetypes[i]; }
  UnitIds unit_ids(int i) const override { return inventory_.units.at(i).ids; }

  FlexibleInventory& inventory() { return inventory_; }
  const FlexibleInventory& inventory() const { return inventory_; }

 protected:
  void DescribeModel(int index, TreeMap* features) const override;
  void DescribeUnit(int index, TreeMap* features) const override;

 private:
  FlexibleInventory inventory_;
};

using FlexibleUnitSelectionVoice = SpecializedUnitSelectionVoice<FlexibleVoiceTraits>;
using DUnitSelectionVoice = SpecializedUnitSelectionVoice<DVoiceTraits>;
using DIUnitSelectionVoice = SpecializedUnitSelectionVoice<ParameterizedDIVoiceTraits<kNumMfcc>>;

// The voice that "synthesis_method", "target_cost_method", "cost_function_set" and
// "prosody_method" name, initialised with the params: a flexible voice unless `fast`. Null, with
// an error, for a combination this system has no voice for, or when initialising fails. A key that
// the chosen path reads and the params lack ends the process.
std::unique_ptr<UnitSelectionVoice> CreateUnitSelectionVoice(const TreeMap& params, bool fast);

}  // namespace speech::fenra
