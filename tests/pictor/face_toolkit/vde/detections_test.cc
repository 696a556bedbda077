#include "pictor/face_toolkit/vde/detections.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <utility>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

constexpr int kWidth = 20;
constexpr int kHeight = 10;

vde_DetInfo At(float x, float y, float act, int gdx = 0, float pan = 0) {
  return vde_DetInfo({x, y, 1}, act, 0, pan, 0, gdx, 1);
}

// Whether the windows overlap by more than the share of the smaller one, computed directly.
bool Overlap(const vde_DetInfo& a, const vde_DetInfo& b, float share) {
  const double w =
      std::max(0.0, std::min<double>(a.ulsE.x + kWidth * a.ulsE.z, b.ulsE.x + kWidth * b.ulsE.z) -
                        std::max(a.ulsE.x, b.ulsE.x));
  const double h =
      std::max(0.0, std::min<double>(a.ulsE.y + kHeight * a.ulsE.z, b.ulsE.y + kHeight * b.ulsE.z) -
                        std::max(a.ulsE.y, b.ulsE.y));
  const double smaller = std::min(a.ulsE.z * a.ulsE.z, b.ulsE.z * b.ulsE.z) * kWidth * kHeight;
  return w * h > share * smaller;
}

vde_DetInfoArr RandomDetections(unsigned seed, int count) {
  std::mt19937 random(seed);
  vde_DetInfoArr detections;
  for (int i = 0; i < count; ++i) {
    const float scale = 1 + random() % 3 / 2.0f;
    // Distinct activities, so that the order of equals does not matter.
    const float act = (random() % 9) / 4.0f - 1 + i * 1e-3f;
    vde_DetInfo info({float(random() % 60), float(random() % 40), scale}, act, 0,
                     float(random() % 2), float(random() % 2), int(random() % 2), 1);
    detections.append(info);
  }
  return detections;
}

// The groups by repeated choice of the best remaining detection, from scratch.
std::vector<std::vector<int>> BruteForceGroups(const vde_DetInfoArr& detections, float share) {
  std::vector<int> left(detections.size());
  for (int i = 0; i < detections.size(); ++i) left[i] = i;
  std::vector<std::vector<int>> groups;
  while (!left.empty()) {
    auto best = left.begin();
    for (auto it = left.begin(); it != left.end(); ++it) {
      if (detections[*it].actE > detections[*best].actE) best = it;
    }
    std::vector<int> group{*best};
    left.erase(best);
    for (auto it = left.begin(); it != left.end();) {
      if (Overlap(detections[group[0]], detections[*it], share)) {
        group.push_back(*it);
        it = left.erase(it);
      } else {
        ++it;
      }
    }
    groups.push_back(group);
  }
  return groups;
}

TEST(DetectionsTest, GroupsAgreeWithBruteForceAsSets) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    const vde_DetInfoArr detections = RandomDetections(seed, 1 + seed % 17);
    for (const float share : {0.0f, 0.3f}) {
      ebs_IntArr indices;
      ebs_IntArr sizes;
      const int count = detections.group(share, kWidth, kHeight, indices, sizes);
      const auto expected = BruteForceGroups(detections, share);
      ASSERT_EQ(count, int(expected.size())) << seed;
      int position = 0;
      for (int g = 0; g < count; ++g) {
        std::vector<int> got(indices.begin() + position, indices.begin() + position + sizes[g]);
        position += sizes[g];
        EXPECT_EQ(detections[got[0]].actE, detections[expected[g][0]].actE) << seed;
        std::vector<int> want = expected[g];
        std::sort(got.begin() + 1, got.end());
        std::sort(want.begin() + 1, want.end());
        if (got[0] == want[0]) {
          EXPECT_EQ(got, want) << seed;
        }
      }
    }
  }
}

