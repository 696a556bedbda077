#include "pictor/face_toolkit/vcr/cue_infos.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/vcr/sim_cache.h"
#include "tests/support/face_toolkit/clusters/planted_clusters.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::MakeTableCues;
using test_support::TableCues;

struct Entry {
  int64_t cluster;
  int64_t repel;
  int64_t attract;
};

evc_CueInfoArr Infos(const TableCues& cues, const std::vector<Entry>& entries) {
  evc_CueInfoArr infos;
  infos.size(static_cast<int32_t>(entries.size()));
  for (size_t i = 0; i < entries.size(); ++i) {
    infos[i].cueE = &cues.cues.object<evc_Cue>(static_cast<int32_t>(i));
    infos[i].inClusterIdE = entries[i].cluster;
    infos[i].inRepelIdE = entries[i].repel;
    infos[i].inAttractIdE = entries[i].attract;
  }
  return infos;
}

TEST(CueInfoBase, MakesDenseIdsAndGroupsRecordsByRepelId) {
  const TableCues cues = MakeTableCues(5);
  // Cluster 40 is only held by an entry that is not selected; repel id 7 by one selected entry.
  const evc_CueInfoArr infos =
      Infos(cues, {{0, 9, 0}, {40, 7, 0}, {0, 7, 3}, {0, 9, 3}, {20, 0, 0}});
  vcr_CueInfoBase base;
  base.relatorE = &cues.relator;
  base.create(infos, vcr_INCL_UNCLUSTERED);
  ASSERT_EQ(base.size(), 3);
  EXPECT_EQ(base.srcIdFrqE.size(), 2);
  ebs_Int64Arr idMap;
  base.idMap(idMap);
  EXPECT_EQ(std::vector<int64_t>(idMap.begin(), idMap.end()), (std::vector<int64_t>{20, 40}));
  // Entries 0 and 3 share repel id 9 (group 0) and come first; entry 2 has none left.
  const std::vector<int32_t> sources{base[0].sourceIndexE, base[1].sourceIndexE,
                                     base[2].sourceIndexE};
  EXPECT_EQ(sources, (std::vector<int32_t>{0, 3, 2}));
  EXPECT_EQ(base[0].repelIdE, 0);
  EXPECT_EQ(base[2].repelIdE, -1);
  EXPECT_EQ(base[1].attractIdE, 0);
  EXPECT_EQ(base[2].attractIdE, 0);
  EXPECT_EQ(base[0].idE, -1);
  EXPECT_TRUE(base.hasRepelIds());

  vcr_CueInfoBase all;
  all.relatorE = &cues.relator;
  all.create(infos, vcr_INCL_ALL);
  EXPECT_EQ(all.clusterCount(), 2);
  EXPECT_EQ(all.maxIndex(), 1);
  EXPECT_NE(all.hash(), base.hash());
  // The cluster ids of the entries are counted before the mode is refused.
  vcr_CueInfoBase refused;
  refused.relatorE = &cues.relator;
  EXPECT_TOOLKIT_ERROR(refused.create(infos, static_cast<vcr_IdInclusionMode>(3)), "invalid modeA");
  EXPECT_EQ(refused.srcIdFrqE.size(), 2);
  EXPECT_EQ(refused.size(), 0);
}

TEST(CueInfoBase, ChecksRepelOrderAndIdMaps) {
  const TableCues cues = MakeTableCues(5);
  vcr_CueInfoBase base;
  const auto withRepelIds = [&](std::vector<int32_t> repel) {
    base.ert_TmplArr::size(static_cast<int32_t>(repel.size()));
    for (size_t i = 0; i < repel.size(); ++i) {
      base[i].cueE = &cues.cues.object<evc_Cue>(0);
      base[i].repelIdE = repel[i];
    }
  };
  withRepelIds({0});
  EXPECT_TOOLKIT_ERROR(base.checkConsistency(), "relator not defined");
  base.relatorE = &cues.relator;
  withRepelIds({0, 0, 2, -1, -1});
  base.checkConsistency();
  withRepelIds({0, -1, 0});
  EXPECT_TOOLKIT_ERROR(base.checkConsistency(), "incorrect repel id (0) at position 2");
  withRepelIds({-2});
  EXPECT_TOOLKIT_ERROR(base.checkConsistency(), "incorrect repel id (-2) at position 0");
  // The cues are checked first, the repel order after.
  withRepelIds({-2, 0});
  base[1].cueE = nullptr;
  EXPECT_TOOLKIT_ERROR(base.checkConsistency(), "cue pointer is NULL at index position 1");

  base[0].idE = 1;
  EXPECT_TOOLKIT_ERROR(base.testIdMap(ebs_Int64Arr{5}), "id 1 is out of range");
  EXPECT_TOOLKIT_ERROR(base.testIdMap(ebs_Int64Arr{5, 0}), "id 1 is mapped to zero");
}

