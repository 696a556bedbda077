#include "pictor/face_toolkit/vfh/bit_img_relators.h"

#include <gtest/gtest.h>

#include <random>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vfh/face_normalisation.h"
#include "tests/pictor/face_toolkit/vfh/pictures.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr int32_t kGridBit = 12;

vfh_BitImgCue CueOf(const eim_ByteImage& image) {
  vfh_BitImgCue cue;
  cue.create(image, 2);
  return cue;
}

ert_TmplArr<ets_Int2DVec> Same(int32_t count, ets_Int2DVec displacement) {
  ert_TmplArr<ets_Int2DVec> all;
  all.size(count);
  all.fill(displacement);
  return all;
}

TEST(BitImgCoherence, CountsLinkedGroupsOfAtLeastThreeBlocks) {
  EXPECT_FLOAT_EQ(vfh_coherence(Same(16, {2, -1}), 4, 4, 1), 14.0f / 16);
  EXPECT_EQ(vfh_coherence(Same(16, {2, -1}), 4, 4, 0), 0.0f);
  EXPECT_EQ(vfh_coherence(Same(2, {0, 0}), 1, 2, 5), 0.0f);
  EXPECT_EQ(vfh_coherence(Same(0, {0, 0}), 0, 0, 5), 0.0f);  // no grid: 0, not 0 / 0

  // Left column moved by 3 (a group of 3), the other six blocks agree (a group of 6): 1 + 4.
  ert_TmplArr<ets_Int2DVec> split = Same(9, {0, 0});
  for (const int32_t i : {0, 3, 6}) split[i] = ets_Int2DVec(3, 0);
  EXPECT_FLOAT_EQ(vfh_coherence(split, 3, 3, 2), 5.0f / 9);
  // Two groups that a later link joins share one label: a ring around a lone centre.
  ert_TmplArr<ets_Int2DVec> ring = Same(9, {0, 0});
  ring[4] = ets_Int2DVec(10, 10);
  EXPECT_FLOAT_EQ(vfh_coherence(ring, 3, 3, 1), 6.0f / 9);
}

TEST(BitImgRigid32Relator, FindsAShiftedCopyOfEveryBlock) {
  const eim_ByteImage texture = NoisePicture(31, 260, 260);
  const vfh_BitImgCue original = CueOf(vfh_section(texture, 40, 40, 192));
  const vfh_BitImgCue shifted = CueOf(vfh_section(texture, 43, 38, 192));
  const vfh_BitImgCue other = CueOf(NoisePicture(32, 192, 192));

  vfh_BitImgRigid32Relator relator;
  relator.xbE = 1;
  relator.ybE = 1;
  relator.colsE = 4;
  relator.rowsE = 4;
  relator.maxDevE = 1;
  EXPECT_FLOAT_EQ(relator.sim(shifted, original), 14.0f / 16);
  EXPECT_LT(relator.sim(other, original), 0.5f);
  relator.symmetricE = true;
  EXPECT_FLOAT_EQ(relator.sim(static_cast<const evc_Cue&>(shifted), original), 14.0f / 16);
  const float there = relator.sim(other, original);
  relator.symmetricE = false;
  EXPECT_FLOAT_EQ(there, 0.5f * (relator.sim(other, original) + relator.sim(original, other)));

  relator.xbE = 0;
  EXPECT_TOOLKIT_ERROR(relator.sim(original, original),
                       "const vfh_BitImgCue& cue2A ) const: grid does not fit into image: xb = 0, "
                       "cols = 4, width = 6");
  relator.xbE = 1;
  relator.rowsE = 5;
  EXPECT_TOOLKIT_ERROR(relator.sim(original, original),
                       "grid does not fit into image: yb = 1, rows = 5, height = 192");
  EXPECT_TOOLKIT_ERROR(relator.sim(original, CueOf(NoisePicture(33, 190, 190))),
                       ": cues have different size");
  EXPECT_TOOLKIT_ERROR(relator.sim(original, evc_Cue()),
                       "float vfh_BitImgRigid32Relator::sim( const evc_Cue& cue1A, const evc_Cue& "
                       "cue2A ) const: cues must be vfh_BitImgCue");
}

