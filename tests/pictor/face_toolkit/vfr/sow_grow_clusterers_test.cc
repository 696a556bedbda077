#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"

#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/vfr/sow_grow_relators.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::MakePlantedClusters;
using test_support::MakeTableCues;
using test_support::TableCues;

std::vector<int32_t> Ids(const ebs_IntArr& ids) { return {ids.begin(), ids.end()}; }

std::vector<int64_t> Wide(const ebs_IntArr& ids) { return {ids.begin(), ids.end()}; }

ebs_IntArr Unassigned(int32_t count) {
  ebs_IntArr ids(count);
  ids.fill(-1);
  return ids;
}

TEST(SowGrowClusterer, RecoversPlantedClustersAndAttachesNewCues) {
  const auto planted = MakePlantedClusters({12, 9, 7, 5, 4}, 3);
  const int32_t count = static_cast<int32_t>(planted.truth.size());
  vfr_SowGrowClusterer plain;
  vfr_SowGrowStampClusterer stamped;
  for (const evc_Clusterer* clusterer :
       {static_cast<const evc_Clusterer*>(&plain), static_cast<const evc_Clusterer*>(&stamped)}) {
    ebs_IntArr ids = Unassigned(count);
    EXPECT_EQ(clusterer->createClusters(planted.cues, planted.relator, ids), 5);
    EXPECT_TRUE(test_support::SamePartition(Wide(ids), planted.truth)) << clusterer->className();

    // Cluster the first two thirds, then attach the rest.
    ebs_IntArr some = Unassigned(count);
    ebs_IntArr withoutRest = some;
    withoutRest.size(count * 2 / 3);
    ebs_ObjectArr first;
    for (int32_t i = 0; i < withoutRest.size(); ++i)
      first.append().share(planted.cues.objectPtrAt(i));
    clusterer->createClusters(first, planted.relator, withoutRest);
    for (int32_t i = 0; i < withoutRest.size(); ++i) some[i] = withoutRest[i];
    EXPECT_EQ(clusterer->assignClusters(planted.cues, planted.relator, some, -1),
              count - withoutRest.size());
    EXPECT_TRUE(test_support::SamePartition(Wide(some), planted.truth)) << clusterer->className();
  }
}

TEST(SowGrowClusterer, SowsGrowsAndKeepsWeakPairsApart) {
  vfr_SowGrowClusterer clusterer;
  TableCues triangle = MakeTableCues(3);
  triangle.relator.set(0, 1, 0.9f);
  triangle.relator.set(0, 2, 0.9f);
  triangle.relator.set(1, 2, 0.2f);
  ebs_IntArr ids = Unassigned(3);
  EXPECT_EQ(clusterer.createClusters(triangle.cues, triangle.relator, ids), 1);
  EXPECT_EQ(Ids(ids), (std::vector<int32_t>{0, 0, 0}));

  TableCues weak = MakeTableCues(2, 0.5f);
  ebs_IntArr none = Unassigned(2);
  EXPECT_EQ(clusterer.createClusters(weak.cues, weak.relator, none), 0);
  EXPECT_EQ(Ids(none), (std::vector<int32_t>{-1, -1}));

  // New clusters follow the largest id; assigning without any cluster does nothing.
  TableCues similar = MakeTableCues(3, 0.9f);
  ebs_IntArr after{3, -1, -1};
  similar.relator.set(0, 1, 0.1f);
  similar.relator.set(0, 2, 0.1f);
  EXPECT_EQ(clusterer.createClusters(similar.cues, similar.relator, after), 1);
  EXPECT_EQ(Ids(after), (std::vector<int32_t>{3, 4, 4}));
  ebs_IntArr unassigned = Unassigned(3);
  EXPECT_EQ(clusterer.assignClusters(similar.cues, similar.relator, unassigned, -1), 0);
  EXPECT_EQ(Ids(unassigned), (std::vector<int32_t>{-1, -1, -1}));

  ebs_ObjectArr empty;
  ebs_IntArr noIds;
  EXPECT_EQ(clusterer.createClusters(empty, similar.relator, noIds), 0);
  EXPECT_TOOLKIT_ERROR(clusterer.createClusters(similar.cues, similar.relator, noIds),
                       "id array size (0) differs from the number of cues (3)");
}

