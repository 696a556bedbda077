#include "vocalis/synthesis/unit_selection/voice/fast_records.h"

#include <cmath>
#include <cstring>
#include <optional>
#include <type_traits>

#include "base/numeric.h"
#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

using Table = LinguisticAttributes::Table;

const BidirectionalMap<short>& TableOf(const LinguisticAttributes& attributes, int feature) {
  const std::optional<Table> table = kModelFeatures[feature].table;
  if (!table) return attributes.phone_mapping();
  return attributes.table(*table);
}

// Truncated toward zero into the record's 16 bits. A value beyond them (a pitch above 65535 Hz, a
// half longer than 65.5 s) or below zero keeps the nearest limit: cut to its low 16 bits, it would
// be stored as some unrelated small number.
uint16_t Truncated16(float value) { return base::SaturatingCast<uint16_t>(value); }

}  // namespace

const ModelFeature kModelFeatures[kNumModelFeatures] = {
    {"left+segment+prev+manner", Table::kManner},
    {"left+segment+prev+name", std::nullopt},
    {"left+segment+prev+poa", Table::kPlaceOfArticulation},
    {"left+segment+prev+tar_height", Table::kHeight},
    {"left+segment+prev+tar_rounding", Table::kRounding},
    {"left+segment+prev+tar_vpos", Table::kVowelPosition},
    {"left+segment+prev+voicing", Table::kVoicing},
    {"left+segment+this+phrasing", Table::kPhrasing},
    {"left+segment+this+stress", Table::kStress},
    {"left+segment+this+word_type", Table::kWordType},
    {"right+segment+next+height", Table::kHeight},
    {"right+segment+next+manner", Table::kManner},
    {"right+segment+next+name", std::nullopt},
    {"right+segment+next+poa", Table::kPlaceOfArticulation},
    {"right+segment+next+rounding", Table::kRounding},
    {"right+segment+next+voicing", Table::kVoicing},
    {"right+segment+next+vpos", Table::kVowelPosition},
    {"right+segment+this+phrasing", Table::kPhrasing},
    {"right+segment+this+sonorant_pollution", Table::kSonorantPollution},
    {"right+segment+this+stress", Table::kStress},
    {"right+segment+this+word_type", Table::kWordType},
};

void DModel::Clear() {
  pos = {};
  first_unit_id = 0;
  num_unit_ids = 0;
  model_id = 0;
  base_type_id = 0;
  reserved_22 = 0;
  std::memset(features, 0, sizeof features);
}

Val TargetRecordValue(const DModel& record) {
  return Val(std::string(reinterpret_cast<const char*>(&record), sizeof record));
}

bool ReadTargetRecord(const Val& value, DModel* record) {
  if (value.type() != Val::TYPE_STRING || value.AsString().size() != sizeof *record) return false;
  std::memcpy(record, value.AsString().data(), sizeof *record);
  return true;
}

void ReadModelFeatures(const LinguisticAttributes& attributes, const TreeMap& features,
                       DModel* model) {
  PhonPosPair pos = model->pos;
  ReadPhonPos(features, /*joint=*/true, &pos);
  model->pos = pos;
  for (int i = 0; i < kNumModelFeatures; ++i) {
    const Val* value = features.Find(kModelFeatures[i].key);
    if (value == nullptr) continue;
    model->features[i] = static_cast<uint8_t>(TableOf(attributes, i).Lookup(value->AsString()));
  }
}

void WriteModelFeatures(const LinguisticAttributes& attributes, const DModel& model,
                        TreeMap* features) {
  const PhonPosPair pos = model.pos;
  WritePhonPos(pos, /*joint=*/true, features);
  for (int i = 0; i < kNumModelFeatures; ++i) {
    features->SetString(kModelFeatures[i].key, TableOf(attributes, i).GetName(model.features[i]));
  }
}

