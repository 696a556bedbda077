#include "vocalis/synthesis/linguistic/track/prosody_transplanter.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/linguistic/utterance_maker.h"

namespace speech::fenra {
namespace {

using test_support::MakeUtterance;
using test_support::Units;
using ::testing::HasSubstr;

// An f0 track with a frame every 10 ms whose value is 100 + the frame's time in milliseconds.
Track RisingF0(int frames) {
  Track track;
  track.Resize(frames, 1);
  for (int frame = 0; frame < frames; ++frame) {
    track.Time(frame) = frame * 0.01f;
    track.Value(frame, 0) = 100 + frame * 10;
  }
  return track;
}

float Target(const LinguisticItem& spec, const char* map, const char* key) {
  return spec.Find(map)->AsMap()->Find(key)->AsFloat();
}

// Gives the source's phonemes consecutive times from these ends.
void SetEnds(LinguisticUtterance* source, const std::vector<float>& ends) {
  float start = 0;
  LinguisticItem* phoneme = source->phonemes().head();
  for (const float end : ends) {
    phoneme->features().SetFloat("start", start);
    phoneme->features().SetFloat("end", end);
    start = end;
    phoneme = phoneme->next();
  }
}

class ProsodyTransplanterTest : public testing::Test {
 protected:
  EngineLogCapture log_;
};

TEST_F(ProsodyTransplanterTest, TakesDiphoneTargetsFromTheSourceTimes) {
  auto source = MakeUtterance("w: a b c", Units::kDiphones);
  SetEnds(source.get(), {0.1f, 0.3f, 0.4f});
  auto target = MakeUtterance("w: a b c", Units::kDiphones);
  ASSERT_TRUE(ProsodyTransplanter::Transplant(target.get(), RisingF0(60), *source, "diphone"));

  // The diphone a-b runs from the middle of a (0.05) to the middle of b (0.2).
  const LinguisticItem& ab = *target->specifications().head();
  EXPECT_FLOAT_EQ(Target(ab, "uf", "val_duration_left"), 0.05f);
  EXPECT_FLOAT_EQ(Target(ab, "uf", "val_duration_right"), 0.1f);
  EXPECT_FLOAT_EQ(Target(ab, "uf", "val_duration"), 0.15f);
  EXPECT_FLOAT_EQ(Target(ab, "uf", "val_mid"), 0.1f);
  EXPECT_FLOAT_EQ(Target(ab, "uf", "val_end"), 0.2f);
  EXPECT_EQ(Target(ab, "uf", "val_f0_start"), 150);     // 0.05 s
  EXPECT_EQ(Target(ab, "uf", "val_f0_first"), 170);     // 0.0667 s
  EXPECT_EQ(Target(ab, "uf", "val_f0_leftmid"), 180);   // 0.0833 s
  EXPECT_EQ(Target(ab, "uf", "val_f0_mid"), 200);       // 0.1 s
  EXPECT_EQ(Target(ab, "uf", "val_f0_rightmid"), 230);  // 0.1333 s
  EXPECT_EQ(Target(ab, "uf", "val_f0_last"), 270);      // 0.1667 s
}

TEST_F(ProsodyTransplanterTest, GivesUnvoicedDiphonePointsAFixedPitch) {
  auto source = MakeUtterance("w: a b", Units::kDiphones);
  SetEnds(source.get(), {0.1f, 0.2f});
  auto target = MakeUtterance("w: a b", Units::kDiphones);
  Track unvoiced = RisingF0(30);
  for (int frame = 0; frame < 30; ++frame) unvoiced.Value(frame, 0) = -1;
  ASSERT_TRUE(ProsodyTransplanter::Transplant(target.get(), unvoiced, *source, "diphone"));
  for (const char* key : {"val_f0_start", "val_f0_first", "val_f0_leftmid", "val_f0_mid",
                          "val_f0_rightmid", "val_f0_last"}) {
    EXPECT_EQ(Target(*target->specifications().head(), "uf", key), 100) << key;
  }
}

TEST_F(ProsodyTransplanterTest, GivesTheEdgePhonesAFixedDuration) {
  auto source = MakeUtterance("w: a b c");
  SetEnds(source.get(), {0.1f, 0.3f, 0.4f});
  auto target = MakeUtterance("w: a b c");
  ASSERT_TRUE(ProsodyTransplanter::Transplant(target.get(), RisingF0(60), *source, "phone"));
  const LinguisticStream& specs = target->specifications();
  EXPECT_FLOAT_EQ(Target(*specs.ItemAt(0), "uf", "val_duration"), 0.035f);
  EXPECT_FLOAT_EQ(Target(*specs.ItemAt(1), "uf", "val_duration"), 0.2f);
  EXPECT_FLOAT_EQ(Target(*specs.ItemAt(2), "uf", "val_duration"), 0.035f);
  // b from 0.1 to 0.3: its points at 0.1333, 0.1667, 0.2, 0.2333 and 0.2667 s.
  EXPECT_EQ(Target(*specs.ItemAt(1), "uf", "val_f0_first"), 230);
  EXPECT_EQ(Target(*specs.ItemAt(1), "uf", "val_f0_leftmid"), 270);
  EXPECT_EQ(Target(*specs.ItemAt(1), "uf", "val_f0_mid"), 300);
  EXPECT_EQ(Target(*specs.ItemAt(1), "uf", "val_f0_rightmid"), 330);
  EXPECT_EQ(Target(*specs.ItemAt(1), "uf", "val_f0_last"), 370);
}

TEST_F(ProsodyTransplanterTest, RefusesUtterancesOfDifferentLengths) {
  auto source = MakeUtterance("w: a b");
  auto target = MakeUtterance("w: a b c");
  EXPECT_FALSE(ProsodyTransplanter::Transplant(target.get(), RisingF0(5), *source, "phone"));
  EXPECT_THAT(log_.Take(), HasSubstr("target length = 3 original length = 2"));
  EXPECT_FALSE(ProsodyTransplanter::Transplant(source.get(), Track(), *source, "phone"));
  EXPECT_THAT(log_.Take(), HasSubstr("The f0 track has no values"));
  // A unit type that neither walk serves reads no track, so it succeeds without writing.
  EXPECT_TRUE(ProsodyTransplanter::Transplant(source.get(), Track(), *source, "halfphone"));
  EXPECT_EQ(source->specifications().head()->Find("uf"), nullptr);
  EXPECT_EQ(log_.Take(), "");
}

TEST_F(ProsodyTransplanterTest, TakesTargetsFromTheChosenPath) {
  auto utterance = MakeUtterance("w: a b");
  LinguisticItem* first = utterance->specifications().head();
  for (LinguisticItem* spec = first; spec; spec = spec->next()) {
    TreeMap* path = spec->features().GetOrCreateSubMap("path_0");
    path->SetFloat("val_duration_all", 0.5f);
    path->SetFloat("val_duration_left", 0.1f);
    path->SetFloat("val_duration_right", 0.2f);
    path->SetFloat("val_f0_mid", 120);
  }
  ASSERT_TRUE(ProsodyTransplanter::TransplantFromPath(utterance.get(), false, "dur"));
  EXPECT_FLOAT_EQ(Target(*first, "uf", "val_duration"), 0.3f);
  EXPECT_EQ(Target(*first, "uf", "val_f0_mid"), 120);
  EXPECT_FALSE(first->Find("morph")->AsMap()->Find("f0")->AsBool());
  EXPECT_TRUE(first->Find("morph")->AsMap()->Find("duration")->AsBool());

  ASSERT_TRUE(ProsodyTransplanter::TransplantFromPath(utterance.get(), true, "other"));
  EXPECT_FLOAT_EQ(Target(*first, "uf", "val_duration"), 0.5f);
  EXPECT_FALSE(first->Find("morph")->AsMap()->Find("duration")->AsBool());
}

TEST_F(ProsodyTransplanterTest, TakesTheUnitsOwnValuesWithoutAPath) {
  auto utterance = MakeUtterance("w: a");
  LinguisticItem* spec = utterance->specifications().head();
  spec->features().SetString("name", "a");
  TreeMap* own = spec->features().GetOrCreateSubMap("uf");
  own->SetFloat("duration", 0.2f);
  own->SetFloat("f0_last", 90);
  ASSERT_TRUE(ProsodyTransplanter::TransplantFromPath(utterance.get(), false, "all"));
  EXPECT_FLOAT_EQ(Target(*spec, "uf", "val_duration_left"), 0.1f);
  EXPECT_EQ(Target(*spec, "uf", "val_f0_last"), 90);
  EXPECT_EQ(spec->Find("uf")->AsMap()->Find("name")->AsString(), "a");
  EXPECT_FALSE(spec->Has("morph"));

  EXPECT_FALSE(ProsodyTransplanter::TransplantFromPath(utterance.get(), true, "all"));
  EXPECT_THAT(log_.Take(), HasSubstr("Transplant prosody for phones voice doesn't exist"));
  LinguisticUtterance empty;
  EXPECT_FALSE(ProsodyTransplanter::TransplantFromPath(&empty, false, "all"));
  EXPECT_THAT(log_.Take(), HasSubstr("Specification is empty!"));
}

}  // namespace
}  // namespace speech::fenra
