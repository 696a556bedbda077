#include <gtest/gtest.h>

#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/evc/clusterer.h"
#include "pictor/face_toolkit/evc/cue_info.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/evc/relator.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

// Puts every new cue into cluster 7 through the records, as a clusterer of the face layer would.
class TestClusterer : public evc_Clusterer {
  EBS_CLASS(TestClusterer, evc_Clusterer);

 public:
  TestClusterer() = default;
  using evc_Clusterer::createClusters;
  int32_t createClusterSubSet(const ebs_ObjectCollection&, const evc_Relator&, int32_t,
                              ebs_IntArr&) const override {
    return 0;
  }
  int32_t createClusters(const evc_Relator&, float, evc_CueInfoArr& infos) const override {
    for (evc_CueInfo& info : infos) {
      if (info.inClusterIdE == 0) info.outClusterIdE = 8;
      if (info.inClusterIdE != 0) info.outClusterIdE = info.inClusterIdE;
    }
    return 2;
  }
};

EBS_DEFINE_UNLISTED_CLASS(TestClusterer);
void TestClusterer::describe(ebs_Schema<Self>&) {}

namespace {

using namespace test_support;

ebs_ObjectList Cues(int count) {
  ebs_ObjectList cues;
  for (int i = 0; i < count; ++i) cues.append(ebs_ObjectRef(evc_FloatCue()));
  return cues;
}

TEST(ClusteringTest, RecordsCarryClusterIdsOneUp) {
  const ebs_ObjectList cues = Cues(3);
  evc_CueInfoArr infos(cues, ebs_IntArr{-1, 0, 3});
  EXPECT_EQ(infos[0].inClusterIdE, 0);
  EXPECT_EQ(infos[2].inClusterIdE, 4);
  EXPECT_EQ(infos[1].cueE, cues.objectPtr(1).get());
  infos[0].outClusterIdE = 0;
  infos[1].outClusterIdE = 2;
  infos[2].outClusterIdE = 5;
  ebs_IntArr out;
  infos.convertOutClusterIdTo(out);
  EXPECT_EQ(std::vector<int>(out.begin(), out.end()), (std::vector<int>{-1, 1, 4}));
  ebs_IntArr longer{7, 7, 7, 7};
  infos.convertOutClusterIdTo(longer);
  EXPECT_EQ(std::vector<int>(longer.begin(), longer.end()), (std::vector<int>{-1, 1, 4, 7}));
  EXPECT_EQ(infos.newlyAssignedCount(), 0);
  EXPECT_TOOLKIT_ERROR(infos.convertInClusterIdFrom(ebs_IntArr{1}), "size mismatch");

  const auto braced = Parse<evc_CueInfo>("evc_CueInfo 1.00 { out confidence = 0.5 }");
  EXPECT_EQ(braced.outConfidenceE, 0.5f);
  EXPECT_EQ(braced.inClusterIdE, 0);
}

TEST(ClusteringTest, BaseClustererNamesWhatItLacks) {
  TestClusterer clusterer;
  clusterer.setThreads(1);
  clusterer.setMemoryLimit(-1);
  EXPECT_TOOLKIT_ERROR(clusterer.setThreads(2), "Clusterer TestClusterer only supports one thread");
  EXPECT_TOOLKIT_ERROR(clusterer.setMemoryLimit(100), "memory limit is not supported");

  const ebs_ObjectList cues = Cues(3);
  const evc_Relator relator;
  ebs_IntArr ids{-1, 0, -1};
  EXPECT_TOOLKIT_ERROR(clusterer.createClusters(cues, relator, ids, -1, 0),
                       "maxClusterSizeA >= 0 is not supported in TestClusterer");
  EXPECT_EQ(clusterer.createClusters(cues, relator, ids), 2);
  EXPECT_EQ(std::vector<int>(ids.begin(), ids.end()), (std::vector<int>{7, 0, 7}));

  evc_CueInfoArr infos;
  EXPECT_TOOLKIT_ERROR(clusterer.mergeClusters(relator, 0, infos),
                       "not supported by the current clusterer module (TestClusterer)");
}

}  // namespace
}  // namespace pictor
