// The relators that wrap other relators, and the fused and group cues with their relators.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vfr/fused_cues.h"
#include "pictor/face_toolkit/vfr/group_cues.h"
#include "pictor/face_toolkit/vfr/sdk_relators.h"
#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// A cue of one value: two of them are as similar as the product of their values. Its template
// has `wordsE` words, the value's bits in word 2.
class ValueCue : public evc_Cue {
  EBS_CLASS(ValueCue, evc_Cue);

 public:
  ValueCue() = default;
  ValueCue(float value, int32_t words = 3) : valueE(value), wordsE(words) {}

  float sim(const evc_Cue& other) const override {
    return valueE * ebs_checkedCast<ValueCue>(other).valueE;
  }
  void vec(const evc_Cue& other, ets_FloatVec& relations) const override {
    relations.size(1);
    relations[0] = sim(other);
  }
  int32_t exportSize() const override { return wordsE; }
  int32_t exportArr(uint32_t* words, int32_t size) const override {
    words[0] = static_cast<uint32_t>(wordsE) * 4;
    words[1] = 0x0042e0ffu;
    std::memcpy(&words[2], &valueE, sizeof(float));
    return wordsE;
  }

  float valueE = 0;
  int32_t wordsE = 3;
};

EBS_DEFINE_UNLISTED_CLASS(ValueCue);
void ValueCue::describe(ebs_Schema<Self>& s) {
  s.copied(&Self::valueE);
  s.copied(&Self::wordsE);
}

// Compares value cues, and their templates, by the product of their values plus an offset.
class ValueRelator : public evc_Relator {
  EBS_CLASS(ValueRelator, evc_Relator);

 public:
  ValueRelator() = default;
  explicit ValueRelator(float offset) : offsetE(offset) {}

  float sim(const evc_Cue& cue1, const evc_Cue& cue2) const override {
    return cue1.sim(cue2) + offsetE;
  }
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
            int32_t size2) const override {
    EXPECT_EQ(static_cast<uint32_t>(size1) * 4, words1[0]);
    EXPECT_EQ(static_cast<uint32_t>(size2) * 4, words2[0]);
    float value1, value2;
    std::memcpy(&value1, &words1[2], sizeof(float));
    std::memcpy(&value2, &words2[2], sizeof(float));
    return value1 * value2 + offsetE;
  }
  bool lacksParent() const override { return parentE == nullptr; }
  void setParent(const ebs_Object* parent) override { parentE = parent; }

  float offsetE = 0;
  const ebs_Object* parentE = nullptr;
};

EBS_DEFINE_UNLISTED_CLASS(ValueRelator);
void ValueRelator::describe(ebs_Schema<Self>& s) { s.copied(&Self::offsetE); }

// The sum of the vector's elements, minus one.
class SumMinusOne : public ets_ScalarMap {
  EBS_CLASS(SumMinusOne, ets_ScalarMap);

 public:
  SumMinusOne() = default;
  float map(const ets_FloatVec& vec) const override {
    float sum = -1;
    for (float value : vec) sum += value;
    return sum;
  }
};

EBS_DEFINE_UNLISTED_CLASS(SumMinusOne);
void SumMinusOne::describe(ebs_Schema<Self>&) {}

