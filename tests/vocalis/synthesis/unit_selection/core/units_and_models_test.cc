#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/unit_selection/core/base_type.h"
#include "vocalis/synthesis/unit_selection/core/flexible_unit.h"

namespace speech::fenra {
namespace {

using Type = AcousticCharacterisation::Type;

TEST(AcousticCharacterisationTest, TypeFollowsTheNamePrefix) {
  const struct {
    const char* name;
    bool known;
    Type type;
  } cases[] = {{"frame_mfcc", true, Type::kFrame},  {"val", true, Type::kVal},
               {"index_phone", true, Type::kIndex}, {"track_f0_x", true, Type::kTrack},
               {"proto", true, Type::kProto},       {"spectrum_x", false, Type::kUnset},
               {"frames_mfcc", false, Type::kUnset}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Type type = Type::kUnset;
    EXPECT_EQ(AcousticCharacterisation::TypeOfName(c.name, &type), c.known);
    if (c.known) {
      EXPECT_EQ(type, c.type);
    }
  }
}

TEST(AcousticCharacterisationTest, TextsAndFeatures) {
  AcousticCharacterisation frame;
  frame.SetFrame(std::vector<float>(13, 0.5f));
  EXPECT_EQ(frame.NameText("frame_mfcc"), "frame_mfcc 13");
  const std::string text = frame.ToString();
  EXPECT_EQ(text.substr(0, 18), "0.500000 0.500000 ");
  EXPECT_EQ(text.back(), ' ');

  AcousticCharacterisation index;
  index.SetIndex(-1);
  EXPECT_EQ(index.ToString(), "4294967295");
  TreeMap features;
  index.AddToTreeMap("index_x", &features);
  EXPECT_EQ(features.Get("index_x").AsInt64(), -1);

  AcousticCharacterisation proto;
  proto.SetProto("abc");
  EXPECT_EQ(proto.NameText("proto_m"), "proto_m 3");
  AcousticCharacterisation unset;
  EXPECT_EQ(unset.type(), Type::kUnset);
  EXPECT_EQ(unset.ToString(), "Unsupported Type");
  AcousticCharacterisation val;
  val.SetVal(1.25f);
  EXPECT_EQ(val.ToString(), "1.250000");
}

TEST(BaseTypeTest, NamesKeepEightCharacters) {
  FlexibleBaseType flexible;
  EXPECT_EQ(flexible.id(), -1);
  EXPECT_EQ(flexible.meta_model_id(), -1);
  flexible.set_name("abcdefghi");
  EXPECT_EQ(flexible.name(), "abcdefgh");
  flexible.set_id(7);
  flexible.set_meta_model_id(3);

  char record[FastBaseType::kHeaderBytes + 4] = {};
  FastBaseType fast;
  fast.set_record(record);
  fast.CopyFrom(flexible);
  EXPECT_EQ(fast.name(), "abcdefgh");  // Eight bytes, no terminating zero.
  EXPECT_EQ(record[8], 3);             // The meta-model id follows the name.
  EXPECT_EQ(fast.id(), 7);
  fast.set_name("ab");
  EXPECT_EQ(fast.name(), "ab");
  EXPECT_EQ(record[5], 0);  // Zero-filled after a shorter name.
}

// A name is copied as a C string: nothing after an embedded zero is kept, in the flexible field or
// in the stored record of a fast base type.
TEST(BaseTypeTest, ANameStopsAtItsFirstZeroByte) {
  const struct {
    std::string name;
    std::string kept;
  } cases[] = {{std::string("ab\0cd", 5), "ab"},
               {std::string("\0xyz", 4), ""},
               {std::string("abcdefgh\0", 9), "abcdefgh"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kept);
    FlexibleBaseType flexible;
    flexible.set_name(c.name);
    EXPECT_EQ(flexible.name(), c.kept);

    char record[FastBaseType::kHeaderBytes];
    std::memset(record, 'x', sizeof(record));
    FastBaseType fast;
    fast.set_record(record);
    fast.set_name(c.name);
    EXPECT_EQ(fast.name(), c.kept);
    for (int i = static_cast<int>(c.kept.size()); i < kBaseTypeNameBytes; ++i) {
      EXPECT_EQ(record[i], 0) << "byte " << i;
    }
  }
}

TEST(BaseTypeTest, MissingCharacterisationIsReported) {
  FlexibleBaseType base_type;
  EngineLogCapture log;
  EXPECT_EQ(base_type.GetAcousticCharacterisation("val"), nullptr);
  EXPECT_NE(log.Take().find("Acoustic characterisation \"val\" not found"), std::string::npos);
}

TEST(FlexibleContainerTest, AllocatesOnce) {
  FlexibleUnitContainer units;
  ASSERT_TRUE(units.SetSize(5));
  EXPECT_EQ(units.size(), 5);
  EXPECT_EQ(units.at(4).ids.unit_id, 0);
  EXPECT_EQ(units.at(4).start, -1.0f);
  EXPECT_EQ(units.at(4).mid, -1.0f);
  EXPECT_TRUE(units.at(4).characterisations().empty());
  EngineLogCapture log;
  EXPECT_FALSE(units.SetSize(9));
  EXPECT_EQ(units.size(), 5);
  EXPECT_EQ(units.capacity(), 5);
  EXPECT_NE(log.Take().find("Unit container is already allocated"), std::string::npos);
  FlexibleModelContainer models;
  ASSERT_TRUE(models.Allocate(2));
  EXPECT_EQ(models.size(), 0);
  // Each model has its two spare strings and its target features, all empty.
  EXPECT_TRUE(models.at(1).spare_strings[0].empty() && models.at(1).spare_strings[1].empty());
  EXPECT_TRUE(models.at(1).target_features.name.empty());
  EXPECT_TRUE(models.at(1).target_features.features.empty());
  EXPECT_FALSE(models.Allocate(2));
  EXPECT_NE(log.Take().find("Model container is already allocated"), std::string::npos);
}

TEST(FlexibleUnitTest, ExportsIdsTimesAndCharacterisations) {
  FlexibleUnit unit;
  unit.ids.unit_id = 12;
  unit.ids.filename_id = 3;
  unit.ids.num_pm_to_end = 4;
  unit.start = 0.5f;
  auto val = std::make_unique<AcousticCharacterisation>();
  val->SetVal(2.0f);
  unit.SetAcousticCharacterisation("val_energy", std::move(val));
  TreeMap features;
  unit.ToTreeMap("rec3", &features);
  EXPECT_EQ(features.Get("unit_id").AsInt(), 12);
  EXPECT_EQ(features.Get("filename_id").AsInt(), 3);
  EXPECT_EQ(features.Get("num_pm_to_end").AsInt(), 4);
  EXPECT_EQ(features.Get("filename").AsString(), "rec3");
  EXPECT_EQ(features.Get("start").AsFloat(), 0.5f);
  EXPECT_EQ(features.Get("val_energy").AsFloat(), 2.0f);
}

TEST(FlexibleModelTest, CopiesItsDescription) {
  TreeMap description;
  description.SetString("left", "a");
  FlexibleModel model;
  model.set_features(&description);
  model.set_units({4, 5});
  EXPECT_EQ(model.num_units(), 2);
  EXPECT_EQ(model.unit(1), 5);
  TreeMap out;
  ASSERT_TRUE(model.CopyDescriptionTo(&out));
  EXPECT_EQ(out.FindAtPath("desc.left")->AsString(), "a");
}

}  // namespace
}  // namespace speech::fenra
