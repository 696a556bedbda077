#include "pictor/face_toolkit/vbf/feature.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// A stage that answers with a fixed activity.
vbf_CoverFeature Constant(float activity) {
  vbf_CoverFeature feature;
  feature.patchWidthE = 1;
  feature.patchHeightE = 24;
  feature.ptnArrE.append(0);
  feature.tfcArrE.append(32);  // any distance passes
  feature.tfcArrE.append(1);
  feature.activityFactorE = activity;
  return feature;
}

vbf_Cascade Cascade(const std::vector<float>& activities, const std::vector<float>& thresholds) {
  vbf_Cascade cascade;
  for (size_t i = 0; i < activities.size(); ++i) {
    cascade.featureArrE.append(ebs_ObjectRef(Constant(activities[i])));
    cascade.thrArrE.append(thresholds[i]);
  }
  return Parse<vbf_Cascade>(TextOf(cascade));
}

const uint32_t kColumns[4] = {0x0F0F0F0F, 0xFFFF0000, 0, 0x12345678};

TEST(BitCascade, AddsMarginsUntilTheFirstNegativeOne) {
  struct Row {
    std::vector<float> activities, thresholds;
    float expected;
  };
  for (const Row& row : std::vector<Row>{
           {{}, {}, 1.0f},                      // no stage accepts everything
           {{0.5f, 0.5f}, {0.5f, 0.5f}, 0.0f},  // margins of 0 pass, scoring 0
           {{0.8f, 0.6f}, {0.5f, 0.5f}, 0.1f},  // (0.3 + 0.1) / 2 / 2
           {{0.8f, 0.2f, 0.9f}, {0.5f, 0.5f, 0.5f}, (-3 + 0.3f - 0.3f) * 0.5f / 3},
       }) {
    EXPECT_FLOAT_EQ(Cascade(row.activities, row.thresholds).activity(kColumns), row.expected);
  }
  // The first stages alone, as a coarse pass sees them.
  EXPECT_FLOAT_EQ(Cascade({0.8f, 0.2f}, {0.5f, 0.5f}).activity(kColumns, 1), 0.15f);
}

TEST(BitSequence, WeighsTheMarginsButStopsAtANegativeOne) {
  vbf_Sequence sequence;
  for (float activity : {0.8f, 0.6f})
    sequence.featureArrE.append(ebs_ObjectRef(Constant(activity)));
  sequence.thrArrE = {0.5f, 0.5f};
  EXPECT_FLOAT_EQ(Parse<vbf_Sequence>(TextOf(sequence)).activity(kColumns), 0.1f);
  sequence.wgtArrE = {2.0f, 1.0f};
  EXPECT_FLOAT_EQ(Parse<vbf_Sequence>(TextOf(sequence)).activity(kColumns), 0.175f);
  sequence.wgtArrE = {2.0f};
  EXPECT_TOOLKIT_ERROR(Parse<vbf_Sequence>(TextOf(sequence)), "wgt arr holds 1 values, not 2");
}

TEST(BitCascade, RefusesStagesWithoutThresholdsOrWiderThanTheFirst) {
  vbf_Cascade cascade;
  cascade.featureArrE.append(ebs_ObjectRef(Constant(1)));
  EXPECT_TOOLKIT_ERROR(Parse<vbf_Cascade>(TextOf(cascade)), "thr arr holds 0 values, not 1");
  vbf_CoverFeature wide = Constant(1);
  wide.patchWidthE = 2;
  wide.ptnArrE.append(0);
  cascade.featureArrE.append(ebs_ObjectRef(wide));
  cascade.thrArrE = {0, 0};
  EXPECT_TOOLKIT_ERROR(Parse<vbf_Cascade>(TextOf(cascade)), "exceeds the window");
}

TEST(BitClassifiers, VoteByHammingDistances) {
  // Full: a distance equal to the threshold votes for.
  vbf_FullFeature full;
  full.patchWidthE = 2;
  full.patchHeightE = 24;
  full.mpArrE = {0xFF, 0x0F, 0xFF, 0x00};  // 4 + 0 differences under the masks
  full.thrArrE = {4};
  full.ffcArrE = {0.5f};
  const uint32_t columns[2] = {0x00, 0x00};
  EXPECT_FLOAT_EQ(Parse<vbf_FullFeature>(TextOf(full)).activity(columns), 0.5f);
  full.thrArrE = {3};
  EXPECT_FLOAT_EQ(Parse<vbf_FullFeature>(TextOf(full)).activity(columns), -0.5f);

  // Loose 1 x 8 on rows 8 ... 15 of column 1, 2 x 4 on rows 4 ... 7 of columns 0 and 1; a
  // threshold of 8 never votes against.
  vbf_Loose1x8Feature loose;
  loose.patchWidthE = 2;
  loose.patchHeightE = 24;
  loose.dataE = {static_cast<int16_t>(1 | 8 << 8),  static_cast<int16_t>(0xF0 | 1 << 8), 3,
                 static_cast<int16_t>(1 | 40 << 8), static_cast<int16_t>(0x00 | 8 << 8), 5};
  loose.activityFactorE = 1;
  const uint32_t words[2] = {0x000000F0, 0x0000F100};
  EXPECT_FLOAT_EQ(Parse<vbf_Loose1x8Feature>(TextOf(loose)).activity(words), 3 + 5);
  vbf_Loose2x4Feature pairs;
  pairs.patchWidthE = 2;
  pairs.patchHeightE = 24;
  pairs.dataE = {static_cast<int16_t>(0 | 4 << 8), static_cast<int16_t>(0x0F | 0 << 8), 7};
  pairs.activityFactorE = 2;
  EXPECT_FLOAT_EQ(Parse<vbf_Loose2x4Feature>(TextOf(pairs)).activity(words), 14);
  pairs.dataE = {1, 0, 7};  // column 1 has no right neighbour
  EXPECT_TOOLKIT_ERROR(Parse<vbf_Loose2x4Feature>(TextOf(pairs)), "reads column 2");
}

}  // namespace
}  // namespace pictor