TEST(SowGrowClusterer, ReturnsZeroWhenEveryCueHasACluster) {
  // Chunking would divide by the number of chunks, which is 0 here.
  TableCues cues = MakeTableCues(3, 0.9f);
  ebs_IntArr ids{0, 1, 1};
  EXPECT_EQ(vfr_SowGrowClusterer().createClusters(cues.cues, cues.relator, ids), 0);
  EXPECT_EQ(Ids(ids), (std::vector<int32_t>{0, 1, 1}));

  vfr_SowGrowClusterer tinyCap;
  tinyCap.createClustersPairsCapE = 3;
  ebs_IntArr fresh = Unassigned(3);
  EXPECT_TOOLKIT_ERROR(tinyCap.createClusters(cues.cues, cues.relator, fresh),
                       "create clusters pairs cap (3) is neither -1 nor at least 4");
}

// A cap below -1 is used where it still gives a chunk size (of 0 here), and refused where the
// square root would be of a negative number while there are cues to attach.
TEST(SowGrowClusterer, AssignsWithANegativeCapOnlyWhereItGivesAChunkSize) {
  struct Case {
    int32_t cues;
    int32_t clustered;  // the first cues, all in cluster 0
    int32_t result;     // -2: refused
  };
  for (const Case& c : {Case{12, 0, 0}, Case{12, 10, 0}, Case{12, 1, -2}, Case{3, 3, 0}}) {
    SCOPED_TRACE(testing::Message() << c.clustered << " of " << c.cues);
    TableCues cues = MakeTableCues(c.cues, 0.9f);
    vfr_SowGrowClusterer clusterer;
    clusterer.assignClustersPairsCapE = -5;
    ebs_IntArr ids = Unassigned(c.cues);
    for (int32_t i = 0; i < c.clustered; ++i) ids[i] = 0;
    const ebs_IntArr before = ids;
    if (c.result == -2) {
      EXPECT_TOOLKIT_ERROR(clusterer.assignClusters(cues.cues, cues.relator, ids, -1),
                           "assign clusters pairs cap (-5) leaves no chunk for 1 clustered cues");
    } else {
      EXPECT_EQ(clusterer.assignClusters(cues.cues, cues.relator, ids, -1), c.result);
    }
    EXPECT_EQ(Ids(ids), Ids(before));
  }
}

TEST(SowGrowClusterer, SplitsLargeClustersRoundRobin) {
  // Five cues close together, three more apart: the five are sown first. Both clusters are split,
  // and the numbers of the later one move up by 2.
  TableCues cues = MakeTableCues(8, 0.1f);
  for (int32_t i = 0; i < 5; ++i) {
    for (int32_t j = i + 1; j < 5; ++j) cues.relator.set(i, j, 0.9f);
  }
  for (int32_t i = 5; i < 8; ++i) {
    for (int32_t j = i + 1; j < 8; ++j) cues.relator.set(i, j, 0.9f);
  }
  ebs_IntArr ids = Unassigned(8);
  EXPECT_EQ(vfr_SowGrowClusterer().createClusters(cues.cues, cues.relator, ids, -1, 2), 5);
  EXPECT_EQ(Ids(ids), (std::vector<int32_t>{0, 1, 2, 0, 1, 3, 4, 3}));
}