// Four landmarks and a 3 x 3 grid between them; the grid nodes take no part in the warp.
egp_SpatialGraph FaceGraph(float dx, float dy) {
  egp_SpatialGraph graph;
  const float corners[4][2] = {{60, 60}, {140, 60}, {60, 140}, {140, 140}};
  for (int32_t id = 0; id < 4; ++id) {
    graph.appendNode(id, ets_Float3DVec(corners[id][0] + dx, corners[id][1] + dy, 0));
  }
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t col = 0; col < 3; ++col) {
      egp_SpatialNode& node =
          graph.appendNode(-1, ets_Float3DVec(70.0f + 30 * col + dx, 70.0f + 30 * row + dy, 0));
      node.bfE.setBit(kGridBit);
    }
  }
  return graph;
}

TEST(BitImgRelator, PlacesItsGridOnTheFirstFaceAndSeeksTheBlocksInTheSecond) {
  const eim_ByteImage texture = NoisePicture(34, 280, 280);
  vfh_BitImgCue first = CueOf(vfh_section(texture, 40, 40, 200));
  const vfh_BitImgCue second = CueOf(vfh_section(texture, 45, 36, 200));
  const vfh_BitImgCue other = CueOf(NoisePicture(35, 200, 200));
  // The face lies a little off the reference: the grid moves with it.
  first.refGraphE = FaceGraph(4, -3);

  vfh_BitImgRelator relator;
  relator.refGraphE = FaceGraph(0, 0);
  relator.colsE = 3;
  relator.maxDevE = 1;
  relator.searchWidthE = 32;
  EXPECT_TOOLKIT_ERROR(relator.sim(second, first), "cue1A holds no graph");
  const auto simOf = [&](const vfh_BitImgCue& a, const vfh_BitImgCue& b) {
    return relator.sim(a, b);
  };
  for (const int32_t patch : {32, 16}) {
    relator.patchWidthE = patch;
    EXPECT_FLOAT_EQ(simOf(first, second), 7.0f / 9) << patch;
    EXPECT_LT(simOf(first, other), 0.4f) << patch;
  }

  relator.patchWidthE = 24;
  EXPECT_TOOLKIT_ERROR(relator.sim(first, second),
                       "float vfh_BitImgRelator::sim( const evc_Cue& cue1A, const evc_Cue& cue2A ) "
                       "const:\npatch width 24 is not supported");
  relator.patchWidthE = 32;
  relator.colsE = 2;
  EXPECT_TOOLKIT_ERROR(relator.sim(first, second), "cols, rows mismatch");
  relator.colsE = 0;
  EXPECT_TOOLKIT_ERROR(relator.sim(first, second), "cols is 0");
  relator.colsE = 3;
  vfh_BitImgRelator ungridded = relator;
  ungridded.refGraphE.release();
  EXPECT_TOOLKIT_ERROR(ungridded.sim(first, second), "ref graph is no egp_SpatialGraph");
  relator.maxDevE = 0;
  EXPECT_EQ(relator.sim(first, second), 0.0f);
  EXPECT_TOOLKIT_ERROR(relator.sim(first, evc_Cue()), ": cues must be vfh_BitImgCue");
}

TEST(BitImgRelators, StreamTheirSettings) {
  vfh_BitImgRigid32Relator rigid;
  rigid.symmetricE = true;
  rigid.rowsE = 3;
  const std::string text = test_support::TextOf(rigid);
  EXPECT_NE(text.find("1.01\nxb =    0\nyb =    0\ncols = 0\nrows = 3\nmax dev = 0\nsymmetric = "),
            std::string::npos)
      << text;
  // Version 1.00 has no symmetric field.
  const auto old = test_support::Parse<vfh_BitImgRigid32Relator>(
      "vfh_BitImgRigid32Relator 1.00\nxb = 1\nyb = 2\ncols = 3\nrows = 4\nmax dev = 5\n");
  EXPECT_EQ(old.maxDevE, 5);
  EXPECT_FALSE(old.symmetricE);
  const std::string grid = test_support::TextOf(vfh_BitImgRelator());
  EXPECT_NE(grid.find("patch width =  32\nsearch width = 96\nmax dev =      0\nref graph =    "),
            std::string::npos)
      << grid;
  EXPECT_NE(grid.find("patch bit =    12\ncols =         0\n"), std::string::npos) << grid;
}

}  // namespace
}  // namespace pictor
