#include "vocalis/synthesis/unit_selection/voice/unit_selection_voice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/test_voice.h"
#include "tests/support/unit_selection/cost_params.h"
#include "vocalis/synthesis/linguistic/synthesizer/voice_header.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;

TreeMap VoiceParams(const std::string& extra) {
  return test_support::ParseParams(std::string(test_support::kTestVoicePhoneDefs) +
                                   test_support::kManhattanCostParams +
                                   "unit_type \"diphone\" ;\n" + extra);
}

std::unique_ptr<AcousticCharacterisation> Val(float value) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetVal(value);
  return c;
}

std::unique_ptr<AcousticCharacterisation> Frame(float value) {
  auto c = std::make_unique<AcousticCharacterisation>();
  c->SetFrame(std::vector<float>(kNumMfcc, value));
  return c;
}

// Two base types, each with a meta model and one more model, and two recordings of units: units
// 0 to 2 in recording 0 (start_pm 0, 4, 9, linked back in turn) and unit 3 alone in recording 1.
void FillInventory(FlexibleInventory* voice) {
  for (int i = 0; i < 2; ++i) {
    auto type = std::make_unique<FlexibleBaseType>();
    type->set_id(i);
    type->set_name(i == 0 ? "k-a" : "a-t");
    type->set_meta_model_id(2 * i);
    type->models = {2 * i, 2 * i + 1};
    type->SetAcousticCharacterisation("frame_mfcstdv_first", Frame(0.5f));
    for (const char* name :
         {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first", "val_df0stdv_first"}) {
      type->SetAcousticCharacterisation(name, Val(1.5f));
    }
    voice->basetypes.push_back(std::move(type));
  }
  ASSERT_TRUE(voice->models.SetSize(4));
  const std::vector<std::vector<int32_t>> kModelUnits = {{0}, {1, 2}, {3}, {}};
  for (int i = 0; i < 4; ++i) {
    FlexibleModel& model = voice->models.at(i);
    model.set_id(i);
    model.set_base_type_id(static_cast<uint16_t>(i / 2));
    model.set_units(kModelUnits[i]);
    model.set_name("model=" + std::to_string(i));
    TreeMap& features = voice->models.features(i);
    features.SetString(kPhonPosKey, "i12-v");
    features.SetString("left+segment+prev+name", "k");
    model.set_features(&features);
  }
  ASSERT_TRUE(voice->units.SetSize(4));
  const int kModels[] = {0, 1, 1, 2};
  const int kStartPm[] = {0, 4, 9, 0};
  for (int i = 0; i < 4; ++i) {
    FlexibleUnit& unit = voice->units.at(i);
    unit.ids.unit_id = i;
    unit.ids.model_id = kModels[i];
    unit.ids.filename_id = i == 3 ? 1 : 0;
    unit.ids.start_pm = kStartPm[i];
    unit.ids.prev_unit_id = i == 0 || i == 3 ? UINT32_MAX : i - 1;
    for (const char* name :
         {"val_f0_first", "val_f0_last", "val_f0_leftmid", "val_f0_rightmid", "val_f0_mid"}) {
      unit.SetAcousticCharacterisation(name, Val(100.0f + i));
    }
    unit.SetAcousticCharacterisation("val_duration_left", Val(0.05f));
    unit.SetAcousticCharacterisation("val_duration_right", Val(0.04f));
    unit.SetAcousticCharacterisation("frame_mfc_first", Frame(i));
    unit.SetAcousticCharacterisation("frame_mfc_last", Frame(-i));
  }
}

TEST(UnitSelectionVoiceTest, TheFactoryPicksTheLayoutTheParamsName) {
  const struct {
    bool fast;
    const char* params;
    int kind;  // -1: no voice.
    const char* message;
  } kCases[] = {
      {false, "target_cost_method \"manhattan\" ; cost_function_set \"DX\" ;",
       UnitSelectionVoice::kFlexible, ""},
      {false, "target_cost_method \"qisp\" ;", -1, "Qisp is currently not supported on Android!"},
      {false, "target_cost_method \"cart\" ;", -1,
       "Unsupported flexible target cost method \"cart\""},
      {true,
       "synthesis_method \"unit_selection\" ; target_cost_method \"manhattan\" ; "
       "cost_function_set \"DI\" ;",
       UnitSelectionVoice::kFast, ""},
      {true,
       "synthesis_method \"unit_selection\" ; target_cost_method \"manhattan\" ; "
       "cost_function_set \"DX\" ;",
       -1, "Feature set 'DX' unsupported for Manhattan"},
      {true, "synthesis_method \"unit_selection\" ; target_cost_method \"dunmorr\" ;", -1,
       "Dunmorr is currently not supported on Android!"},
      {true, "synthesis_method \"unit_selection\" ; target_cost_method \"other\" ;", -1,
       "Target cost method 'other' unsupported"},
      {true, "synthesis_method \"hmm\" ; prosody_method \"hmm\" ; cost_function_set \"D\" ;", -1,
       "Invalid prosody method 'hmm' for HMM"},
      {true,
       "synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ; cost_function_set \"D\" ;",
       UnitSelectionVoice::kFast, ""},
      {true,
       "synthesis_method \"hmm\" ; prosody_method \"unit_selection\" ; cost_function_set \"E\" ;",
       -1, "Feature set 'E' unsupported for Vembo"},
      {true, "synthesis_method \"tamsel\" ;", -1, "Dunmorr is currently not supported"},
      {true, "synthesis_method \"lpc\" ;", -1, "Synthesis method 'lpc' unsupported"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.params);
    EngineLogCapture log;
    std::unique_ptr<UnitSelectionVoice> voice =
        CreateUnitSelectionVoice(VoiceParams(c.params), c.fast);
    if (c.kind < 0) {
      EXPECT_EQ(voice, nullptr);
      EXPECT_NE(log.Take().find(c.message), std::string::npos);
    } else {
      ASSERT_NE(voice, nullptr);
      EXPECT_EQ(voice->data_kind(), c.kind);
      EXPECT_TRUE(voice->diphone_units());
    }
  }
}

// A configuration that lacks a key which the chosen path reads ends the process with that key's
// name; the path that does not read a key needs none.
TEST(UnitSelectionVoiceDeathTest, TheFactoryEndsTheProcessForAKeyItReadsAndLacks) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const struct {
    bool fast;
    const char* params;
    const char* missing;
  } kCases[] = {
      {false, "cost_function_set \"D\" ;", "target_cost_method"},
      {true, "cost_function_set \"D\" ;", "synthesis_method"},
      {true, "synthesis_method \"unit_selection\" ;", "target_cost_method"},
      {true, "synthesis_method \"unit_selection\" ;", "cost_function_set"},
      {true, "synthesis_method \"hmm\" ; cost_function_set \"D\" ;", "prosody_method"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.missing);
    TreeMap params = VoiceParams(c.params);
    params.Erase(c.missing);
    EXPECT_DEATH(LoggingToStderr([&] { CreateUnitSelectionVoice(params, c.fast); }),
                 "Feature '" + std::string(c.missing) + "' not defined!");
  }
  EngineLogCapture log;
  TreeMap flexible = VoiceParams("");
  flexible.Erase("synthesis_method");
  EXPECT_NE(CreateUnitSelectionVoice(flexible, false), nullptr);
}