TEST(CueInfoBase, LeavesAFreeIdBetweenNewAndExistingClusters) {
  vcr_CueInfoBase base;
  EXPECT_EQ(base.firstFreeId(1), 1);
  for (const int64_t id : {1, 2, 10}) base.srcIdFrqE.set(id, ebs_IntObj(1));
  base.srcIdFrqE.mergeBlocks();
  EXPECT_EQ(base.firstFreeId(1), 3);  // 3 and 4 are new, 5 to 9 stay free
  EXPECT_EQ(base.firstFreeId(6), 11);
}

TEST(CueInfo, LinksAttractedAndCutsRepelledPairs) {
  TableCues cues = MakeTableCues(2, 0.6f);
  vcr_CueInfo a;
  vcr_CueInfo b;
  a.cueE = &cues.cues.object<evc_Cue>(0);
  b.cueE = &cues.cues.object<evc_Cue>(1);
  EXPECT_FLOAT_EQ(a.sim(cues.relator, b), 0.6f);
  a.repelIdE = b.repelIdE = 2;
  EXPECT_FLOAT_EQ(a.sim(cues.relator, b), 0.0f);
  a.attractIdE = b.attractIdE = 0;
  EXPECT_FLOAT_EQ(a.sim(cues.relator, b), 1.6f);
  EXPECT_EQ(vcr_CueInfo().tmplHash(), 5678u);
}

// A record list is known by its "size" line; text without it is refused, not read as empty.
TEST(CueInfoBase, TextWithoutItsSizeLineIsRefused) {
  TableCues cues = MakeTableCues(2, 0.1f);
  vcr_CueInfoBase base;
  base.relatorE = &cues.relator;
  base.create(evc_CueInfoArr(cues.cues, ebs_IntArr{3, -1}), vcr_INCL_ALL);
  const std::string text = test_support::TextOf(base);
  EXPECT_EQ(test_support::Parse<vcr_CueInfoBase>(text).size(), 2);

  const std::string empty = "vcr_CueInfoBase 1.00\n{\n}\n";
  EXPECT_TOOLKIT_ERROR(test_support::Parse<vcr_CueInfoBase>(empty), "'size' expected");
  const size_t records = text.find("\tsize = 2\n");
  ASSERT_NE(records, std::string::npos);
  EXPECT_TOOLKIT_ERROR(test_support::Parse<vcr_CueInfoBase>(text.substr(0, records) + "}\n"),
                       "'size' expected");
}

TEST(SimCache, StopsAfterTheRowThatPassesTheByteLimit) {
  TableCues cues = MakeTableCues(4, 0.1f);
  cues.relator.set(1, 2, 0.9f);
  cues.relator.set(1, 3, 0.8f);
  vcr_CueInfoBase base;
  base.relatorE = &cues.relator;
  base.create(evc_CueInfoArr(cues.cues, ebs_IntArr{-1, -1, -1, -1}), vcr_INCL_ALL);

  vcr_SimCache cache;
  cache.maxCacheBytesE = 0;  // row 0 stores nothing, row 1 the first pairs
  cache.create(0.7f, base);
  EXPECT_EQ(cache.cachedRows(), 2);
  EXPECT_EQ(cache.bytes(), 16);
  cache.maxCacheBytesE = vcr_SimCache::kNoLimit;
  cache.create(0.7f, base);
  EXPECT_EQ(cache.cachedRows(), 4);
  std::vector<int32_t> row2;
  for (const vcr_IdxSim& pair : cache.row(2)) row2.push_back(pair.idxE);
  EXPECT_EQ(row2, (std::vector<int32_t>{1}));
  std::vector<int32_t> row1;
  for (const vcr_IdxSim& pair : cache.row(1)) row1.push_back(pair.idxE);
  EXPECT_EQ(row1, (std::vector<int32_t>{2, 3}));
  EXPECT_EQ(cache.bytes(), 32);

  // A NaN similarity is not above the threshold.
  cues.relator.set(1, 3, NAN);
  cache.create(0.7f, base);
  row1.clear();
  for (const vcr_IdxSim& pair : cache.row(1)) row1.push_back(pair.idxE);
  EXPECT_EQ(row1, (std::vector<int32_t>{2}));
  EXPECT_EQ(cache.row(3).end() - cache.row(3).begin(), 0);
}

}  // namespace
}  // namespace pictor
