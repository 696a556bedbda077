#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

#include <algorithm>
#include <utility>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"
#include "vocalis/synthesis/unit_selection/core/manhattan_target_features_flexible.h"

namespace speech::fenra {
namespace {

// The first start_pm of this many or more never counts as a recording's first unit.
constexpr int kNoFirstPitchmark = 1000;

std::string ListText(const std::vector<int>& values) {
  std::string text;
  for (int value : values) text += std::to_string(value) + ' ';
  return text;
}

std::string TextOf(const TreeMap& params, const char* key) {
  const Val* value = params.Find(key);
  return value == nullptr ? "" : value->AsString();
}

// The model features that a target record is built from; a target without them is empty.
const TreeMap& TargetFeatures(const LinguisticItem& item) {
  static const TreeMap* const kNone = new TreeMap;
  const Val* features = item.Find("mf");
  return features != nullptr && features->AsMap() != nullptr ? *features->AsMap() : *kNone;
}

}  // namespace

void UnitSelectionVoice::ReleaseTargets(LinguisticUtterance* utterance) {
  static constexpr const char* kSelectionKeys[] = {"model_scores", "model_scores_diag",
                                                   "unit_scores", kTargetRecordKey, "dynamic_unit"};
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    for (const char* key : kSelectionKeys) item->features().Erase(key);
  }
}

bool UnitSelectionVoice::Initialize(const TreeMap& params) {
  if (TextOf(params, "unit_type") == "diphone") diphone_units_ = true;
  return attributes_.CompilePhoneDefs(params);
}

bool UnitSelectionVoice::WriteHeader(tts::FileResource& file) const {
  VoiceInfo info;
  info.type = data_kind_ == kFlexible ? kUnitSelectionVoice : kMappedUnitSelectionVoice;
  return WriteVoiceHeader(info, file);
}

void UnitSelectionVoice::ApplyUnitExclusions(const TreeMap& params) {
  const Val* listed = params.Find("unit_exclude");
  if (listed == nullptr) return;
  excluded_.assign(NumUnits(), false);
  // An index that names no unit of this voice is reported and skipped: set, it would write past
  // the end of the exclusion bits. A word that is no number (also the empty one between two
  // blanks) excludes nothing: read as a number it would give 0 and exclude the voice's first unit.
  for (const std::string& piece : SplitString(listed->AsString(), ' ')) {
    if (!IsIntString(piece)) continue;
    const int64_t unit = StringToInt64(piece);
    if (unit >= 0 && unit < NumUnits()) {
      excluded_[unit] = true;
    } else {
      FENRA_LOG_WARNING("Excluded unit %s is not in the voice", piece.c_str());
    }
  }
}

const BaseType* UnitSelectionVoice::FindBasetype(const std::string& name) const {
  for (int i = 0; i < NumBasetypes(); ++i) {
    if (basetype(i).name() == name) return &basetype(i);
  }
  return nullptr;
}

std::vector<int> UnitSelectionVoice::UnitsOfRecording(int filename_id) const {
  int first = -1;
  int last = -1;
  for (int i = 0; i < NumUnits(); ++i) {
    const UnitIds ids = unit_ids(i);
    if (ids.filename_id != filename_id) continue;
    if (ids.start_pm < kNoFirstPitchmark &&
        (first < 0 || ids.start_pm < unit_ids(first).start_pm)) {
      first = i;
    }
    if (last < 0 || ids.start_pm > unit_ids(last).start_pm) last = i;
  }
  if (first < 0) {
    FENRA_LOG_ERROR("Data not present in voice");
    return {};
  }
  // Walks back from the last unit; a link out of the voice, or more steps than units, is damage.
  std::vector<int> units = {last};
  while (units.back() != first) {
    const int64_t previous = unit_ids(units.back()).prev_unit_id;
    if (previous < 0 || previous >= NumUnits() || units.size() >= static_cast<size_t>(NumUnits())) {
      FENRA_LOG_ERROR("The units of recording %d do not link back to its first unit", filename_id);
      return {};
    }
    units.push_back(static_cast<int>(previous));
  }
  std::reverse(units.begin(), units.end());
  return units;
}