namespace {

using test_support::ErrorOf;

// A fused cue whose parts are value cues of the values and template sizes.
vfr_FusedCue Fused(const std::vector<float>& values, const std::vector<int32_t>& words = {}) {
  vfr_FusedCue fused;
  for (size_t i = 0; i < values.size(); ++i) {
    fused.cueArrE.append(ValueCue(values[i], words.empty() ? 3 : words[i]));
  }
  return fused;
}

vfr_FusedRelator FusedRelator(const std::vector<float>& weights) {
  vfr_FusedRelator relator;
  for (float weight : weights) {
    relator.relatorArrE.append(ValueRelator());
    relator.weightArrE.append(weight);
  }
  return relator;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(static_cast<size_t>(cue.exportSize()));
  EXPECT_EQ(cue.exportArr(words.data(), static_cast<int32_t>(words.size())),
            static_cast<int32_t>(words.size()));
  return words;
}

TEST(VfrScalarMapRelator, CalibratesTheSimilarityOrTheMappedRelations) {
  const ValueCue cue1(0.5f), cue2(1.5f);  // similarity 0.75
  vfr_ScalarMapRelator relator;
  EXPECT_FLOAT_EQ(relator.sim(cue1, cue2), 0.75f);  // the cues' own similarity, unchanged
  relator.simOffsetE = -0.5f;
  relator.simFactorE = 2;
  EXPECT_FLOAT_EQ(relator.sim(cue1, cue2), 0.5f);
  EXPECT_FLOAT_EQ(relator.sim(ValueCue(0.2f), ValueCue(1)), -0.6f);  // not clamped
  relator.relatorE = ValueRelator(0.25f);
  EXPECT_FLOAT_EQ(relator.sim(cue1, cue2), 1.0f);  // (0.75 + 0.25 - 0.5) * 2
  relator.sclMapE = SumMinusOne();
  // The inner relator's vec is the cues' own: (0.75 - 1 - 0.5) * 2.
  EXPECT_FLOAT_EQ(relator.sim(cue1, cue2), -1.5f);
}

TEST(VfrScalarMapRelator, AVersion100StreamKeepsOffsetAndFactor) {
  vfr_ScalarMapRelator relator;
  relator.simOffsetE = 3;
  relator.simFactorE = 4;
  std::string text = test_support::TextOf(relator);
  text.replace(text.find("1.01"), 4, "1.00");
  text.erase(text.find("sim offset"));
  const auto read = test_support::Parse<vfr_ScalarMapRelator>(text);
  EXPECT_EQ(read.simOffsetE, 0);
  EXPECT_EQ(read.simFactorE, 1);
}

TEST(VfrSdkRelator, ForwardsToItsRelatorAndOffersItsClusterer) {
  vfr_SdkRelator relator;
  EXPECT_FALSE(relator.lacksParent());
  relator.setParent(&relator);  // ignored without an inner relator
  EXPECT_EQ(relator.auxQuery(1, 2), 0u);
  EXPECT_EQ(relator.clusterer(), nullptr);
  EXPECT_EQ(relator.clusterRelator(), nullptr);
  EXPECT_NE(ErrorOf([&] { relator.sim(ValueCue(1), ValueCue(1)); }), "no error");

  relator.relatorRefE = ValueRelator(0.5f);
  relator.clustererRefE = vfr_SowGrowClusterer();
  EXPECT_FLOAT_EQ(relator.sim(ValueCue(0.5f), ValueCue(0.5f)), 0.75f);
  const uint32_t words[3] = {12, 0, 0};
  EXPECT_FLOAT_EQ(relator.sim(words, 3, words, 3), 0.5f);
  EXPECT_TRUE(relator.lacksParent());
  relator.setParent(&relator);
  EXPECT_FALSE(relator.lacksParent());
  ASSERT_NE(relator.clusterer(), nullptr);
  EXPECT_STREQ(relator.clusterer()->className(), "vfr_SowGrowClusterer");
}

TEST(VfrFusedCue, ExportsItsPartsBehindASealedHeader) {
  const vfr_FusedCue fused = Fused({0.5f, 0.25f}, {7, 5});
  const std::vector<uint32_t> words = Exported(fused);
  ASSERT_EQ(words.size(), 17u);
  EXPECT_EQ(words[0], 68u);
  EXPECT_EQ(words[1], 0x0040101Eu);
  EXPECT_EQ(words[2], 0u);
  EXPECT_EQ(words[3], 2u);
  EXPECT_EQ(words[5], 28u);   // the first part's size word
  EXPECT_EQ(words[12], 20u);  // the second's
  EXPECT_EQ(evc_wordSum(words.data(), 17), 0xFFFFFFFFu);

  std::vector<uint32_t> small(16);
  EXPECT_EQ(ErrorOf([&] { fused.exportArr(small.data(), 16); }),
            "ert_Error int32 vfr_FusedCue::exportArr( uint32* arrA, int32 arrSizeA ) const:\n"
            "insufficient external cue-memory allocated\n68 bytes required\n64 bytes allocated\n");
}

TEST(VfrFusedCue, ComparesItselfOverTheCommonParts) {
  EXPECT_FLOAT_EQ(Fused({1, 0.5f, 0.9f}).sim(Fused({0.4f, 0.4f})), 0.3f);  // (0.4 + 0.2) / 2
  EXPECT_EQ(Fused({}).sim(Fused({1})), 0);
  EXPECT_EQ(ErrorOf([&] { Fused({1}).sim(ValueCue(1)); }),
            "ert_Error float vfr_FusedCue::sim( const evc_Cue& cueA ) const:\n cueA (ValueCue) "
            "is not vfr_FusedCue");
}

TEST(VfrFusedRelator, WeighsThePartsThatAreNotNegative) {
  const vfr_FusedRelator relator = FusedRelator({1, 3});
  struct Case {
    std::vector<float> parts;  // similarities of the parts, against a cue of ones
    float expected;
  };
  for (const Case& c :
       {Case{{0.8f, 0.4f}, 0.5f}, Case{{0.8f, -0.2f}, 0.8f}, Case{{-0.8f, -0.2f}, 0.0f}}) {
    const vfr_FusedCue probe = Fused(c.parts);
    const vfr_FusedCue ones = Fused({1, 1, 1});
    EXPECT_FLOAT_EQ(relator.sim(probe, ones), c.expected);
    // The templates compare the same.
    const std::vector<uint32_t> words1 = Exported(probe);
    const std::vector<uint32_t> words2 = Exported(Fused({1, 1}));
    EXPECT_FLOAT_EQ(relator.sim(words1.data(), static_cast<int32_t>(words1.size()), words2.data(),
                                static_cast<int32_t>(words2.size())),
                    c.expected);
  }
  ets_FloatVec relations;
  relator.vec(Fused({0.8f, -0.2f}), Fused({1, 1}), relations);
  ASSERT_EQ(relations.size(), 2);
  EXPECT_FLOAT_EQ(relations[1], -0.6f);  // negative parts stay in the vector

  vfr_FusedRelator mapped = relator;
  mapped.sclMapE = SumMinusOne();
  EXPECT_FLOAT_EQ(mapped.sim(Fused({0.8f, 0.4f}), Fused({1, 1})), 1.0f);  // 0.8 + 1.2 - 1
  EXPECT_EQ(ErrorOf([&] { relator.sim(ValueCue(1), Fused({1})); }),
            "ert_Error float vfr_FusedRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) "
            "const:\nCannot compare ValueCue with vfr_FusedCue");
}

TEST(VfrFusedRelator, RefusesTemplatesThatDoNotFit) {
  const vfr_FusedRelator relator = FusedRelator({1, 1});
  const std::vector<uint32_t> good = Exported(Fused({1, 1}));
  const auto simTo = [&](std::vector<uint32_t> words, int32_t size = -1) {
    return ErrorOf([&] {
      relator.sim(words.data(), size < 0 ? static_cast<int32_t>(words.size()) : size, good.data(),
                  static_cast<int32_t>(good.size()));
    });
  };
  const std::string prefix =
      "ert_Error virtual float vfr_FusedRelator::sim( const uint32* arr1A, int32 arr1SizeA, "
      "const uint32* arr2A, int32 arr2SizeA ) const:\n";
  std::vector<uint32_t> otherClass = good;
  otherClass[1] = 0x00401017;
  std::vector<uint32_t> threeParts = Exported(Fused({1, 1, 1}));
  std::vector<uint32_t> partTooLong = good;
  partTooLong[5] = 400;
  std::vector<uint32_t> header = {20, 0x0040101E, 0, 2, 0};
  EXPECT_EQ(simTo(good, 4), prefix + "Corrupt cue data");
  EXPECT_EQ(simTo(good, 10), prefix + "Corrupt cue data");
  EXPECT_EQ(simTo(otherClass), prefix + "Cue relates to different object");
  EXPECT_EQ(simTo(threeParts), prefix + "Number of fused cues differ");
  EXPECT_EQ(simTo(partTooLong), prefix + "Corrupt cue data");
  EXPECT_EQ(simTo(header), prefix + "Corrupt cue data");  // parts declared but absent
  EXPECT_EQ(ErrorOf([&] { relator.sim(good.data(), 1, good.data(), 0); }),
            prefix + "Incorrect cue formet");
  EXPECT_EQ(ErrorOf([&] {
              FusedRelator({1}).sim(good.data(), static_cast<int32_t>(good.size()), good.data(),
                                    static_cast<int32_t>(good.size()));
            }),
            prefix + "Improper amount of weights");
  vfr_FusedRelator fewRelators = relator;
  fewRelators.relatorArrE.size(1, true);
  EXPECT_NE(ErrorOf([&] {
              fewRelators.sim(good.data(), static_cast<int32_t>(good.size()), good.data(),
                              static_cast<int32_t>(good.size()));
            }),
            "no error");
}

TEST(VfrFusedRelator, ReadsTheClusterSettingsOfVersion102AndDropsThem) {
  // Relators of the class table, so that the text can name them.
  vfr_FusedRelator relator;
  relator.relatorArrE.append(vfr_ScalarMapRelator());
  relator.relatorArrE.append(vfr_GroupRelator());
  relator.weightArrE.append(1);
  relator.weightArrE.append(2);
  const std::string current = test_support::TextOf(relator);
  std::string old = current;
  old.replace(old.find("1.03"), 4, "1.02");
  const std::string settings =
      "sim thr = 0.7\nmax sim thr = 0.98\nfuse thr = 1\ncreate clusters pairs cap = 5\n"
      "assign clusters pairs cap = 5\ncompare clusters pairs cap = 5\n"
      "compare clusters norm = vfr_SIM_NORM_RMS\ncompare to cluster norm = vfr_SIM_NORM_MAX\n";
  // Behind the fused relator's own scalar map, its last line.
  old.insert(old.find('\n', old.rfind("scl map = ")) + 1, settings);
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vfr_FusedRelator>(old)), current) << old;
}

