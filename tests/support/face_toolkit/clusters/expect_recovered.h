// The check that a clusterer finds planted clusters on each of its three roads.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/face_toolkit/clusters/planted_clusters.h"

namespace test_support {

// Expects `clusterer` to recover the five planted clusters when it creates them from nothing,
// when it assigns the unknown half of each cluster to its known half, and when it merges each
// cluster given as two known ones. `label` names the case in failures. Returns the cue infos of
// the merge, for checks of the ids it chose.
template <class Clusterer>
pictor::evc_CueInfoArr ExpectRecoversPlantedClusters(Clusterer& clusterer,
                                                     const PlantedClusters& planted,
                                                     int64_t label) {
  const int32_t count = static_cast<int32_t>(planted.truth.size());
  pictor::evc_CueInfoArr infos = CueInfosOf(planted.cues);
  EXPECT_EQ(clusterer.createClusters(planted.relator, -1, infos), 5) << label;
  EXPECT_TRUE(SamePartition(OutClusterIds(infos), planted.truth)) << label;

  std::vector<int64_t> known(count, 0);
  for (int32_t i = 0; i < count; i += 2) known[i] = 10 + planted.truth[i];
  pictor::evc_CueInfoArr partly = CueInfosOf(planted.cues, known);
  EXPECT_EQ(clusterer.assignClusters(planted.relator, -1, partly), count / 2) << label;
  EXPECT_TRUE(SamePartition(OutClusterIds(partly), planted.truth)) << label;

  std::vector<int64_t> split(count);
  for (int32_t i = 0; i < count; ++i) split[i] = 1 + planted.truth[i] * 2 + i % 2;
  pictor::evc_CueInfoArr halves = CueInfosOf(planted.cues, split);
  EXPECT_EQ(clusterer.mergeClusters(planted.relator, -1, halves), 5) << label;
  EXPECT_TRUE(SamePartition(OutClusterIds(halves), planted.truth)) << label;
  return halves;
}

}  // namespace test_support