TEST(SowGrowClusterer, FusesClustersWithManyLinksBetweenThem) {
  // Two groups of four (cues 0-3 and 4-7) seed apart; three links of 0.75 join them.
  TableCues cues = MakeTableCues(8, 0.1f);
  for (int32_t group : {0, 4}) {
    for (int32_t i = group; i < group + 4; ++i) {
      for (int32_t j = i + 1; j < group + 4; ++j) cues.relator.set(i, j, 0.9f);
    }
  }
  for (int32_t i = 1; i < 4; ++i) cues.relator.set(i, i + 4, 0.75f);
  const struct {
    float fuseThr;
    int32_t clusters;
  } cases[] = {{1.0f, 2}, {0.9f, 2}, {0.5f, 1}};  // 3 links against 4 * fuse thr
  for (const auto& c : cases) {
    vfr_SowGrowClusterer clusterer;
    clusterer.fuseThrE = c.fuseThr;
    ebs_IntArr ids = Unassigned(8);
    EXPECT_EQ(clusterer.createClusters(cues.cues, cues.relator, ids), c.clusters) << c.fuseThr;
    EXPECT_EQ(ids[0] == ids[4], c.clusters == 1) << c.fuseThr;
    EXPECT_EQ(ids[0], ids[3]);
    EXPECT_EQ(ids[4], ids[7]);
  }
}

TEST(SowGrowClusterer, ChunksUnderThePairsCapAndNumbersTheLastChunkFirst) {
  TableCues cues = MakeTableCues(25, 0.9f);
  vfr_SowGrowClusterer clusterer;
  clusterer.createClustersPairsCapE = 100;  // chunks of 8, 8 and 9 cues
  ebs_IntArr ids = Unassigned(25);
  EXPECT_EQ(clusterer.createClusters(cues.cues, cues.relator, ids), 3);
  std::vector<int32_t> expected(25, 2);
  for (int32_t i = 8; i < 16; ++i) expected[i] = 1;
  for (int32_t i = 16; i < 25; ++i) expected[i] = 0;
  EXPECT_EQ(Ids(ids), expected);
  EXPECT_EQ(cues.relator.callsE, 28 + 28 + 36);
}

TEST(SowGrowStampClusterer, KeepsCuesOfOneImageApartUnlessNearDuplicates) {
  // Cues 0 and 1 are from one image; cue 2 is from another and similar to both.
  for (const float sameImage : {0.9f, 0.99f}) {
    TableCues cues = MakeTableCues(3, 0.9f);
    cues.relator.set(0, 1, sameImage);
    cues.relator.stampsE = {7, 7, 8};
    ebs_IntArr ids = Unassigned(3);
    vfr_SowGrowStampClusterer().createClusters(cues.cues, cues.relator, ids);
    EXPECT_EQ(ids[0] == ids[1], sameImage > 0.98f) << sameImage;
    EXPECT_GE(ids[2], 0);
  }
}

TEST(SowGrowClusterer, SubsetSpreadsOverTheCollection) {
  TableCues cues = MakeTableCues(4, 0.5f);
  cues.relator.set(2, 3, 0.9f);  // cue 2 has the largest sum of squares
  ebs_IntArr indices;
  vfr_SowGrowClusterer clusterer;
  EXPECT_EQ(clusterer.createClusterSubSet(cues.cues, cues.relator, 9, indices), 4);
  EXPECT_EQ(Ids(indices), (std::vector<int32_t>{0, 1, 2, 3}));
  EXPECT_EQ(clusterer.createClusterSubSet(cues.cues, cues.relator, 1, indices), 1);
  EXPECT_EQ(Ids(indices), (std::vector<int32_t>{2}));
  // Near values 0.5, 0.5, 0.9 have the mean 0.633: cue 1 (order position 1) is closest first.
  EXPECT_EQ(clusterer.createClusterSubSet(cues.cues, cues.relator, 2, indices), 2);
  EXPECT_EQ(Ids(indices), (std::vector<int32_t>{2, 1}));
  EXPECT_EQ(clusterer.createClusterSubSet(cues.cues, cues.relator, 0, indices), 0);
  EXPECT_EQ(indices.size(), 0);
}

