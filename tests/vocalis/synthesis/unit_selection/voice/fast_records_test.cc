#include "vocalis/synthesis/unit_selection/voice/fast_records.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "tests/support/linguistic/test_voice.h"
#include "vocalis/synthesis/unit_selection/voice/flexible_voice_data.h"
#include "vocalis/synthesis/unit_selection/voice/memory_mapped_container.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;

TEST(ModelRecordTest, FeaturesAreSymbolIdsOfTheVoice) {
  LinguisticAttributes attributes;
  ASSERT_TRUE(attributes.CompilePhoneDefs(test_support::ParseParams(
      std::string(test_support::kTestVoicePhoneDefs) + "unit_type \"diphone\" ;")));
  TreeMap features;
  features.SetString(kPhonPosKey, "c12-f44#");
  features.SetString("left+segment+prev+name", "k");
  features.SetString("left+segment+this+stress", "1");
  features.SetString("right+segment+next+poa", "velar");
  features.SetString("right+segment+next+manner", "warble");
  features.SetString("left+segment+prev+manner", "-1");

  DModel model;
  model.Clear();
  model.features[5] = 9;  // Absent features keep their byte.
  EngineLogCapture log;
  ReadModelFeatures(attributes, features, &model);
  const std::string messages = log.Take();
  EXPECT_NE(messages.find("Request for missing entry 'warble' in bidirectional map \"manner\""),
            std::string::npos);
  EXPECT_EQ(messages.find("'-1'"), std::string::npos);
  EXPECT_EQ(model.features[1], attributes.phone_mapping().Find("k"));
  EXPECT_EQ(model.features[8], attributes.table(LinguisticAttributes::kStress).Find("1"));
  EXPECT_EQ(model.features[13],
            attributes.table(LinguisticAttributes::kPlaceOfArticulation).Find("velar"));
  EXPECT_EQ(model.features[11], 255);
  EXPECT_EQ(model.features[0], 255);
  EXPECT_EQ(model.features[5], 9);

  TreeMap written;
  WriteModelFeatures(attributes, model, &written);
  EXPECT_EQ(written.Get(kPhonPosKey).AsString(), "c12-f44#");
  EXPECT_EQ(written.Get("left+segment+prev+name").AsString(), "k");
  EXPECT_EQ(written.Get("right+segment+next+poa").AsString(), "velar");
}

// The records are the voice file's own bytes, so each field must sit where the file keeps it.
TEST(FastRecordsTest, FieldsLieAtTheirOffsetsInTheVoiceFile) {
  const struct {
    const char* field;
    size_t offset, expected;
  } kFields[] = {
      {"model first_unit_id", offsetof(DModel, first_unit_id), 8},
      {"model num_unit_ids", offsetof(DModel, num_unit_ids), 12},
      {"model model_id", offsetof(DModel, model_id), 16},
      {"model base_type_id", offsetof(DModel, base_type_id), 20},
      {"model features", offsetof(DModel, features), 23},
      {"base type meta_model_id", offsetof(IOBaseType, meta_model_id), 8},
      {"base type id", offsetof(IOBaseType, id), 12},
      {"base type mfcstdv_first", offsetof(IOBaseType, mfcstdv_first), 16},
      {"base type dmfcavg_first", offsetof(IOBaseType, dmfcavg_first), 68},
      {"base type df0stdv_first", offsetof(IOBaseType, df0stdv_first), 80},
      {"unit filename_id", offsetof(UnitHead, filename_id), 2},
      {"unit num_pm_to_end", offsetof(UnitHead, num_pm_to_end), 6},
      {"unit model_id", offsetof(UnitHead, model_id), 8},
      {"unit prev_unit_id", offsetof(UnitHead, prev_unit_id), 16},
      {"unit duration_left_ms", offsetof(UnitHead, duration_left_ms), 20},
      {"unit f0_leftmid", offsetof(UnitHead, f0_leftmid), 24},
      {"unit f0_mid", offsetof(UnitHead, f0_mid), 28},
      {"unit f0_last", offsetof(UnitHead, f0_last), 32},
      {"D unit mfc_first", offsetof(DUnit, mfc_first), 36},
      {"D unit mfc_last", offsetof(DUnit, mfc_last), 88},
      {"DI unit mfc_first", offsetof(DIUnit<kNumMfcc>, mfc_first), 34},
      {"DI unit mfc_last", offsetof(DIUnit<kNumMfcc>, mfc_last), 47},
  };
  for (const auto& f : kFields) EXPECT_EQ(f.offset, f.expected) << f.field;
}

