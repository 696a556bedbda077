// The hit logger: links to the nearest heavier hit, clusters, pruning, the weighted average, and
// the cycles of collection; checked against a brute-force clustering of random hits.
#include "pictor/face_toolkit/vlf/hit_logger.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;

vlf_Hit At(float x, float y, float weight) { return vlf_Hit(ets_Float2DVec(x, y), weight); }

TEST(HitLogger, WithoutCollectDistanceEveryHitIsItsOwnCluster) {
  vlf_HitLogger logger;
  logger.add(At(0, 0, 1));
  logger.add(At(0, 0, 2));
  logger.add(At(5, 5, 3));
  EXPECT_EQ(logger.cluster(), 3);
  EXPECT_EQ(logger.order(), (std::vector<int32_t>{2, 1, 0}));
}

TEST(HitLogger, EqualWeightsPutTheLaterFirstAsParent) {
  vlf_HitLogger logger;
  logger.collectDistanceE = 2;
  logger.add(At(0, 0, 1));
  logger.add(At(1, 0, 1));
  EXPECT_EQ(logger.order(), (std::vector<int32_t>{1, 0}));
  EXPECT_EQ(logger.hit(0).parentIdxE, 1);
  EXPECT_EQ(logger.hit(0).parentDevE, 1);
  EXPECT_EQ(logger.cluster(), 1);
  EXPECT_EQ(logger.clusterMembers(0), (std::vector<int32_t>{1, 0}));
}

TEST(HitLogger, PruningDropsMembersFarFromTheirRoot) {
  vlf_HitLogger logger;
  logger.collectDistanceE = 2;
  logger.pruneDistanceE = 1;
  logger.add(At(0, 0, 3));
  logger.add(At(1.5f, 0, 2));  // linked to the root, squared distance 2.25 > 1
  logger.add(At(0.5f, 0, 1));  // within 1
  EXPECT_EQ(logger.cluster(), 1);
  EXPECT_EQ(logger.hit(1).clusterIdE, -1);
  EXPECT_EQ(logger.clusterMembers(0), (std::vector<int32_t>{0, 2}));
}

TEST(HitLogger, ChainsCollapseOntoTheirRoot) {
  // 2 links to 1 (nearer than to 0), 1 to 0: after clustering both point at 0.
  vlf_HitLogger logger;
  logger.collectDistanceE = 1.5f;
  logger.add(At(0, 0, 3));
  logger.add(At(1, 0, 2));
  logger.add(At(2, 0, 1));
  EXPECT_EQ(logger.hit(2).parentIdxE, 1);
  EXPECT_EQ(logger.cluster(), 1);
  EXPECT_EQ(logger.hit(2).parentIdxE, 0);
  EXPECT_EQ(logger.hit(2).parentDevE, 4);
}

TEST(HitLogger, AverageIsWeightedAroundTheRoot) {
  vlf_HitLogger logger;
  logger.collectDistanceE = 10;
  logger.add(At(0, 0, 3));
  logger.add(At(4, 2, 1));
  ASSERT_EQ(logger.cluster(), 1);
  const vlf_Hit average = logger.avgHit(0);
  EXPECT_FLOAT_EQ(average.vecE[0], 1);
  EXPECT_FLOAT_EQ(average.vecE[1], 0.5f);
  EXPECT_FLOAT_EQ(average.weightE, 4);
  EXPECT_TOOLKIT_ERROR(logger.avgHit(1), "index out of range");
  EXPECT_TOOLKIT_ERROR(logger.avgHit(-1), "index out of range");

  // Weights summing to 0 or less leave the weighted offsets unscaled.
  vlf_HitLogger negative;
  negative.collectDistanceE = 10;
  negative.add(At(0, 0, 1));
  negative.add(At(2, 0, -2));
  ASSERT_EQ(negative.cluster(), 1);
  const vlf_Hit unscaled = negative.avgHit(0);
  EXPECT_FLOAT_EQ(unscaled.vecE[0], -4);
  EXPECT_FLOAT_EQ(unscaled.weightE, -1);
}

TEST(HitLogger, AddingAfterClusteringStartsANewCycle) {
  vlf_HitLogger logger;
  logger.minWeightE = 0;
  logger.add(At(0, 0, 1));
  logger.add(At(3, 3, 1));
  ASSERT_EQ(logger.cluster(), 2);
  logger.add(At(9, 9, -1));  // too light, but the earlier cycle is gone all the same
  EXPECT_EQ(logger.hitCount(), 0);
  EXPECT_EQ(logger.clusterCount(), 0);
  logger.add(At(9, 9, 1));
  EXPECT_EQ(logger.hitCount(), 1);
}

TEST(HitLogger, DistanceFunctionReplacesTheEuclideanOne) {
  vlf_HitLogger logger;
  logger.collectDistanceE = 1;
  logger.distanceFunctionE = [](const vlf_Hit&, const vlf_Hit&) { return 0.5f; };
  logger.add(At(0, 0, 2));
  logger.add(At(100, 100, 1));
  EXPECT_EQ(logger.cluster(), 1);
  vlf_HitLogger copy(logger);
  EXPECT_EQ(copy.distanceFunctionE, nullptr);
  EXPECT_EQ(copy.collectDistanceE, 1);
  EXPECT_EQ(copy.hitCount(), 0);
}

// Every root is a hit with no heavier (or equal and later) hit within reach; every other hit's
// root follows the chain of nearest such hits.
TEST(HitLogger, MatchesBruteForceLinksOnRandomHits) {
  std::mt19937 random(11);
  std::uniform_real_distribution<float> coordinate(0, 20);
  std::uniform_int_distribution<int> weight(1, 6);
  for (int round = 0; round < 20; ++round) {
    vlf_HitLogger logger;
    logger.collectDistanceE = 3;
    std::vector<vlf_Hit> hits;
    for (int i = 0; i < 25; ++i) {
      hits.push_back(
          At(coordinate(random), coordinate(random), static_cast<float>(weight(random))));
      logger.add(hits.back());
    }
    // Brute force: the parent of i is the nearest j that stands before i (heavier, or equal and
    // added later) within the collect distance; the first such on ties of distance in the order.
    const auto before = [&](int j, int i) {
      return hits[j].weightE > hits[i].weightE || (hits[j].weightE == hits[i].weightE && j > i);
    };
    for (int i = 0; i < 25; ++i) {
      float best = 9;
      int parent = i;
      for (const int32_t j : logger.order()) {
        if (!before(j, i)) continue;
        const float dx = hits[i].vecE[0] - hits[j].vecE[0];
        const float dy = hits[i].vecE[1] - hits[j].vecE[1];
        const float d = static_cast<float>(double{dx} * dx + double{dy} * dy);
        if (d < best) {
          best = d;
          parent = j;
        }
      }
      EXPECT_EQ(logger.hit(i).parentIdxE, parent) << "round " << round << ", hit " << i;
    }
    const int32_t clusters = logger.cluster();
    int32_t members = 0;
    for (int32_t c = 0; c < clusters; ++c) members += logger.clusterMembers(c).size();
    EXPECT_EQ(members, 25);
  }
}

TEST(Hit, TextReadsOnlyTheGivenFields) {
  const auto hit = Parse<vlf_Hit>("vlf_Hit 1.00\n{\n\tweight = 2.5\n}\n");
  EXPECT_EQ(hit.weightE, 2.5f);
  EXPECT_EQ(hit.vecE.size(), 0);
  EXPECT_EQ(hit.clusterIdE, 0);
}

}  // namespace
}  // namespace pictor