TEST(SowGrowRelators, RefuseToBeReadAndStillCluster) {
  EXPECT_TOOLKIT_ERROR(
      test_support::Parse<vfr_SowGrowClusterRelator>(
          test_support::TextOf(vfr_SowGrowClusterRelator())),
      "vfr_SowGrowClusterRelator is deprecated and can no longer be used.\n\nIf this error occurs "
      "while loading relator module RELstd_100, please switch\nto RELstd_102.");
  EXPECT_TOOLKIT_ERROR(test_support::Parse<vfr_AdvancedSowGrowRelator>(
                           test_support::TextOf(vfr_AdvancedSowGrowRelator())),
                       "relator module RELstd_101, please switch\nto RELstd_102.");

  TableCues five = MakeTableCues(5, 0.9f);
  ebs_IntArr ids = Unassigned(5);
  EXPECT_EQ(vfr_SowGrowClusterRelator().createClusters(five.cues, five.relator, ids, -1, 0), 1);
  EXPECT_EQ(Ids(ids), (std::vector<int32_t>{0, 0, 0, 0, 0}));
  TableCues weak = MakeTableCues(2, 0.5f);
  ebs_IntArr none = Unassigned(2);
  EXPECT_EQ(vfr_SowGrowClusterRelator().createClusters(weak.cues, weak.relator, none, 0.6f, 0), 0);
  EXPECT_EQ(vfr_SowGrowClusterRelator().assignClusters(weak.cues, weak.relator, none, -1), 0);
  // Nothing sown leaves nothing to grow from, however low the grow threshold.
  vfr_SowGrowClusterRelator lowGrowth;
  lowGrowth.growSimThrE = -2;
  EXPECT_EQ(lowGrowth.createClusters(weak.cues, weak.relator, none, -1, 0), 0);
  EXPECT_EQ(Ids(none), (std::vector<int32_t>{-1, -1}));

  // Assigning takes a similarity equal to the threshold.
  ebs_IntArr one{4, -1};
  EXPECT_EQ(vfr_SowGrowClusterRelator().assignClusters(weak.cues, weak.relator, one, 0.5f), 1);
  EXPECT_EQ(Ids(one), (std::vector<int32_t>{4, 4}));
  // Ids beyond the cues are left alone; too few ids are refused before any is written.
  ebs_IntArr longer{4, -1, 7};
  EXPECT_EQ(vfr_SowGrowClusterRelator().assignClusters(weak.cues, weak.relator, longer, 0.5f), 1);
  EXPECT_EQ(Ids(longer), (std::vector<int32_t>{4, 4, 7}));
  ebs_IntArr shorter{4};
  EXPECT_TOOLKIT_ERROR(
      vfr_SowGrowClusterRelator().assignClusters(weak.cues, weak.relator, shorter, 0.5f),
      "index 1 is out of range [0, 1[");
  EXPECT_EQ(Ids(shorter), (std::vector<int32_t>{4}));

  // A sow threshold of 1 with similarities above 1 (attracted pairs): the seed leaves the
  // candidates although its similarity to itself is not above the threshold.
  TableCues attracted = MakeTableCues(3, 1.2f);
  ebs_IntArr three = Unassigned(3);
  EXPECT_EQ(
      vfr_SowGrowClusterRelator().createClusters(attracted.cues, attracted.relator, three, 1.0f, 0),
      1);
  EXPECT_EQ(Ids(three), (std::vector<int32_t>{0, 0, 0}));

  const auto planted = MakePlantedClusters({6, 5, 4}, 11);
  ebs_IntArr advancedIds = Unassigned(15);
  EXPECT_EQ(vfr_AdvancedSowGrowRelator().createClusters(planted.cues, planted.relator, advancedIds,
                                                        -1, 0),
            3);
  EXPECT_TRUE(test_support::SamePartition(Wide(advancedIds), planted.truth));
  ebs_IntArr sowGrowIds = Unassigned(15);
  EXPECT_EQ(
      vfr_SowGrowClusterRelator().createClusters(planted.cues, planted.relator, sowGrowIds, -1, 0),
      3);
  EXPECT_TRUE(test_support::SamePartition(Wide(sowGrowIds), planted.truth));
}

}  // namespace
}  // namespace pictor