// A group of three value cues, whose similarities to a cue of 1 are 0.9, 0.5 and -0.2.
vfr_GroupCue Group(const std::vector<float>& values) {
  vfr_GroupCue group;
  for (float value : values) group.cueArrE.append(ValueCue(value));
  return group;
}

float GroupSim(vfr_GroupSimType type, bool negSimHandling, const std::vector<float>& values) {
  vfr_GroupRelator relator;
  relator.simTypeE = type;
  relator.negSimHandlingE = negSimHandling;
  return relator.sim(Group(values), ValueCue(1));
}

TEST(VfrGroupRelator, CombinesTheGroupsSimilaritiesByItsStatistic) {
  struct Case {
    vfr_GroupSimType type;
    bool negSimHandling;
    std::vector<float> values;
    float expected;
  };
  const std::vector<float> mixed = {0.9f, 0.5f, -0.2f};
  const std::vector<float> negative = {-0.5f, -0.1f};
  for (const Case& c : {
           Case{vfr_GS_AVG, false, mixed, 0.4f},
           Case{vfr_GS_AVG, true, mixed, 0.7f},
           Case{vfr_GS_RMS, false, mixed, std::sqrt(1.10f / 3)},
           Case{vfr_GS_RMC, false, mixed,
                static_cast<float>(std::pow((0.729 + 0.125 - 0.008) / 3, 0.3333))},
           Case{vfr_GS_MAX, false, mixed, 0.9f},
           Case{vfr_GS_MAX, true, mixed, 0.9f},
           Case{vfr_GS_MED, false, mixed, 0.5f},
           Case{vfr_GS_AVG, false, negative, 0.0f},
           Case{vfr_GS_AVG, true, negative, -1.0f},
           Case{vfr_GS_MAX, false, negative, -0.1f},
           Case{vfr_GS_RMC, false, negative, 0.0f},
           Case{vfr_GS_MED, false, {0.1f, 0.2f, 0.3f, 0.4f}, 0.3f},
           Case{vfr_GS_AVG, false, {}, 0.0f},
           Case{vfr_GS_AVG, true, {}, -1.0f},
           Case{vfr_GS_MAX, false, {}, 0.0f},
       }) {
    SCOPED_TRACE(testing::Message()
                 << vfr_name(c.type) << " " << c.negSimHandling << " " << c.values.size());
    EXPECT_NEAR(GroupSim(c.type, c.negSimHandling, c.values), c.expected, 1e-6);
  }
}