TreeMap UnitSelectionVoice::Describe(Record kind, int index) const {
  TreeMap features;
  // A record index that the voice does not have describes nothing, rather than reading past the
  // end of its container.
  const auto in_range = [index](int count) { return index >= 0 && index < count; };
  switch (kind) {
    case kBasetypeRecord:
      if (in_range(NumBasetypes())) {
        const BaseType& type = basetype(index);
        features.SetString("name", type.name());
        features.SetInt("id", type.id());
        features.SetInt("meta_model_id", type.meta_model_id());
        features.SetString("model_list", ListText({type.models.begin(), type.models.end()}));
      }
      break;
    case kModelRecord:
      if (in_range(NumModels())) DescribeModel(index, &features);
      break;
    case kUnitRecord:
      if (in_range(NumUnits())) DescribeUnit(index, &features);
      break;
    case kNumBasetypes:
      features.SetInt("numbasetypes", NumBasetypes());
      break;
    case kNumModels:
      features.SetInt("nummodels", NumModels());
      break;
    case kNumUnits:
      features.SetInt("numunits", NumUnits());
      break;
    case kRecordingUnits:
      features.SetString("units", ListText(UnitsOfRecording(index)));
      break;
  }
  return features;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::SaveBinary(tts::FileResource& file) {
  return WriteHeader(file) && basetypes_.Write(file) && models_.Write(file) && units_.Write(file) &&
         data_.SaveMapped(file);
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::Load(tts::FileResource& file) {
  FENRA_LOG_ERROR("Failed to load voice data");
  return false;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::LoadMemoryMapped(tts::FileResource& file) {
  if (!file.is_memory()) {
    FENRA_LOG_ERROR("Attempting memory mapped void load from non memory mapped resource");
    return false;
  }
  if (!basetypes_.LoadMemoryMapped(file) || !models_.LoadMemoryMapped(file) ||
      !units_.LoadMemoryMapped(file) || !data_.LoadMapped(file) || !LinksExist()) {
    return false;
  }
  // The meta model stands for its base type and is never among its models.
  for (int i = 0; i < NumModels(); ++i) {
    const DModel& m = model(i);
    DBaseType& type = basetypes_.view(m.base_type_id);
    if (static_cast<int64_t>(m.model_id) != type.meta_model_id()) {
      type.models.push_back(static_cast<int32_t>(m.model_id));
    }
  }
  return true;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::LinksExist() const {
  for (int i = 0; i < NumModels(); ++i) {
    const DModel& m = model(i);
    const int64_t end = int64_t{m.first_unit_id} + m.num_unit_ids;
    // The model id goes into its base type's model list, so it must name a model too.
    if (m.model_id >= static_cast<uint32_t>(NumModels()) || m.base_type_id >= NumBasetypes() ||
        (m.num_unit_ids > 0 && end > NumUnits())) {
      FENRA_LOG_ERROR("Model %d refers to a model, base type or units the voice does not have", i);
      return false;
    }
  }
  for (int i = 0; i < NumUnits(); ++i) {
    if (unit(i).head.model_id >= static_cast<uint32_t>(NumModels())) {
      FENRA_LOG_ERROR("Unit %d refers to a model the voice does not have", i);
      return false;
    }
  }
  return true;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::Configure(const TreeMap& params) {
  if (!Initialize(params) || !data_.Initialize(params, &attributes_)) return false;
  ApplyUnitExclusions(params);
  return true;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::ConvertFrom(const FlexibleInventory& source) {
  const int num_basetypes = static_cast<int>(source.basetypes.size());
  if (!basetypes_.Resize(num_basetypes) || !models_.Resize(source.models.size()) ||
      !units_.Resize(source.units.size())) {
    return false;
  }
  // A base type without its join statistics cannot be packed (there would be nothing, or too
  // little, to copy into the record): the conversion stops there, with the base type named.
  for (int i = 0; i < num_basetypes; ++i) {
    if (!basetypes_.view(i).CopyFrom(*source.basetypes[i])) return false;
  }
  for (int i = 0; i < NumModels(); ++i) {
    const FlexibleModel& flexible = source.models.at(i);
    DModel& m = *models_.at(i);
    m.base_type_id = flexible.base_type_id();
    m.model_id = static_cast<uint32_t>(flexible.id());
    if (flexible.features() != nullptr) ReadModelFeatures(attributes_, *flexible.features(), &m);
    m.first_unit_id = flexible.num_units() > 0 ? static_cast<uint32_t>(flexible.unit(0)) : 0;
    m.num_unit_ids = static_cast<uint16_t>(flexible.num_units());
  }
  for (int i = 0; i < NumUnits(); ++i) ConvertUnit(source.units.at(i), units_.at(i));
  data_.CopyFrom(source.data);
  return true;
}

template <typename Traits>
bool SpecializedUnitSelectionVoice<Traits>::PrepareTargets(
    LinguisticUtterance* utterance, const LinguisticAttributes& attributes) const {
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    DModel target{};
    ReadModelFeatures(attributes, TargetFeatures(*item), &target);
    item->features().SetVal(kTargetRecordKey, TargetRecordValue(target));
  }
  return true;
}

template <typename Traits>
void SpecializedUnitSelectionVoice<Traits>::DescribeModel(int index, TreeMap* features) const {
  const DModel& m = model(index);
  features->SetInt("model_id", m.model_id);
  features->SetInt("first_unit_id", m.first_unit_id);
  features->SetInt("num_unit_ids", m.num_unit_ids);
  features->SetInt("base_type_id", m.base_type_id);
  WriteModelFeatures(attributes_, m, features->GetOrCreateSubMap("desc"));
}

template <typename Traits>
void SpecializedUnitSelectionVoice<Traits>::DescribeUnit(int index, TreeMap* features) const {
  UnitToTreeMap(unit(index).head, features);
}

template class SpecializedUnitSelectionVoice<DVoiceTraits>;
template class SpecializedUnitSelectionVoice<ParameterizedDIVoiceTraits<kNumMfcc>>;

bool FlexibleUnitSelectionVoice::LoadMemoryMapped(tts::FileResource& file) {
  if (!file.is_memory()) {
    FENRA_LOG_ERROR("Attempting memory mapped void load from non memory mapped resource");
    return false;
  }
  return inventory_.data.LoadMapped(file);
}

bool FlexibleUnitSelectionVoice::Configure(const TreeMap& params) {
  if (!Initialize(params) || !inventory_.data.Initialize(params, &attributes_)) return false;
  ApplyUnitExclusions(params);
  return true;
}

bool FlexibleUnitSelectionVoice::ConvertFrom(const FlexibleInventory& source) {
  FlexibleBasetypeContainer basetypes;
  basetypes.reserve(source.basetypes.size());
  for (const auto& basetype : source.basetypes) {
    basetypes.push_back(std::make_unique<FlexibleBaseType>());
    basetypes.back()->CopyFrom(*basetype);
  }
  inventory_.basetypes = std::move(basetypes);
  return true;
}

bool FlexibleUnitSelectionVoice::PrepareTargets(LinguisticUtterance* utterance,
                                                const LinguisticAttributes&) const {
  bool all_named = true;
  for (LinguisticItem* item = utterance->specifications().head(); item != nullptr;
       item = item->next()) {
    ManhattanTargetFeaturesFlexible target;
    if (!target.Load(TargetFeatures(*item))) {
      all_named = false;
      continue;
    }
    item->features().SetVal(kTargetRecordKey, Val(std::move(target.features)));
  }
  return all_named;
}

void FlexibleUnitSelectionVoice::DescribeModel(int index, TreeMap* features) const {
  const FlexibleModel& m = inventory_.models.at(index);
  features->SetInt("model_id", m.id());
  features->SetInt("first_unit_id", m.num_units() > 0 ? m.unit(0) : 0);
  features->SetInt("num_unit_ids", m.num_units());
  features->SetInt("base_type_id", m.base_type_id());
}

void FlexibleUnitSelectionVoice::DescribeUnit(int index, TreeMap* features) const {
  const FlexibleUnit& unit = inventory_.units.at(index);
  const CompositeAudio* audio = inventory_.data.composite_audio();
  unit.ToTreeMap(audio == nullptr ? "" : audio->Filename(unit.ids.filename_id), features);
}

std::unique_ptr<UnitSelectionVoice> CreateUnitSelectionVoice(const TreeMap& params, bool fast) {
  // Each key is read only on the path that consults it; a configuration that lacks one ends the
  // process with the map's missing-key line.
  const auto text_of = [&params](const char* key) { return params.Get(key).AsString(); };
  const auto fast_voice = [&text_of](const char* method) -> std::unique_ptr<UnitSelectionVoice> {
    const std::string feature_set = text_of("cost_function_set");
    if (feature_set == "D") return std::make_unique<DUnitSelectionVoice>();
    if (feature_set == "DI") return std::make_unique<DIUnitSelectionVoice>();
    FENRA_LOG_ERROR("Feature set '%s' unsupported for %s", feature_set.c_str(), method);
    return nullptr;
  };
  const auto unsupported = [](const char* method) -> std::unique_ptr<UnitSelectionVoice> {
    FENRA_LOG_ERROR("%s is currently not supported on Android!", method);
    return nullptr;
  };

  std::unique_ptr<UnitSelectionVoice> voice;
  if (!fast) {
    const std::string target_cost = text_of("target_cost_method");
    if (target_cost == "manhattan") {
      voice = std::make_unique<FlexibleUnitSelectionVoice>();
    } else if (target_cost == "dunmorr") {
      return unsupported("Dunmorr");
    } else if (target_cost == "qisp") {
      return unsupported("Qisp");
    } else {
      FENRA_LOG_ERROR("Unsupported flexible target cost method \"%s\"", target_cost.c_str());
      return nullptr;
    }
  } else {
    const std::string synthesis = text_of("synthesis_method");
    if (synthesis == "unit_selection") {
      const std::string target_cost = text_of("target_cost_method");
      if (target_cost == "manhattan") {
        voice = fast_voice("Manhattan");
      } else if (target_cost == "dunmorr") {
        return unsupported("Dunmorr");
      } else if (target_cost == "qisp") {
        return unsupported("Qisp");
      } else {
        FENRA_LOG_ERROR("Target cost method '%s' unsupported", target_cost.c_str());
        return nullptr;
      }
    } else if (synthesis == "hmm") {
      const std::string prosody = text_of("prosody_method");
      if (prosody != "unit_selection") {
        FENRA_LOG_ERROR("Invalid prosody method '%s' for HMM", prosody.c_str());
        return nullptr;
      }
      voice = fast_voice("Vembo");
    } else if (synthesis == "tamsel") {
      return unsupported("Dunmorr");
    } else {
      FENRA_LOG_ERROR("Synthesis method '%s' unsupported", synthesis.c_str());
      return nullptr;
    }
  }
  if (voice == nullptr) return nullptr;
  if (!voice->Initialize(params)) {
    FENRA_LOG_ERROR("Failed to initialize unit selection voice!");
    return nullptr;
  }
  return voice;
}

}  // namespace speech::fenra
