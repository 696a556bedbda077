#include "pictor/face_toolkit/vcr/face_clusterer.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "pictor/face_toolkit/vcr/distributed_clusterer.h"

#include "pictor/face_toolkit/vfr/sow_grow_clusterers.h"
#include "tests/support/face_toolkit/clusters/expect_recovered.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::MakePlantedClusters;
using test_support::MakeTableCues;
using test_support::TableCues;

using test_support::CueInfosOf;
using test_support::OutClusterIds;

TEST(FaceClusterer, RecoversPlantedClustersWhateverTheMemoryLimit) {
  const auto planted = MakePlantedClusters({14, 10, 7, 6, 3}, 5);
  const int32_t count = static_cast<int32_t>(planted.truth.size());
  // No cache at all, one row, about half the rows, every row.
  for (const int64_t limit : {int64_t{0}, int64_t{8}, int64_t{800}, int64_t{-1}}) {
    vcr_Clusterer clusterer;
    clusterer.setMemoryLimit(limit);
    // Every planted cluster merged back from two known halves keeps the smaller id.
    const evc_CueInfoArr halves =
        test_support::ExpectRecoversPlantedClusters(clusterer, planted, limit);
    for (int32_t i = 0; i < count; ++i) {
      EXPECT_EQ(halves[i].outClusterIdE, 1 + planted.truth[i] * 2) << limit;
    }
  }
}

TEST(FaceClusterer, NumbersNewClustersInAFreeBlockWithConfidences) {
  TableCues cues = MakeTableCues(4, 0.1f);
  cues.relator.set(0, 1, 0.9f);
  cues.relator.set(0, 2, 0.8f);
  cues.relator.set(1, 2, 0.85f);
  vcr_Clusterer clusterer;
  evc_CueInfoArr infos = CueInfosOf(cues.cues);
  EXPECT_EQ(clusterer.createClusters(cues.relator, -1, infos), 1);
  // Cue 1 has the largest density (0.2 + 0.15) and seeds; cue 3 stays alone.
  EXPECT_EQ(OutClusterIds(infos), (std::vector<int64_t>{0, 0, 0, -1}));
  EXPECT_FLOAT_EQ(infos[0].outConfidenceE, 0.9f);
  EXPECT_FLOAT_EQ(infos[1].outConfidenceE, 1.0f);
  EXPECT_FLOAT_EQ(infos[2].outConfidenceE, 0.85f);
  EXPECT_FLOAT_EQ(infos[3].outConfidenceE, 0.0f);

  // Existing ids 1, 2 and 10: the new block starts at 3, one apart from 10 at most.
  evc_CueInfoArr around = CueInfosOf(cues.cues);
  around.size(7, true);
  for (int32_t i = 4; i < 7; ++i) around[i] = around[3];
  around[4].inClusterIdE = 1;
  around[5].inClusterIdE = 2;
  around[6].inClusterIdE = 10;
  EXPECT_EQ(clusterer.createClusters(cues.relator, -1, around), 1);
  EXPECT_EQ(around[0].outClusterIdE, 3);
  EXPECT_EQ(around[6].outClusterIdE, 10);

  // With every cue in a cluster nothing changes.
  evc_CueInfoArr done = CueInfosOf(cues.cues, {4, 4, 5, 5});
  EXPECT_EQ(clusterer.createClusters(cues.relator, -1, done), 0);
  EXPECT_EQ(done[2].outClusterIdE, 5);
  EXPECT_EQ(done[2].outConfidenceE, 1.0f);
}

TEST(FaceClusterer, KeepsRepelGroupsApartAndAttractGroupsTogether) {
  TableCues cues = MakeTableCues(2, 0.9f);
  vcr_Clusterer clusterer;
  evc_CueInfoArr repelled = CueInfosOf(cues.cues);
  repelled[0].inRepelIdE = repelled[1].inRepelIdE = 3;
  EXPECT_EQ(clusterer.createClusters(cues.relator, -1, repelled), 0);
  EXPECT_EQ(OutClusterIds(repelled), (std::vector<int64_t>{-1, -1}));

  TableCues weak = MakeTableCues(2, 0.5f);
  evc_CueInfoArr attracted = CueInfosOf(weak.cues);
  attracted[0].inAttractIdE = attracted[1].inAttractIdE = 8;
  EXPECT_EQ(clusterer.createClusters(weak.relator, -1, attracted), 1);
  EXPECT_EQ(OutClusterIds(attracted), (std::vector<int64_t>{0, 0}));

  // A threshold above 1 is 1, and only the attract bonus passes it.
  evc_CueInfoArr high = CueInfosOf(cues.cues);
  EXPECT_EQ(clusterer.createClusters(cues.relator, 1.5f, high), 0);
}