// A similarity that is not a number is no similarity of 0 or more: the means that take only those
// leave it out, and the others are not above 0 with it.
TEST(VfrGroupRelator, LeavesOutSimilaritiesThatAreNoNumber) {
  const float nan = std::nanf("");
  const std::vector<float> values = {nan, 0.5f, -0.2f};
  struct Case {
    vfr_GroupSimType type;
    bool negSimHandling;
    float expected;
  };
  for (const Case& c :
       {Case{vfr_GS_AVG, true, 0.5f}, Case{vfr_GS_AVG, false, 0.0f}, Case{vfr_GS_RMS, false, 0.0f},
        Case{vfr_GS_RMC, false, 0.0f}, Case{vfr_GS_MAX, false, 0.5f}}) {
    SCOPED_TRACE(testing::Message() << vfr_name(c.type) << " " << c.negSimHandling);
    EXPECT_EQ(GroupSim(c.type, c.negSimHandling, values), c.expected);
  }
  // The fused relator weighs only parts of similarity 0 or more, too.
  EXPECT_FLOAT_EQ(FusedRelator({1, 3}).sim(Fused({nan, 0.4f}), Fused({1, 1})), 0.4f);
}

TEST(VfrGroupRelator, RefusesNegSimHandlingWhereItHasNone) {
  for (vfr_GroupSimType type : {vfr_GS_RMS, vfr_GS_RMC, vfr_GS_MED}) {
    EXPECT_EQ(ErrorOf([&] { GroupSim(type, true, {0.5f}); }),
              std::string("ert_Error float vfr_GroupRelator::sim( const evc_Cue& cue1A, const "
                          "evc_Cue& cue2A ) const:\n neg sim handling not implemented for ") +
                  vfr_name(type));
  }
  EXPECT_NE(ErrorOf([&] { GroupSim(vfr_GS_MED, false, {}); }), "no error");
}