template <typename Voice>
class FastVoiceTest : public testing::Test {};
using FastVoices = testing::Types<DUnitSelectionVoice, DIUnitSelectionVoice>;
TYPED_TEST_SUITE(FastVoiceTest, FastVoices);

// A flexible voice compiled into the fast layout, written as a binary voice and mapped back.
TYPED_TEST(FastVoiceTest, ACompiledVoiceMapsBackWithItsUnits) {
  FlexibleInventory flexible;
  FillInventory(&flexible);
  TypeParam compiled;
  ASSERT_TRUE(compiled.Configure(VoiceParams("")));
  ASSERT_TRUE(compiled.ConvertFrom(flexible));
  const std::string bytes =
      BytesWrittenBy([&](tts::FileResource& file) { return compiled.SaveBinary(file); });

  auto file = OpenBytes(bytes);
  VoiceInfo info;
  ASSERT_EQ(ReadVoiceHeader(&info, *file), kMappedUnitSelectionVoice);
  TypeParam voice;
  ASSERT_TRUE(voice.LoadMemoryMapped(*file));
  {
    // An index beyond the voice is reported and excludes nothing.
    EngineLogCapture log;
    ASSERT_TRUE(voice.Configure(VoiceParams("unit_exclude \"1 3 12\" ;")));
    EXPECT_NE(log.Take().find("Excluded unit 12 is not in the voice"), std::string::npos);
  }
  EXPECT_EQ(file->remaining(), 0);
  ASSERT_EQ(voice.NumUnits(), 4);
  for (int i = 0; i < 4; ++i) {
    TreeMap text_ids;
    UnitIdsToTreeMap(flexible.units.at(i).ids, &text_ids);
    const TreeMap mapped = voice.Describe(UnitSelectionVoice::kUnitRecord, i);
    for (const char* key : {"unit_id", "model_id", "filename_id", "start_pm", "prev_unit_id"}) {
      EXPECT_EQ(mapped.Get(key).AsInt(), text_ids.Get(key).AsInt()) << key << " of unit " << i;
    }
    EXPECT_EQ(voice.unit(i).mfc_last[12], -i);
    EXPECT_EQ(mapped.Get("val_f0_mid").AsFloat(), 100.0f + i);
  }
  // Meta models are left out of their base type's models.
  EXPECT_EQ(voice.Describe(UnitSelectionVoice::kBasetypeRecord, 1).Get("model_list").AsString(),
            "3 ");
  const TreeMap model = voice.Describe(UnitSelectionVoice::kModelRecord, 1);
  EXPECT_EQ(model.Get("first_unit_id").AsInt(), 1);
  EXPECT_EQ(model.Get("num_unit_ids").AsInt(), 2);
  EXPECT_EQ(model.Find("desc")->AsMap()->Get(kPhonPosKey).AsString(), "i12-v");
  EXPECT_EQ(voice.Describe(UnitSelectionVoice::kNumModels, 0).Get("nummodels").AsInt(), 4);
  ASSERT_NE(voice.FindBasetype("a-t"), nullptr);
  EXPECT_EQ(voice.FindBasetype("a-t")->id(), 1);
  EXPECT_EQ(voice.FindBasetype("t-a"), nullptr);
  EXPECT_EQ(voice.BaseTypeOfUnit(1).name(), "k-a");  // Through model 1.
  EXPECT_EQ(voice.BaseTypeOfUnit(3).name(), "a-t");  // Through model 2.

  EXPECT_EQ(voice.UnitsOfRecording(0), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(voice.UnitsOfRecording(1), (std::vector<int>{3}));
  EXPECT_EQ(voice.Describe(UnitSelectionVoice::kRecordingUnits, 0).Get("units").AsString(),
            "0 1 2 ");
  EXPECT_TRUE(voice.IsUnitExcluded(1));
  EXPECT_TRUE(voice.IsUnitExcluded(3));
  EXPECT_FALSE(voice.IsUnitExcluded(0));
  EXPECT_FALSE(voice.IsUnitExcluded(12));

  EngineLogCapture log;
  EXPECT_TRUE(voice.UnitsOfRecording(5).empty());
  EXPECT_NE(log.Take().find("Data not present in voice"), std::string::npos);
  // The fast voices have no text form, and map only from memory.
  EXPECT_FALSE(TypeParam().Load(*OpenBytes(bytes)));
  EXPECT_NE(log.Take().find("Failed to load voice data"), std::string::npos);
  EXPECT_FALSE(TypeParam().LoadMemoryMapped(*OpenBytes(bytes, test_support::FileKind::kStream)));
  EXPECT_NE(log.Take().find("non memory mapped resource"), std::string::npos);
}

// Three targets: one with model features, one with none, one whose features name a symbol the
// voice lacks. Each also carries what the search leaves and what it must keep.
void AddTargets(LinguisticUtterance* utterance) {
  for (int i = 0; i < 3; ++i) {
    TreeMap& features = utterance->specifications().AppendNew()->features();
    features.SetFloat("model_scores", 1);
    features.SetFloat("model_scores_diag", 1);
    features.SetFloat("unit_scores", 1);
    features.SetInt("dynamic_unit", 3);
    features.GetOrCreateSubMap("path_0")->SetInt("unit_id", 2);
    if (i == 1) continue;
    TreeMap* model_features = features.GetOrCreateSubMap("mf");
    model_features->SetString("name", i == 0 ? "k-a" : "a");
    model_features->SetString(kPhonPosKey, "#i12-v");
    model_features->SetString("left+segment+prev+name", i == 0 ? "k" : "zz");
    model_features->SetString("right+segment+this+stress", "1");
  }
}

TYPED_TEST(FastVoiceTest, TargetsCarryPackedRecordsUntilReleased) {
  TypeParam voice;
  ASSERT_TRUE(voice.Configure(VoiceParams("")));
  LinguisticUtterance utterance;
  AddTargets(&utterance);
  EngineLogCapture log;
  ASSERT_TRUE(voice.PrepareTargets(&utterance, voice.attributes()));
  EXPECT_NE(log.Take().find("Request for missing entry 'zz'"), std::string::npos);

  const LinguisticAttributes& attributes = voice.attributes();
  const int name_byte = 1;     // "left+segment+prev+name"
  const int stress_byte = 19;  // "right+segment+this+stress"
  DModel records[3];
  for (int i = 0; i < 3; ++i) {
    const fenra::Val* value = utterance.specifications().ItemAt(i)->Find("fast_mf");
    ASSERT_NE(value, nullptr);
    ASSERT_TRUE(ReadTargetRecord(*value, &records[i]));
  }
  PhonPos expected_left{};
  ASSERT_TRUE(expected_left.Parse("#i12"));
  EXPECT_TRUE(records[0].pos.left_pos == expected_left);
  EXPECT_EQ(records[0].pos.right_pos.ToString(), "v");
  EXPECT_EQ(records[0].features[name_byte], attributes.phone_mapping().Find("k"));
  EXPECT_EQ(records[0].features[stress_byte],
            attributes.table(LinguisticAttributes::Table::kStress).Find("1"));
  EXPECT_EQ(records[2].features[name_byte], 255);  // A symbol the voice lacks.
  // A target without features, and everything but the features and positions, stay zero.
  const DModel zero{};
  EXPECT_EQ(std::memcmp(&records[1], &zero, sizeof zero), 0);
  EXPECT_EQ(records[0].model_id, 0u);
  EXPECT_EQ(records[0].first_unit_id, 0u);

  UnitSelectionVoice::ReleaseTargets(&utterance);
  for (int i = 0; i < 3; ++i) {
    const LinguisticItem* item = utterance.specifications().ItemAt(i);
    for (const char* key :
         {"fast_mf", "model_scores", "model_scores_diag", "unit_scores", "dynamic_unit"}) {
      EXPECT_FALSE(item->Has(key)) << key;
    }
    EXPECT_TRUE(item->Has("path_0"));
    EXPECT_EQ(item->Has("mf"), i != 1);
  }
}

TEST(UnitSelectionVoiceTest, FlexibleTargetsKeepTheirFeaturesAndNeedAName) {
  FlexibleUnitSelectionVoice voice;
  ASSERT_TRUE(voice.Configure(VoiceParams("")));
  LinguisticUtterance utterance;
  AddTargets(&utterance);
  EngineLogCapture log;
  EXPECT_FALSE(voice.PrepareTargets(&utterance, voice.attributes()));
  EXPECT_NE(log.Take().find("Model features do not contain a name"), std::string::npos);
  const LinguisticStream& targets = utterance.specifications();
  ASSERT_NE(targets.ItemAt(0)->Find("fast_mf"), nullptr);
  const TreeMap* record = targets.ItemAt(0)->Find("fast_mf")->AsMap();
  ASSERT_NE(record, nullptr);
  EXPECT_EQ(record->Get("left+segment+prev+name").AsString(), "k");
  EXPECT_FALSE(targets.ItemAt(1)->Has("fast_mf"));  // No features, so no name.
  EXPECT_TRUE(targets.ItemAt(2)->Has("fast_mf"));
  UnitSelectionVoice::ReleaseTargets(&utterance);
  EXPECT_FALSE(targets.ItemAt(0)->Has("fast_mf"));
}

TYPED_TEST(FastVoiceTest, DamagedLinksFailTheLoad) {
  FlexibleInventory flexible;
  FillInventory(&flexible);
  flexible.models.at(1).set_units({2, 3});  // Units 2 and 3: past the last unit with two.
  flexible.units.at(2).ids.prev_unit_id = 7;
  TypeParam compiled;
  ASSERT_TRUE(compiled.Configure(VoiceParams("")));
  ASSERT_TRUE(compiled.ConvertFrom(flexible));
  std::string bytes =
      BytesWrittenBy([&](tts::FileResource& file) { return compiled.SaveBinary(file); });
  auto file = OpenBytes(bytes);
  VoiceInfo info;
  ReadVoiceHeader(&info, *file);
  TypeParam voice;
  ASSERT_TRUE(voice.LoadMemoryMapped(*file));
  EngineLogCapture log;
  EXPECT_TRUE(voice.UnitsOfRecording(0).empty());
  EXPECT_NE(log.Take().find("do not link back"), std::string::npos);

  flexible.units.at(3).ids.model_id = 9;
  TypeParam damaged_compiled;
  ASSERT_TRUE(damaged_compiled.ConvertFrom(flexible));
  bytes = BytesWrittenBy([&](tts::FileResource& f) { return damaged_compiled.SaveBinary(f); });
  file = OpenBytes(bytes);
  ReadVoiceHeader(&info, *file);
  TypeParam damaged;
  EXPECT_FALSE(damaged.LoadMemoryMapped(*file));
  EXPECT_NE(log.Take().find("Unit 3 refers to a model the voice does not have"), std::string::npos);

  // A model id past the models would enter its base type's model list.
  flexible.units.at(3).ids.model_id = 2;
  flexible.models.at(3).set_id(4);
  TypeParam bad_model_compiled;
  ASSERT_TRUE(bad_model_compiled.ConvertFrom(flexible));
  bytes = BytesWrittenBy([&](tts::FileResource& f) { return bad_model_compiled.SaveBinary(f); });
  file = OpenBytes(bytes);
  ReadVoiceHeader(&info, *file);
  TypeParam bad_model;
  EXPECT_FALSE(bad_model.LoadMemoryMapped(*file));
  EXPECT_NE(log.Take().find("Model 3 refers to a model"), std::string::npos);
}

// A flexible voice converts only base types, each into a copy of its own.
TEST(UnitSelectionVoiceTest, TheFlexibleVoiceConvertsTheBaseTypesAlone) {
  FlexibleInventory source;
  FillInventory(&source);
  FlexibleUnitSelectionVoice voice;
  ASSERT_TRUE(voice.Configure(VoiceParams("")));
  ASSERT_TRUE(voice.ConvertFrom(source));
  source.basetypes[1]->SetAcousticCharacterisation("val_df0avg_first", Val(9.0f));
  source.basetypes[1]->set_name("x-y");

  ASSERT_EQ(voice.NumBasetypes(), 2);
  EXPECT_EQ(voice.NumModels(), 0);
  EXPECT_EQ(voice.NumUnits(), 0);
  const BaseType& converted = voice.basetype(1);
  EXPECT_EQ(converted.name(), "a-t");
  EXPECT_EQ(converted.id(), 1);
  EXPECT_EQ(converted.meta_model_id(), 2);
  EXPECT_EQ(*converted.GetAcousticCharacterisation("val_df0avg_first")->val(), 1.5f);
  EXPECT_EQ(*converted.GetAcousticCharacterisation("frame_mfcstdv_first")->frame(),
            std::vector<float>(kNumMfcc, 0.5f));
  EXPECT_EQ(voice.FindBasetype("k-a"), &voice.basetype(0));
}

TEST(UnitSelectionVoiceTest, TheFlexibleVoiceSavesItsTextForm) {
  FlexibleUnitSelectionVoice voice;
  ASSERT_TRUE(voice.Configure(VoiceParams("")));
  FillInventory(&voice.inventory());
  voice.inventory().data.characterisation_names() = {"val_f0_mid"};
  for (int i = 0; i < 4; ++i) voice.inventory().units.at(i).marker = 1;  // No recordings needed.
  const std::string bytes =
      BytesWrittenBy([&](tts::FileResource& file) { return voice.Save(file); });
  auto file = OpenBytes(bytes);
  VoiceInfo info;
  ASSERT_EQ(ReadVoiceHeader(&info, *file), kUnitSelectionVoice);
  FlexibleUnitSelectionVoice loaded;
  EngineLogCapture log;
  ASSERT_TRUE(loaded.Load(*file)) << log.Take();
  EXPECT_EQ(loaded.NumUnits(), 4);
  EXPECT_EQ(loaded.Describe(UnitSelectionVoice::kModelRecord, 1).Get("num_unit_ids").AsInt(), 2);
  EXPECT_FALSE(loaded.LoadMemoryMapped(*OpenBytes(bytes)));
  EXPECT_NE(log.Take().find("No memory-mapped operations on flexible data"), std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