TEST(DetectionsTest, MergingKeepsTheLeadersOfTheGroups) {
  for (unsigned seed = 1; seed <= 40; ++seed) {
    vde_DetInfoArr detections = RandomDetections(seed, 1 + seed % 19);
    const vde_DetInfoArr original = detections;
    const int kept = detections.mergeOverlaps(0.2f, kWidth, kHeight);
    ASSERT_EQ(kept, detections.size());
    // No two survivors overlap, and every removed one overlaps a survivor at least as good.
    for (int i = 0; i < kept; ++i) {
      for (int j = i + 1; j < kept; ++j) {
        EXPECT_FALSE(Overlap(detections[i], detections[j], 0.2f)) << seed;
      }
    }
    int hits = 0;
    for (const vde_DetInfo& info : detections) hits += info.hitE;
    EXPECT_LE(hits, original.size());
    // The survivors are the leaders of the groups.
    const auto groups = BruteForceGroups(original, 0.2f);
    ASSERT_EQ(kept, int(groups.size())) << seed;
    for (int g = 0; g < kept; ++g) {
      EXPECT_EQ(detections[g].ulsE.x, original[groups[g][0]].ulsE.x) << seed;
    }
  }
}

TEST(DetectionsTest, GroupingEdgeCases) {
  vde_DetInfoArr detections;
  ebs_IntArr indices;
  ebs_IntArr sizes;
  EXPECT_EQ(detections.group(0, kWidth, kHeight, indices, sizes), 0);
  EXPECT_EQ(indices.size(), 0);
  detections.append(At(0, 0, 0.5f));
  EXPECT_EQ(detections.group(0, kWidth, kHeight, indices, sizes), 1);
  EXPECT_EQ(sizes[0], 1);

  // Touching windows never overlap. Of equal activities the earlier in the current order leads,
  // and the first leader's swap has put detection 1 before detection 0.
  detections.append(At(0, 0, 0.5f));
  detections.append(At(20, 0, 0.9f));
  EXPECT_EQ(detections.group(0, kWidth, kHeight, indices, sizes), 2);
  EXPECT_EQ(std::vector<int>(indices.begin(), indices.end()), (std::vector<int>{2, 1, 0}));
  EXPECT_EQ(std::vector<int>(sizes.begin(), sizes.end()), (std::vector<int>{1, 2}));
}

TEST(DetectionsTest, MergingAddsHitsOnlyWithinOnePartAndRoll) {
  vde_DetInfoArr detections;
  detections.append(At(0, 0, 0.9f));
  detections.append(At(1, 0, 0.5f));
  detections.append(At(2, 0, 0.4f, 1));
  vde_DetInfoArr unchanged = detections;
  EXPECT_EQ(unchanged.mergeOverlaps(1.0f, kWidth, kHeight), 3);
  EXPECT_EQ(detections.mergeOverlaps(0.5f, kWidth, kHeight), 1);
  EXPECT_EQ(detections[0].hitE, 2);

  // Four upright windows and a stronger one at roll 30 over them: the turned window takes them
  // all, and none of their hits, which are of another roll.
  vde_DetInfoArr rolls;
  for (const auto& [x, y] : {std::pair(0.0f, 0.0f), {1, 0}, {0, 1}, {1, 1}}) {
    rolls.append(At(x, y, 0.5f));
  }
  vde_DetInfo turned = At(2, 2, 0.9f);
  turned.rollE = 30;
  rolls.append(turned);
  ASSERT_EQ(rolls.mergeOverlaps(0.25f, kWidth, kHeight), 1);
  EXPECT_EQ(rolls[0].rollE, 30);
  EXPECT_EQ(rolls[0].hitE, 1);

  vde_DetInfoArr poses;
  poses.append(At(0, 0, 0.9f, 0, 10));
  poses.append(At(0, 0, 0.5f, 0, -10));
  EXPECT_EQ(poses.mergePoseOverlaps(0, kWidth, kHeight), 2);
}

vde_DetInfo Window(float x, float y, float scale, float act, float roll = 0) {
  return vde_DetInfo({x, y, scale}, act, 0, 0, roll, 0, 1);
}