TEST(VfrGroupRelator, RecursesIntoNestedGroupsOnBothSides) {
  // Group {0.5, 1} against group {0.2, 0.8} by the mean: each element's mean against the other
  // group, then their mean: ((0.1 + 0.4) / 2 + (0.2 + 0.8) / 2) / 2 = 0.375.
  vfr_GroupRelator relator;
  relator.simTypeE = vfr_GS_AVG;
  EXPECT_FLOAT_EQ(relator.sim(Group({0.5f, 1}), Group({0.2f, 0.8f})), 0.375f);
  vfr_GroupCue nested = Group({0.5f});
  nested.cueArrE.append(Group({0.2f, 0.8f}));
  // The single cue 1 against {0.5, {0.2, 0.8}}: (0.5 + 0.5) / 2.
  EXPECT_FLOAT_EQ(relator.sim(ValueCue(1), nested), 0.5f);
  relator.subRelatorE = ValueRelator(0.1f);
  EXPECT_FLOAT_EQ(relator.sim(ValueCue(1), nested), 0.6f);
}

TEST(VfrGroupCue, ComparesItselfByTheBestPairAndNeverBelowZero) {
  EXPECT_FLOAT_EQ(Group({0.5f, 0.9f}).sim(Group({0.2f, 1})), 0.9f);
  EXPECT_FLOAT_EQ(Group({0.5f, 0.9f}).sim(ValueCue(0.5f)), 0.45f);
  EXPECT_EQ(Group({0.5f, 0.9f}).sim(Group({-1})), 0);
  EXPECT_EQ(Group({}).sim(ValueCue(1)), 0);
}

TEST(VfrGroupRelator, StoresTheStatisticByName) {
  vfr_GroupRelator relator;
  relator.simTypeE = vfr_GS_RMC;
  const std::string text = test_support::TextOf(relator);
  EXPECT_NE(text.find("sim type = vfr_GS_RMC"), std::string::npos) << text;
  EXPECT_EQ(test_support::Parse<vfr_GroupRelator>(text).simTypeE, vfr_GS_RMC);
  std::string old = text;
  old.replace(old.find("1.01"), 4, "1.00");
  old.replace(old.find("neg sim handling = false"), 24, "sub dim = 7");
  const auto read = test_support::Parse<vfr_GroupRelator>(old);
  EXPECT_EQ(read.simTypeE, vfr_GS_RMC);
  EXPECT_FALSE(read.negSimHandlingE);
  std::string unknown = text;
  unknown.replace(unknown.find("vfr_GS_RMC"), 10, "vfr_GS_XYZ");
  EXPECT_NE(
      ErrorOf([&] { test_support::Parse<vfr_GroupRelator>(unknown); }).find("could not parse"),
      std::string::npos);
}

}  // namespace
}  // namespace pictor
