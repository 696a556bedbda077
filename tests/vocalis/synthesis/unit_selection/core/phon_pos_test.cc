#include "vocalis/synthesis/unit_selection/core/phon_pos.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine_log/engine_log_capture.h"
#include "vocalis/synthesis/unit_selection/core/manhattan_target_features_flexible.h"

namespace speech::fenra {
namespace {

PhonPos Parsed(const std::string& text, bool* ok = nullptr) {
  PhonPos pos;
  const bool parsed = pos.Parse(text);
  if (ok != nullptr) *ok = parsed;
  return pos;
}

TEST(PhonPosTest, ParsesAndPrintsItsTextForm) {
  const struct {
    const char* text;
    int left, position_class, code, right;
    const char* printed;
  } kCases[] = {
      {"#sil#", 1, 0, 0, 1, "#sil#"},
      {"sil", 1, 0, 0, 1, "#sil#"},
      {"*sil", 1, 0, 0, 1, "#sil#"},
      {"sil~", 1, 0, 0, 1, "#sil#"},
      {"v12", 0, 1, 0, 0, "v"},
      {"i**", 0, 2, 0, 0, "i**"},
      {"*c***", 2, 4, 0, 2, "*c***"},
      {"*c23#", 2, 4, 5, 1, "*c23#"},
      {"~f13~", 0, 3, 4, 0, "f13"},
      {"f44#", 0, 3, 10, 1, "f44#"},
      {"i11", 0, 2, 1, 0, "i11"},
      // A vowel takes no code, so its last "*" is a marker.
      {"v**", 0, 1, 0, 2, "v*"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.text);
    bool ok = false;
    const PhonPos pos = Parsed(c.text, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(pos.left_marker, c.left);
    EXPECT_EQ(pos.position_class, c.position_class);
    EXPECT_EQ(pos.position_code, c.code);
    EXPECT_EQ(pos.right_marker, c.right);
    EXPECT_EQ(pos.ToString(), c.printed);
  }

  EngineLogCapture log;
  bool ok = true;
  EXPECT_EQ(Parsed("i15", &ok).position_class, PhonPos::kInitial);
  EXPECT_FALSE(ok);
  EXPECT_NE(log.Take().find("Invalid phone pos data '15'"), std::string::npos);
  for (const char* bad : {"#", "", "c21", "f5", "i99999999999912"}) {
    EXPECT_FALSE(PhonPos().Parse(bad)) << bad;
  }
}

TEST(PhonPosTest, DistancesTreatPatternWildcardsAsCheap) {
  const struct {
    const char* actual;
    const char* pattern;
    float distance;
  } kCases[] = {{"i12", "c**", 1}, {"i12", "v", 20},  {"v", "c12", 20},     {"#i12", "*i13", 6},
                {"i12", "i12", 0}, {"f12", "f**", 1}, {"#f12#", "f12", 10}, {"c12", "i12", 20}};
  for (const auto& c : kCases) {
    EXPECT_EQ(PhonPosDistance(Parsed(c.actual), Parsed(c.pattern)), c.distance)
        << c.actual << " against " << c.pattern;
  }
}

TEST(PhonPosTest, FeaturesCarryOneOrTwoPositions) {
  TreeMap features;
  features.SetString(kPhonPosKey, "i12-v");
  PhonPosPair pair;
  ReadPhonPos(features, /*joint=*/true, &pair);
  EXPECT_EQ(pair.left_pos.ToString(), "i12");
  EXPECT_EQ(pair.right_pos.ToString(), "v");

  ManhattanTargetFeaturesFlexible model;
  features.SetString("name", "a");
  ASSERT_TRUE(model.Load(features));
  EXPECT_EQ(model.pos.left_pos.ToString(), "i12");
  EXPECT_EQ(model.pos.right_pos.position_class, PhonPos::kSilence);
  EXPECT_EQ(model.pos.right_pos.left_marker, 0);

  // A diphone's name fills both halves.
  ManhattanTargetFeaturesFlexible diphone;
  features.SetString("name", "k-a");
  ASSERT_TRUE(diphone.Load(features));
  EXPECT_EQ(diphone.pos.right_pos.ToString(), "v");
  EXPECT_EQ(diphone.name, "k-a");

  pair.right_pos = Parsed("#sil#");
  WritePhonPos(pair, /*joint=*/true, &features);
  EXPECT_EQ(features.Get(kPhonPosKey).AsString(), "i12-#sil#");

  EngineLogCapture log;
  EXPECT_FALSE(ManhattanTargetFeaturesFlexible().Load(TreeMap()));
  EXPECT_NE(log.Take().find("Model features do not contain a name"), std::string::npos);
}

}  // namespace
}  // namespace speech::fenra