TEST(FaceClusterer, RefusesTooSmallACacheCoverage) {
  const auto planted = MakePlantedClusters({5, 5}, 2);
  vcr_Clusterer clusterer;
  clusterer.setMemoryLimit(8);
  clusterer.setMinEfficiency(1.0f);
  evc_CueInfoArr infos = CueInfosOf(planted.cues, {0, 0, 0, 0, 0, 0, 0, 0, 0, 4});
  EXPECT_EQ(clusterer.createClusters(planted.relator, -1, infos), -1);
  EXPECT_EQ(clusterer.assignClusters(planted.relator, -1, infos), -1);
  EXPECT_EQ(infos[0].outClusterIdE, 0);
  EXPECT_EQ(infos[9].outClusterIdE, 4);
  EXPECT_GT(clusterer.memoryRequired(), 0);
}

TEST(FaceClusterer, HandsSubsetsToTheFallbackAndReturnsItsCount) {
  TableCues cues = MakeTableCues(4, 0.5f);
  vcr_Clusterer clusterer;
  ebs_IntArr indices;
  EXPECT_TOOLKIT_ERROR(clusterer.createClusterSubSet(cues.cues, cues.relator, 2, indices),
                       "No fallback clusterer was defined");
  clusterer.fallbackClustererE.create<vcr_SimCache>();
  EXPECT_TOOLKIT_ERROR(clusterer.createClusterSubSet(cues.cues, cues.relator, 2, indices),
                       "Invalid fallback clusterer (vcr_SimCache)");
  clusterer.fallbackClustererE.create<vfr_SowGrowClusterer>();
  EXPECT_EQ(clusterer.createClusterSubSet(cues.cues, cues.relator, 2, indices), 2);
  EXPECT_EQ(indices.size(), 2);

  clusterer.cacheE.create<vcr_Clusterer>();
  evc_CueInfoArr infos = CueInfosOf(cues.cues);
  EXPECT_TOOLKIT_ERROR(clusterer.createClusters(cues.relator, -1, infos),
                       "invalid cache object (vcr_Clusterer)");
}

TEST(FaceClusterer, ClustersTheSameWhateverTheCacheHolds) {
  // Noisy similarities, with two repel groups on odd seeds: every memory limit and the complete
  // cache of the distributed clusterer give the same clusters and confidences.
  for (uint32_t seed = 1; seed < 40; ++seed) {
    TableCues cues = MakeTableCues(30);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> similarity(0.4f, 1.0f);
    for (int32_t i = 0; i < 30; ++i) {
      for (int32_t j = i + 1; j < 30; ++j) cues.relator.set(i, j, similarity(random));
    }
    const auto run = [&](const evc_Clusterer& clusterer) {
      evc_CueInfoArr infos = CueInfosOf(cues.cues);
      if (seed % 2 == 1) {
        for (int32_t i = 0; i < 6; ++i) infos[i * 5].inRepelIdE = 1 + i % 2;
      }
      clusterer.createClusters(cues.relator, -1, infos);
      std::vector<float> confidences;
      for (const evc_CueInfo& info : infos) confidences.push_back(info.outConfidenceE);
      return std::make_pair(OutClusterIds(infos), confidences);
    };
    const auto expected = run(vcr_DistributedClusterer());
    for (const int64_t limit : {int64_t{0}, int64_t{100}, int64_t{1000}, int64_t{-1}}) {
      vcr_Clusterer clusterer;
      clusterer.setMemoryLimit(limit);
      EXPECT_EQ(run(clusterer), expected) << "seed " << seed << ", limit " << limit;
    }
  }
}

}  // namespace
}  // namespace pictor