// Small windows inside a large one are one face with it by overlap, but not by like place and
// size; windows that are alike only through a chain of alike ones still make one face.
TEST(DetectionsTest, GroupsOnlyWindowsOfLikePlaceAndSize) {
  vde_DetInfoArr windows;
  windows.append(Window(0, 0, 4, 0.9f));  // 80 x 40
  for (const auto& [x, y] : {std::pair(10.0f, 10.0f), {11, 10}, {10, 11}}) {
    windows.append(Window(x, y, 1, 0.5f));  // 20 x 10, inside it
  }
  vde_DetInfoArr byOverlap = windows;
  EXPECT_EQ(byOverlap.mergeOverlaps(0.25f, kWidth, kHeight), 1);
  EXPECT_EQ(byOverlap[0].hitE, 4);

  vde_DetInfoArr unchanged = windows;
  EXPECT_EQ(unchanged.mergeLikeWindows(0, kWidth, kHeight), 4);
  // Within 0.2 of a side: 0.2 * (20 + 10) / 2 = 3 pixels for each side of two small windows.
  ASSERT_EQ(windows.mergeLikeWindows(0.2f, kWidth, kHeight), 2);
  EXPECT_EQ(windows[0].hitE, 1);
  EXPECT_EQ(windows[0].ulsE.z, 4);
  EXPECT_EQ(windows[1].hitE, 3);
  EXPECT_FLOAT_EQ(windows[1].ulsE.x, 31 / 3.0f);
  EXPECT_FLOAT_EQ(windows[1].ulsE.y, 31 / 3.0f);
  EXPECT_EQ(windows[1].ulsE.z, 1);

  // 0 and 5 lie 5 apart, each within 3 of 2.5; a window of another roll stays apart; the face
  // keeps its best window's activity.
  vde_DetInfoArr chain;
  chain.append(Window(0, 0, 1, 0.2f));
  chain.append(Window(5, 0, 1, 0.7f));
  chain.append(Window(2.5f, 0, 1, 0.4f, 90));
  chain.append(Window(2.5f, 0, 1, 0.3f));
  ASSERT_EQ(chain.mergeLikeWindows(0.2f, kWidth, kHeight), 2);
  EXPECT_EQ(chain[0].hitE, 3);
  EXPECT_FLOAT_EQ(chain[0].ulsE.x, 2.5f);
  EXPECT_EQ(chain[0].actE, 0.7f);
  EXPECT_EQ(chain[1].rollE, 90);
  EXPECT_EQ(chain[1].hitE, 1);
}

TEST(DetectionsTest, ParallelArraysMergeLikeRecords) {
  vde_DetInfoArr records = RandomDetections(7, 15);
  ert_TmplArr<ets_Float3DVec> uls;
  ert_TmplArr<float> activities;
  ert_TmplArr<float> extra;
  for (int i = 0; i < records.size(); ++i) {
    uls.append(records[i].ulsE);
    activities.append(records[i].actE);
    extra.append(float(i));
  }
  const int kept = records.mergeOverlaps(0.1f, kWidth, kHeight);
  vde_mergeOverlaps(0.1f, kWidth, kHeight, uls, activities, &extra);
  ASSERT_EQ(uls.size(), kept);
  ASSERT_EQ(extra.size(), kept);
  for (int i = 0; i < kept; ++i) {
    EXPECT_EQ(uls[i].x, records[i].ulsE.x);
    EXPECT_EQ(activities[i], records[i].actE);
  }
}

TEST(DetectionsTest, SortsIndicesAndPrunesByHits) {
  vde_DetInfoArr detections;
  for (const float act : {0.2f, 0.9f, 0.5f}) detections.append(At(0, 0, act));
  const ebs_IntArr descending = detections.sortIndexArr(1);
  EXPECT_EQ(std::vector<int>(descending.begin(), descending.end()), (std::vector<int>{1, 2, 0}));
  EXPECT_EQ(vde_DetInfoArr().sortIndexArr(1).size(), 0);
  detections[1].hitE = 3;
  EXPECT_EQ(detections.pruneByHits(2), 1);
  EXPECT_EQ(detections[0].actE, 0.9f);
}

TEST(DetectionsTest, StreamsReadBack) {
  vde_DetInfoArr detections = RandomDetections(3, 3);
  for (const esm_IOType type : {esm_IO_ASCII, esm_IO_BINARY}) {
    EXPECT_EQ(TextOf(Parse<vde_DetInfoArr>(Written(detections, type))), TextOf(detections));
  }
  EXPECT_NE(TextOf(vde_DetInfo()).find("uls =  "), std::string::npos);
}

}  // namespace
}  // namespace pictor