bool DBaseType::CopyFrom(const BaseType& source) {
  static constexpr const char* kStatistics[] = {"val_dmfcavg_first", "val_dmfcstdv_first",
                                                "val_df0avg_first", "val_df0stdv_first"};
  const AcousticCharacterisation* deviations =
      source.GetAcousticCharacterisation("frame_mfcstdv_first");
  if (deviations == nullptr || deviations->frame() == nullptr ||
      deviations->frame()->size() < kNumMfcc) {
    FENRA_LOG_ERROR("Base type %s has no 13 values of frame_mfcstdv_first", source.name().c_str());
    return false;
  }
  float statistics[4];
  for (int i = 0; i < 4; ++i) {
    const AcousticCharacterisation* value = source.GetAcousticCharacterisation(kStatistics[i]);
    if (value == nullptr || value->val() == nullptr) {
      FENRA_LOG_ERROR("Base type %s has no %s", source.name().c_str(), kStatistics[i]);
      return false;
    }
    statistics[i] = *value->val();
  }
  FastBaseType::CopyFrom(source);
  IOBaseType* record = io();
  std::memcpy(record->mfcstdv_first, deviations->frame()->data(), sizeof record->mfcstdv_first);
  record->dmfcavg_first = statistics[0];
  record->dmfcstdv_first = statistics[1];
  record->df0avg_first = statistics[2];
  record->df0stdv_first = statistics[3];
  return true;
}

int8_t QuantizeMfc(float value) {
  // A NaN fits no byte either, and is refused with the values out of range rather than rounded.
  if (!(value <= 126.5f && value >= -127.5f)) {
    FENRA_LOG_FATAL("MFC coefficient does not fit in an 8-bit integer: %f", value);
  }
  return static_cast<int8_t>(std::lround(value));
}

template <typename Unit>
bool SetAcousticCharacterisation(const std::string& name, const AcousticCharacterisation& value,
                                 Unit* unit) {
  static constexpr const char* kValueNames[] = {
      "val_f0_first", "val_f0_last",       "val_f0_leftmid",    "val_f0_rightmid",
      "val_f0_mid",   "val_duration_left", "val_duration_right"};
  int value_index = 0;
  while (value_index < 7 && name != kValueNames[value_index]) ++value_index;
  if (value_index < 7) {
    // A characterisation of another kind under one of these names has no float to convert, and a
    // frame of fewer than 13 values below has no coefficients to fill the record's with: both are
    // refused rather than read past.
    const float* number = value.val();
    if (number == nullptr) {
      FENRA_LOG_ERROR("AcousticCharacterisation \"%s\" is not a value", name.c_str());
      return false;
    }
    UnitHead& head = unit->head;
    const uint16_t hz = Truncated16(*number);
    const uint16_t ms = Truncated16(*number * 1000.0f);
    switch (value_index) {
      case 0:
        head.f0_first = hz;
        break;
      case 1:
        head.f0_last = hz;
        break;
      case 2:
        head.f0_leftmid = hz;
        break;
      case 3:
        head.f0_rightmid = hz;
        break;
      case 4:
        head.f0_mid = hz;
        break;
      case 5:
        head.duration_left_ms = ms;
        break;
      default:
        head.duration_right_ms = ms;
        break;
    }
    return true;
  }
  const bool first = name == "frame_mfc_first";
  if (!first && name != "frame_mfc_last") {
    FENRA_LOG_ERROR("Unknown AcousticCharacterisation \"%s\" in fast unit", name.c_str());
    return false;
  }
  const std::vector<float>* frame = value.frame();
  if (frame == nullptr || frame->size() < kNumMfcc) {
    FENRA_LOG_ERROR("AcousticCharacterisation \"%s\" needs %d coefficients", name.c_str(),
                    kNumMfcc);
    return false;
  }
  for (int i = 0; i < kNumMfcc; ++i) {
    typename Unit::Coefficient coefficient;
    if constexpr (std::is_same_v<typename Unit::Coefficient, float>) {
      coefficient = (*frame)[i];
    } else {
      coefficient = QuantizeMfc((*frame)[i]);
    }
    (first ? unit->mfc_first[i] : unit->mfc_last[i]) = coefficient;
  }
  return true;
}

