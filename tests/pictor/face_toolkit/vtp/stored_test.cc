// Stored meshes, models, topologies and detections whose arrays do not fit together are refused
// when read, before any drawing or fitting indexes past them.
#include <gtest/gtest.h>

#include "pictor/face_toolkit/vtp/detection.h"
#include "pictor/face_toolkit/vtp/model.h"
#include "pictor/face_toolkit/vtp/topology.h"
#include "tests/pictor/face_toolkit/vtp/fixtures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(StoredTest, MeshesNameOnlyVerticesThatExist) {
  const vtp_Model square = test_fixtures::TexturedSquare();
  EXPECT_EQ(Parse<vtp_Model>(BinaryOf(square)).refArrE.size(), 4);

  const struct {
    void (*damage)(vtp_Model&);
    const char* error;
  } cases[] = {
      {[](vtp_Model& m) { m.triagArrE[1].z = 4; }, "triangle 1 names vertex 4 of 4"},
      {[](vtp_Model& m) { m.triagArrE[0].x = -1; }, "triangle 0 names vertex -1 of 4"},
      {[](vtp_Model& m) { m.symMapE[2] = 4; }, "partner 4 of vertex 2 outside the mesh"},
      {[](vtp_Model& m) { m.idArrE.size(3, true); }, "4 positions, 3 ids and 4 partners"},
      {[](vtp_Model& m) { m.refArrE.size(3, true); }, "3 texture coordinates for 4 vertices"},
  };
  for (const auto& c : cases) {
    vtp_Model damaged = square;
    c.damage(damaged);
    EXPECT_TOOLKIT_ERROR(Parse<vtp_Model>(BinaryOf(damaged)), c.error);
    EXPECT_TOOLKIT_ERROR(Parse<vtp_Model>(TextOf(damaged)), c.error);
  }
  vtp_Mesh mesh = square;
  mesh.symMapE[0] = -2;
  EXPECT_TOOLKIT_ERROR(Parse<vtp_Mesh>(BinaryOf(mesh)), "partner -2 of vertex 0");
}

TEST(StoredTest, TopologiesAndDetectionsHoldTheirBlocks) {
  vtp_Topology topology = test_fixtures::Head(1);
  EXPECT_EQ(Parse<vtp_Topology>(BinaryOf(topology)).precVecE.size(), 6 * 28);
  topology.precVecE.size(6 * 27, true);
  EXPECT_TOOLKIT_ERROR(Parse<vtp_Topology>(BinaryOf(topology)),
                       "24 positions and 162 precisions for 8 nodes");

  vtp_Detection detection;
  detection.init(ebs_IntArr{3, 4});
  detection.add(1, 1, 2, 1, 0, 1);
  EXPECT_EQ(Parse<vtp_Detection>(BinaryOf(detection)).detectionsE, 1);
  vtp_Detection shortList = detection;
  shortList.detArrE[1].size(4, true);
  EXPECT_TOOLKIT_ERROR(Parse<vtp_Detection>(BinaryOf(shortList)), "measurement list of 4 values");
  vtp_Detection fewLists = detection;
  fewLists.detArrE.size(1);
  EXPECT_TOOLKIT_ERROR(Parse<vtp_Detection>(BinaryOf(fewLists)), "1 measurement lists for 2 ids");
}

}  // namespace
}  // namespace pictor