TEST(FastUnitTest, ValuesAreStoredInTheirFieldsWidth) {
  const struct {
    float value;
    int stored;
  } kCoefficients[] = {{126.4f, 126}, {126.5f, 127}, {-127.5f, -128}, {-0.5f, -1}, {0.49f, 0}};
  for (const auto& c : kCoefficients) EXPECT_EQ(QuantizeMfc(c.value), c.stored) << c.value;
  EXPECT_DEATH(QuantizeMfc(126.6f), "");

  DIUnit<kNumMfcc> unit{};
  AcousticCharacterisation duration;
  duration.SetVal(0.1234f);
  ASSERT_TRUE(SetAcousticCharacterisation("val_duration_left", duration, &unit));
  EXPECT_EQ(unit.head.duration_left_ms, 123);
  TreeMap features;
  UnitToTreeMap(unit.head, &features);
  EXPECT_NEAR(features.Get("val_duration_left").AsFloat(), 0.123f, 1e-6f);

  EngineLogCapture log;
  EXPECT_FALSE(SetAcousticCharacterisation("val_energy", duration, &unit));
  EXPECT_NE(log.Take().find("Unknown AcousticCharacterisation \"val_energy\" in fast unit"),
            std::string::npos);
  AcousticCharacterisation short_frame;
  short_frame.SetFrame({1, 2, 3});
  EXPECT_FALSE(SetAcousticCharacterisation("frame_mfc_first", short_frame, &unit));
  EXPECT_FALSE(SetAcousticCharacterisation("val_f0_mid", short_frame, &unit));
  const DIUnit<kNumMfcc> untouched{};
  EXPECT_EQ(std::memcmp(unit.mfc_first, untouched.mfc_first, kNumMfcc), 0);
}

TEST(SquareRootTest, TheTableAndItsBlock) {
  const std::vector<uint8_t> table = SquareRootTable();
  ASSERT_EQ(table.size(), 32769u);
  EXPECT_EQ(table[0], 0);
  EXPECT_EQ(table[1], 1);
  EXPECT_EQ(table[4], 1);
  EXPECT_EQ(table[9], 2);
  EXPECT_EQ(table[32768], 91);

  const std::string block =
      BytesWrittenBy([&](tts::FileResource& file) { return WriteSquareRootBlock(table, file); });
  ASSERT_EQ(block.size(), 4u + 32769u);
  std::vector<uint8_t> read;
  ASSERT_TRUE(ReadSquareRootBlock(*OpenBytes(block), &read));
  EXPECT_EQ(read, table);

  EngineLogCapture log;
  std::string other = block;
  other[0] = static_cast<char>(0xFF);
  other[1] = 0x7F;  // 32767.
  EXPECT_FALSE(ReadSquareRootBlock(*OpenBytes(other), &read));
  EXPECT_NE(log.Take().find("different number of stored square roots"), std::string::npos);
  EXPECT_FALSE(ReadSquareRootBlock(*OpenBytes(block.substr(0, 4)), &read));
  EXPECT_EQ(log.Take(), "");
}

using DUnits = MemoryMappedContainer<DUnit>;
using DIUnits = MemoryMappedContainer<DIUnit<kNumMfcc>>;
using Models = MemoryMappedContainer<DModel>;
using BaseTypes = FastBasetypeContainer<DBaseType, IOBaseType>;