template <typename Unit>
void ConvertUnit(const FlexibleUnit& source, Unit* unit) {
  static constexpr const char* kNames[] = {
      "val_f0_first",    "val_f0_last",    "val_f0_leftmid",    "val_f0_rightmid",   "val_f0_mid",
      "frame_mfc_first", "frame_mfc_last", "val_duration_left", "val_duration_right"};
  UnitHead& head = unit->head;
  head.model_id = source.ids.model_id;
  head.unit_id = source.ids.unit_id;
  head.start_pm = source.ids.start_pm;
  head.num_pm_to_mid = source.ids.num_pm_to_mid;
  head.num_pm_to_end = source.ids.num_pm_to_end;
  head.filename_id = source.ids.filename_id;
  head.prev_unit_id = source.ids.prev_unit_id;
  for (const char* name : kNames) {
    const AcousticCharacterisation* value = source.GetAcousticCharacterisation(name);
    if (value != nullptr) SetAcousticCharacterisation(name, *value, unit);
  }
}

template bool SetAcousticCharacterisation(const std::string&, const AcousticCharacterisation&,
                                          DUnit*);
template bool SetAcousticCharacterisation(const std::string&, const AcousticCharacterisation&,
                                          DIUnit<kNumMfcc>*);
template void ConvertUnit(const FlexibleUnit&, DUnit*);
template void ConvertUnit(const FlexibleUnit&, DIUnit<kNumMfcc>*);

UnitIds IdsOf(const UnitHead& head) {
  UnitIds ids;
  ids.start_pm = head.start_pm;
  ids.filename_id = head.filename_id;
  ids.num_pm_to_mid = head.num_pm_to_mid;
  ids.num_pm_to_end = head.num_pm_to_end;
  ids.model_id = head.model_id;
  ids.unit_id = head.unit_id;
  ids.prev_unit_id = head.prev_unit_id;
  return ids;
}

void UnitToTreeMap(const UnitHead& head, TreeMap* features) {
  UnitIdsToTreeMap(head, features);
  features->SetFloat("val_duration_left", LeftDuration(head));
  features->SetFloat("val_duration_right", RightDuration(head));
  features->SetFloat("val_f0_first", head.f0_first);
  features->SetFloat("val_f0_last", head.f0_last);
  features->SetFloat("val_f0_mid", head.f0_mid);
  features->SetFloat("val_f0_leftmid", head.f0_leftmid);
  features->SetFloat("val_f0_rightmid", head.f0_rightmid);
}

void FilenameIdToTreeMap(const UnitHead& head, TreeMap* features) {
  features->SetInt("filename_id", head.filename_id);
}

std::vector<uint8_t> SquareRootTable() {
  std::vector<uint8_t> table(kSquareRoots);
  for (int i = 0; i < kSquareRoots; ++i) {
    table[i] = static_cast<uint8_t>(std::lround(std::sqrt(static_cast<double>(i)) * 0.5));
  }
  return table;
}

bool WriteSquareRootBlock(const std::vector<uint8_t>& table, tts::FileResource& file) {
  if (table.empty()) return true;
  const int32_t last = kSquareRoots - 1;
  return table.size() == kSquareRoots && file.write(&last, sizeof last, 1) == 1 &&
         file.write(table.data(), 1, kSquareRoots) == kSquareRoots;
}

bool ReadSquareRootBlock(tts::FileResource& file, std::vector<uint8_t>* table) {
  int32_t last = 0;
  if (file.read(&last, sizeof last, 1) != 1) return false;
  if (last != kSquareRoots - 1) {
    FENRA_LOG_ERROR(
        "Cannot load voice: voice has different number of stored square roots from what is "
        "expected in the code.");
    return false;
  }
  table->assign(kSquareRoots, 0);
  return file.read(table->data(), 1, kSquareRoots) == kSquareRoots;
}

}  // namespace speech::fenra
