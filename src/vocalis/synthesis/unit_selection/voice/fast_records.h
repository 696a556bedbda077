// The fixed-size records of the fast voices, which keep their base types, models and units in a
// memory-mapped file, and their conversion from the flexible voice. The D form stores each unit's
// 13 mel-cepstral coefficients of its first and last frame as floats, the DI form as signed bytes.
// Records are packed, little-endian, and may lie at any address of the mapped file.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vocalis/framework/file/file_resource.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/unit_selection/core/base_type.h"
#include "vocalis/synthesis/unit_selection/core/flexible_unit.h"
#include "vocalis/synthesis/unit_selection/core/phon_pos.h"

namespace speech::fenra {

inline constexpr int kNumMfcc = 13;
inline constexpr int kNumModelFeatures = 21;

// A model of a fast voice, and the same record built for a target unit at synthesis time (which
// uses only the positions and the features). Each feature byte is a symbol id of the voice's
// linguistic attributes, in the order of kModelFeatures.
struct [[gnu::packed]] DModel {
  // Zeroes everything but the reserved bytes at 14 and 44.
  void Clear();

  PhonPosPair pos;
  uint32_t first_unit_id;
  uint16_t num_unit_ids;  // The model's units are first_unit_id ... first_unit_id + n - 1.
  uint8_t reserved_14[2];
  uint32_t model_id;
  uint16_t base_type_id;
  uint8_t reserved_22;
  uint8_t features[kNumModelFeatures];
  uint8_t reserved_44[4];
};
static_assert(sizeof(DModel) == 48);
using DIModel = DModel;

// Where each feature byte comes from: the feature-map key, and the value table of its symbols
// (none for the phone names, which are the phone set's).
struct ModelFeature {
  const char* key;
  std::optional<LinguisticAttributes::Table> table;
};
extern const ModelFeature kModelFeatures[kNumModelFeatures];

// A target item keeps its record under this key while its units are selected.
inline constexpr char kTargetRecordKey[] = "fast_mf";
// A target's packed record as an item feature: the record's bytes, so that a copy of the item's
// features copies the record and removing the feature frees it.
Val TargetRecordValue(const DModel& record);
// The record that TargetRecordValue made; false for a value of another kind or size.
bool ReadTargetRecord(const Val& value, DModel* record);

// The phone position and every feature the map holds, as symbol ids; a symbol the attributes lack
// is stored as 255. Features the map lacks leave their byte as it was.
void ReadModelFeatures(const LinguisticAttributes& attributes, const TreeMap& features,
                       DModel* model);
// The position and every feature byte as its symbol's text.
void WriteModelFeatures(const LinguisticAttributes& attributes, const DModel& model,
                        TreeMap* features);

// A base type of a fast voice.
struct [[gnu::packed]] IOBaseType {
  char name[kBaseTypeNameBytes];
  int32_t meta_model_id;
  int32_t id;
  float mfcstdv_first[kNumMfcc];  // "frame_mfcstdv_first"
  float dmfcavg_first;            // "val_dmfcavg_first"
  float dmfcstdv_first;           // "val_dmfcstdv_first"
  float df0avg_first;             // "val_df0avg_first"
  float df0stdv_first;            // "val_df0stdv_first"
};
static_assert(sizeof(IOBaseType) == 84);

// A view on one base-type record, the same for both forms.
class DBaseType : public FastBaseType {
 public:
  IOBaseType* io() const { return reinterpret_cast<IOBaseType*>(record()); }
  // The id, meta-model id, name and the five join statistics of a flexible base type. False, with
  // an error and the record unchanged, when the source lacks a statistic or holds fewer than 13
  // deviations.
  bool CopyFrom(const BaseType& source);
};
using DIBaseType = DBaseType;

// What both unit forms start with.
struct [[gnu::packed]] UnitHead {
  uint16_t start_pm;
  uint16_t filename_id;
  uint8_t num_pm_to_mid;
  uint8_t reserved_5;
  uint8_t num_pm_to_end;
  uint8_t reserved_7;
  uint32_t model_id;
  int32_t unit_id;
  uint32_t prev_unit_id;
  uint16_t duration_left_ms;
  uint16_t duration_right_ms;
  uint16_t f0_leftmid;  // Hz.
  uint16_t f0_rightmid;
  uint16_t f0_mid;
  uint16_t f0_first;
  uint16_t f0_last;
};
static_assert(sizeof(UnitHead) == 34);

struct [[gnu::packed]] DUnit {
  using Coefficient = float;
  UnitHead head;
  uint8_t reserved_34[2];
  float mfc_first[kNumMfcc];
  float mfc_last[kNumMfcc];
};
static_assert(sizeof(DUnit) == 140);

template <int kCoefficients>
struct [[gnu::packed]] DIUnit {
  using Coefficient = int8_t;
  UnitHead head;
  int8_t mfc_first[kCoefficients];
  int8_t mfc_last[kCoefficients];
};
static_assert(sizeof(DIUnit<kNumMfcc>) == 60);

// A coefficient rounded to a signed byte; one beyond [-127.5, 126.5] is fatal.
int8_t QuantizeMfc(float value);

// Stores one of the nine acoustic values a fast unit keeps: "val_f0_first", "val_f0_last",
// "val_f0_leftmid", "val_f0_rightmid", "val_f0_mid" (Hz, truncated), "frame_mfc_first",
// "frame_mfc_last" (13 values) and "val_duration_left", "val_duration_right" (milliseconds,
// truncated). False, with an error and the unit unchanged, for another name or a value of the
// wrong kind or size.
template <typename Unit>
bool SetAcousticCharacterisation(const std::string& name, const AcousticCharacterisation& value,
                                 Unit* unit);
// The ids and the nine values of a flexible unit; values it lacks are left zero.
template <typename Unit>
void ConvertUnit(const FlexibleUnit& source, Unit* unit);

UnitIds IdsOf(const UnitHead& head);
inline void UnitIdsToTreeMap(const UnitHead& head, TreeMap* features) {
  UnitIdsToTreeMap(IdsOf(head), features);
}
// The ids, then the durations in seconds and the five pitch values.
void UnitToTreeMap(const UnitHead& head, TreeMap* features);
void FilenameIdToTreeMap(const UnitHead& head, TreeMap* features);
inline float LeftDuration(const UnitHead& head) { return head.duration_left_ms * 0.001f; }
inline float RightDuration(const UnitHead& head) { return head.duration_right_ms * 0.001f; }

// Entry i is half the square root of i, rounded, for i from 0 to 32768: it turns a sum of squared
// byte differences into half their Euclidean distance.
inline constexpr int kSquareRoots = 32769;
std::vector<uint8_t> SquareRootTable();
// The DI voice file's block: the entry count less one, then the table. Writing an empty table
// writes nothing.
bool WriteSquareRootBlock(const std::vector<uint8_t>& table, tts::FileResource& file);
bool ReadSquareRootBlock(tts::FileResource& file, std::vector<uint8_t>* table);

}  // namespace speech::fenra