TEST(MemoryMappedContainerTest, ContainersFollowEachOtherInTheFile) {
  BaseTypes basetypes;
  Models models;
  DIUnits units;
  ASSERT_TRUE(basetypes.Resize(2) && models.Resize(0) && units.Resize(3));
  basetypes.view(1).set_name("a-b");
  basetypes.view(1).set_id(1);
  units.at(2)->head.unit_id = 2;
  units.at(2)->mfc_last[12] = -7;
  const std::string bytes = BytesWrittenBy([&](tts::FileResource& file) {
    return basetypes.Write(file) && models.Write(file) && units.Write(file);
  });
  ASSERT_EQ(bytes.size(), 24u + 2 * 84 + 3 * 60);

  auto file = OpenBytes(bytes);
  BaseTypes loaded_basetypes;
  Models loaded_models;
  DIUnits loaded_units;
  ASSERT_TRUE(loaded_basetypes.LoadMemoryMapped(*file));
  ASSERT_TRUE(loaded_models.LoadMemoryMapped(*file));
  ASSERT_TRUE(loaded_units.LoadMemoryMapped(*file));
  EXPECT_EQ(file->tell(), static_cast<int64_t>(bytes.size()));
  EXPECT_FALSE(loaded_units.owns_data());
  EXPECT_EQ(loaded_basetypes.view(1).name(), "a-b");
  EXPECT_EQ(loaded_basetypes.view(1).id(), 1);
  EXPECT_EQ(loaded_models.Size(), 0);
  EXPECT_EQ(loaded_units.at(2)->head.unit_id, 2);
  EXPECT_EQ(loaded_units.at(2)->mfc_last[12], -7);

  EngineLogCapture log;
  EXPECT_FALSE(loaded_units.Resize(1));
  EXPECT_NE(log.Take().find("Cannot resize a fast data structure"), std::string::npos);
}

TEST(MemoryMappedContainerTest, DamagedContainersFailCleanly) {
  DUnits d_units;
  ASSERT_TRUE(d_units.Resize(2));
  const std::string good =
      BytesWrittenBy([&](tts::FileResource& file) { return d_units.Write(file); });
  std::string huge = good;
  huge[3] = 0x10;  // A count beyond the file.
  std::string negative = good;
  negative[3] = static_cast<char>(0x80);
  const struct {
    const char* what;
    std::string bytes;
    const char* message;
  } kCases[] = {
      {"D units read as DI units", good, "Object size mismatch in LoadMemoryMapped"},
      {"count beyond the file", huge, "cannot hold"},
      {"negative count", negative, "cannot hold"},
      {"records cut short", good.substr(0, good.size() - 1), "cannot hold"},
      {"header cut short", good.substr(0, 6), "ends before a container's header"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    EngineLogCapture log;
    DIUnits units;
    DUnits same;
    EXPECT_FALSE(c.bytes == good ? units.LoadMemoryMapped(*OpenBytes(c.bytes))
                                 : same.LoadMemoryMapped(*OpenBytes(c.bytes)));
    EXPECT_NE(log.Take().find(c.message), std::string::npos);
  }
  EngineLogCapture log;
  DUnits from_stream;
  EXPECT_FALSE(from_stream.LoadMemoryMapped(*OpenBytes(good, test_support::FileKind::kStream)));
  EXPECT_NE(log.Take().find("not held in memory"), std::string::npos);
}

// One unit in the text form, converted to both fast forms and mapped back from their files.
TEST(FastUnitTest, TextDAndDIFormsHoldTheSameUnits) {
  FlexibleUnit source(true);
  source.ids.unit_id = 0;
  source.ids.model_id = 0;
  source.ids.start_pm = 300;
  source.ids.num_pm_to_mid = 2;
  source.ids.num_pm_to_end = 5;
  source.ids.filename_id = 1;
  source.ids.prev_unit_id = 41;
  std::vector<float> first(kNumMfcc);
  std::vector<float> last(kNumMfcc);
  for (int i = 0; i < kNumMfcc; ++i) {
    first[i] = 10.0f * i - 60.0f;
    last[i] = -3.0f * i;
  }
  const std::pair<const char*, float> kValues[] = {
      {"val_f0_first", 101.7f},       {"val_f0_last", 99.2f}, {"val_f0_leftmid", 120},
      {"val_f0_rightmid", 118},       {"val_f0_mid", 119.9f}, {"val_duration_left", 0.061f},
      {"val_duration_right", 0.0525f}};
  for (const auto& [name, value] : kValues) {
    auto c = std::make_unique<AcousticCharacterisation>();
    c->SetVal(value);
    source.SetAcousticCharacterisation(name, std::move(c));
  }
  for (const auto& [name, frame] :
       {std::pair{"frame_mfc_first", first}, {"frame_mfc_last", last}}) {
    auto c = std::make_unique<AcousticCharacterisation>();
    c->SetFrame(frame);
    source.SetAcousticCharacterisation(name, std::move(c));
  }

  DUnits d_units;
  DIUnits di_units;
  ASSERT_TRUE(d_units.Resize(1) && di_units.Resize(1));
  ConvertUnit(source, d_units.at(0));
  ConvertUnit(source, di_units.at(0));
  const std::string bytes = BytesWrittenBy(
      [&](tts::FileResource& file) { return d_units.Write(file) && di_units.Write(file); });
  auto file = OpenBytes(bytes);
  DUnits d;
  DIUnits di;
  ASSERT_TRUE(d.LoadMemoryMapped(*file) && di.LoadMemoryMapped(*file));

  TreeMap from_text;
  UnitIdsToTreeMap(source.ids, &from_text);
  TreeMap from_d;
  TreeMap from_di;
  UnitToTreeMap(d.at(0)->head, &from_d);
  UnitToTreeMap(di.at(0)->head, &from_di);
  for (const char* key : {"unit_id", "model_id", "start_pm", "num_pm_to_mid", "num_pm_to_end",
                          "filename_id", "prev_unit_id"}) {
    EXPECT_EQ(from_d.Get(key).AsInt(), from_text.Get(key).AsInt()) << key;
    EXPECT_EQ(from_di.Get(key).AsInt(), from_text.Get(key).AsInt()) << key;
  }
  EXPECT_EQ(from_d.Get("val_f0_first").AsFloat(), 101.0f);
  EXPECT_EQ(from_di.Get("val_f0_mid").AsFloat(), 119.0f);
  EXPECT_NEAR(from_d.Get("val_duration_left").AsFloat(), 0.061f, 1e-6f);
  EXPECT_NEAR(from_di.Get("val_duration_right").AsFloat(), 0.052f, 1e-6f);
  for (int i = 0; i < kNumMfcc; ++i) {
    EXPECT_EQ(d.at(0)->mfc_first[i], first[i]);
    EXPECT_EQ(di.at(0)->mfc_first[i], first[i]);
    EXPECT_EQ(di.at(0)->mfc_last[i], last[i]);
  }
}

TEST(FastBaseTypeTest, CopiesAFlexibleBaseTypesStatistics) {
  FlexibleBaseType source;
  source.set_id(4);
  source.set_meta_model_id(2);
  source.set_name("sil-a");
  BaseTypes fast;
  ASSERT_TRUE(fast.Resize(1));
  EngineLogCapture log;
  EXPECT_FALSE(fast.view(0).CopyFrom(source));
  EXPECT_EQ(fast.view(0).id(), 0);

  auto deviations = std::make_unique<AcousticCharacterisation>();
  deviations->SetFrame(std::vector<float>(kNumMfcc, 0.75f));
  source.SetAcousticCharacterisation("frame_mfcstdv_first", std::move(deviations));
  const char* kStatistics[] = {"val_dmfcavg_first", "val_dmfcstdv_first", "val_df0avg_first",
                               "val_df0stdv_first"};
  for (int i = 0; i < 4; ++i) {
    auto value = std::make_unique<AcousticCharacterisation>();
    value->SetVal(1.0f + i);
    source.SetAcousticCharacterisation(kStatistics[i], std::move(value));
  }
  ASSERT_TRUE(fast.view(0).CopyFrom(source));
  const IOBaseType& record = *fast.at(0);
  EXPECT_EQ(fast.view(0).id(), 4);
  EXPECT_EQ(fast.view(0).meta_model_id(), 2);
  EXPECT_EQ(fast.view(0).name(), "sil-a");
  EXPECT_EQ(record.mfcstdv_first[12], 0.75f);
  EXPECT_EQ(record.dmfcavg_first, 1.0f);
  EXPECT_EQ(record.df0stdv_first, 4.0f);
}

}  // namespace
}  // namespace speech::fenra
