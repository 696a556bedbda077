#include "pictor/face_toolkit/vpt/scale_pre_cue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpt/jpv_pre_cue.h"
#include "pictor/face_toolkit/vqc/converter.h"
#include "pictor/face_toolkit/vqc/master_graph.h"
#include "tests/pictor/face_toolkit/vpt/faces.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using vpt_test::FaceGraph;
using vpt_test::Photo;
using vpt_test::Ramp;
using vpt_test::ReferenceGraph;

// One frame pixel per reference unit; a 100 x 120 frame about the centre of the nodes.
vpt_SclPreCueCreator Creator(float threshold) {
  vpt_SclPreCueCreator creator;
  creator.refGraphE = ebs_ObjectRef(ReferenceGraph());
  creator.refDistanceE = 60;
  creator.refWidthE = 100;
  creator.refHeightE = 120;
  creator.sclThrE = threshold;
  return creator;
}

vpt_SclPreCue Create(const vpt_SclPreCueCreator& creator, const eim_Image& photo,
                     const egp_SpatialGraph& face, int32_t id = 5) {
  vpt_SclPreCue preCue;
  creator.createPreCue(photo, face, id, preCue);
  return preCue;
}

void ExpectShiftedGraph(const egp_SpatialGraph& actual, const egp_SpatialGraph& face, float dx,
                        float dy, float divisor = 1) {
  ASSERT_EQ(actual.nodeCount(), face.nodeCount());
  for (int32_t i = 0; i < face.nodeCount(); ++i) {
    EXPECT_NEAR(actual.node(i).posE.x, (face.node(i).posE.x - dx) / divisor, 1e-3) << i;
    EXPECT_NEAR(actual.node(i).posE.y, (face.node(i).posE.y - dy) / divisor, 1e-3) << i;
  }
}

TEST(NodeDistance01, MeasuresBetweenTheFirstNodesSeenWithBothIds) {
  egp_SpatialGraph graph;
  EXPECT_EQ(nodeDistance01(graph), -1.0f);
  graph.appendNode(1, {0, 0, 0});
  graph.appendNode(1, {3, 0, 0});
  EXPECT_EQ(nodeDistance01(graph), -1.0f);
  // The second node with id 1 is the last seen when id 0 turns up.
  graph.appendNode(0, {3, 4, 12});
  graph.appendNode(1, {100, 100, 100});
  EXPECT_FLOAT_EQ(nodeDistance01(graph), std::sqrt(16.0f + 144.0f));
}

TEST(SclPreCue, BelowTheThresholdCropsAtThePhotosResolution) {
  // h = 1.2: a 120 x 144 crop about (200.5, 187.7), one more pixel at the far corner.
  const eim_ByteImage photo = Photo(400, 300);
  const egp_SpatialGraph face = FaceGraph(1.2f, 0, 200.5f, 150.5f);
  const vpt_SclPreCue preCue = Create(Creator(1.5f), photo, face);
  ASSERT_EQ(preCue.width(), 121);
  ASSERT_EQ(preCue.height(), 145);
  for (int32_t y = 0; y < 145; ++y) {
    for (int32_t x = 0; x < 121; ++x) ASSERT_EQ(preCue.imageE.at(x, y), photo.at(140 + x, 115 + y));
  }
  ExpectShiftedGraph(preCue.graphE, face, 140, 115);
  EXPECT_EQ(preCue.id(), 5);

  // Cut at the photo's border: the graph moves by the clipped corner only.
  const egp_SpatialGraph corner = FaceGraph(1.2f, 0, 10.5f, 10.5f);
  const vpt_SclPreCue clipped = Create(Creator(1.5f), photo, corner);
  EXPECT_EQ(clipped.width(), 71);
  EXPECT_EQ(clipped.height(), 120);
  ExpectShiftedGraph(clipped.graphE, corner, 0, 0);
}

TEST(SclPreCue, BelowTwoWarpsIntoTheFrame) {
  // A threshold of 0 always warps, here to 100 x 120 frame pixels of 2 photo pixels each.
  const eim_ByteImage photo = Ramp(600, 500);
  const egp_SpatialGraph face = FaceGraph(2, 0, 300, 200);
  const vpt_SclPreCue preCue = Create(Creator(0), photo, face);
  ASSERT_EQ(preCue.width(), 100);
  ASSERT_EQ(preCue.height(), 120);
  // The frame centre (50, 60) holds the reference nodes' centre (0, 31).
  const egp_SpatialGraph reference = ReferenceGraph();
  for (int32_t i = 0; i < reference.nodeCount(); ++i) {
    EXPECT_NEAR(preCue.graphE.node(i).posE.x, reference.node(i).posE.x + 50, 1e-3);
    EXPECT_NEAR(preCue.graphE.node(i).posE.y, reference.node(i).posE.y - 31 + 60, 1e-3);
  }
  // Forty frame pixels are eighty photo pixels, twenty steps of the ramp.
  EXPECT_NEAR(preCue.imageE.at(70, 60) - preCue.imageE.at(30, 60), 20, 1);
  EXPECT_NEAR(preCue.imageE.at(50, 60), (300 + 0) / 4, 1);

  // Turned by 90 degrees, the frame turns with the face.
  const vpt_SclPreCue turned = Create(Creator(0), photo, FaceGraph(2, 90, 300, 200));
  EXPECT_EQ(turned.width(), 120);
  EXPECT_EQ(turned.height(), 100);
}

TEST(SclPreCue, FromTwoOnAveragesWholeBlocks) {
  // h = 3.7 gives 3 x 3 blocks. The crop is (215, 193) to (586, 638): 371 x 445 pixels, cut to
  // 369 x 444, giving 123 x 148.
  const eim_ByteImage photo = Photo(800, 700);
  const egp_SpatialGraph face = FaceGraph(3.7f, 0, 400.5f, 300.5f);
  const vpt_SclPreCue preCue = Create(Creator(2), photo, face);
  ASSERT_EQ(preCue.width(), 123);
  ASSERT_EQ(preCue.height(), 148);
  for (int32_t y = 0; y < 148; ++y) {
    for (int32_t x = 0; x < 123; ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < 3; ++j) {
        for (int32_t i = 0; i < 3; ++i) sum += photo.at(215 + 3 * x + i, 193 + 3 * y + j);
      }
      ASSERT_EQ(preCue.imageE.at(x, y), std::nearbyint(sum / 9.0f)) << x << " " << y;
    }
  }
  ExpectShiftedGraph(preCue.graphE, face, 215, 193, 3);
}

TEST(SclPreCue, TakesTheGreyPlaneOfALumaChromaPhoto) {
  const eim_SegmLCByteImage photo(Photo(400, 300));
  const vpt_SclPreCue preCue = Create(Creator(1.5f), photo, FaceGraph(1.2f, 0, 200.5f, 150.5f));
  EXPECT_EQ(preCue.imageE.at(3, 4), Photo(400, 300).at(143, 119));
  EXPECT_FALSE(preCue.hasUVByteImage());
}

TEST(SclPreCue, RefusesWhatItCannotCut) {
  const std::string signature =
      "void vpt_SclPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& "
      "graphA, int32 idA, evc_PreCue& preCueA ) const:\n";
  const eim_ByteImage photo = Photo(100, 100);
  const egp_SpatialGraph face = FaceGraph(1, 0, 50, 50);
  vpt_SclPreCue preCue;
  vpt_JpvPreCue other;
  EXPECT_TOOLKIT_ERROR(Creator(1).createPreCue(photo, face, 1, other),
                       signature + "invalid preCueA (vpt_JpvPreCue); must be vpt_SclPreCue");
  EXPECT_TOOLKIT_ERROR(Creator(1).createPreCue(eim_FloatImage(), face, 1, preCue),
                       signature +
                           "unsupported imageA (eim_FloatImage); must be eim_ByteImage or "
                           "eim_SegmLCByteImage");
  vpt_SclPreCueCreator empty;
  EXPECT_TOOLKIT_ERROR(empty.createPreCue(photo, face, 1, preCue),
                       signature + "ref graph is missing or not an egp_SpatialGraph");
  vpt_SclPreCueCreator noDistance = Creator(1);
  noDistance.refDistanceE = 0;
  EXPECT_TOOLKIT_ERROR(noDistance.createPreCue(photo, face, 1, preCue),
                       signature + "ref graph lacks");
}

TEST(SclPreCue, SealsItsBinaryFormWithSizeAndHash) {
  const vpt_SclPreCue preCue =
      Create(Creator(1.5f), Photo(400, 300), FaceGraph(1.2f, 0, 200.5f, 150.5f));
  vpt_SclPreCue unsealed = preCue;
  unsealed.binarySizeE = 0;
  unsealed.hashE = 0;
  const std::string bytes = BinaryOf(unsealed);
  uint32_t hash = 0;
  for (size_t i = 0; i < bytes.size(); ++i)
    hash += uint32_t{static_cast<uint8_t>(bytes[i])} << (i % 4);
  EXPECT_EQ(preCue.binarySize(), static_cast<int32_t>(bytes.size()));
  EXPECT_EQ(preCue.hashE, hash);
  // Written again, the sealed form has the same length but other bytes.
  EXPECT_EQ(BinaryOf(preCue).size(), bytes.size());
  EXPECT_NE(BinaryOf(preCue), bytes);

  // Read back, the stored size and hash stay as they are.
  vpt_SclPreCue odd = preCue;
  odd.hashE = 77;
  const auto read = Parse<vpt_SclPreCue>(BinaryOf(odd));
  EXPECT_EQ(read.hashE, 77u);
  EXPECT_EQ(TextOf(read), TextOf(odd));
  EXPECT_EQ(TextOf(Parse<vpt_SclPreCue>(TextOf(odd))), TextOf(odd));
}

TEST(SclPreCue, ChecksTheRecordOfVersion101Only) {
  vpt_SclPreCue preCue = Create(Creator(1.5f), Photo(400, 300), FaceGraph(1.2f, 0, 200.5f, 150.5f));
  const std::string binary = BinaryOf(preCue);
  // Header, version 101, the record's length, the record, its sum.
  constexpr size_t kHeader = 6;
  int32_t version = 0, length = 0;
  std::memcpy(&version, binary.data() + kHeader, 4);
  std::memcpy(&length, binary.data() + kHeader + 4, 4);
  ASSERT_EQ(version, 101);
  ASSERT_EQ(static_cast<size_t>(length), binary.size() - kHeader - 12);

  std::string damaged = binary;
  damaged[kHeader + 8 + length / 2] ^= 0x01;
  vpt_SclPreCue read;
  esm_InMemStream in(damaged, esm_IO_BINARY);
  EXPECT_TOOLKIT_ERROR(
      in >> read, "esm_InStream& vpt_SclPreCue::read( esm_InStream& inA ):\nchecksum test failed");
  EXPECT_EQ(read.width(), 0);

  // Version 100 held the fields without length and sum.
  const std::string old = binary.substr(0, kHeader) + test_support::Bytes(int32_t{100}) +
                          binary.substr(kHeader + 8, static_cast<size_t>(length));
  EXPECT_EQ(TextOf(Parse<vpt_SclPreCue>(old)), TextOf(preCue));
}

TEST(SclPreCue, CreatorStreamsItsSixFields) {
  vpt_SclPreCueCreator creator = Creator(1.25f);
  creator.refCenterE = {1, -2, 3};
  const std::string text = TextOf(creator);
  EXPECT_EQ(text.substr(0, 41), "vpt_SclPreCueCreator 1.00\nref graph =    ");
  EXPECT_NE(text.find("\nref distance = 60\nref center =   "), std::string::npos);
  EXPECT_NE(text.find("\nref width =    100\nref height =   120\nscl thr =      1.25\n"),
            std::string::npos);
  EXPECT_EQ(TextOf(Parse<vpt_SclPreCueCreator>(BinaryOf(creator))), text);
  EXPECT_EQ(TextOf(Parse<vpt_SclPreCueCreator>(text)), text);
  const ebs_ObjectRef preCue =
      creator.createPreCue(Photo(400, 300), FaceGraph(1.2f, 0, 200.5f, 150.5f), 9);
  EXPECT_EQ(preCue.object<vpt_SclPreCue>().id(), 9);
  EXPECT_TRUE(preCue.object<evc_PreCue>().hasContent());
}

TEST(SclPreCue, TheConvertersDefaultCreatorCutsAFaceOnTheMasterGraph) {
  const auto creator = Parse<vpt_SclPreCueCreator>(vqc_defaultPreCueCreatorText());
  // A flat face twice the size that the frame gives the master graph: warped to 200 x 240.
  egp_SpatialGraph face = vqc_masterGraph();
  const float scale = 2 * 60 / nodeDistance01(face);
  for (egp_SpatialNode& node : face.nodes()) {
    node.posE = {node.posE.x * scale + 400, node.posE.y * scale + 400, 0};
  }
  const vpt_SclPreCue preCue = Create(creator, Photo(800, 800), face, 11);
  EXPECT_EQ(preCue.width(), 200);
  EXPECT_EQ(preCue.height(), 240);
  EXPECT_EQ(preCue.id(), 11);
  EXPECT_EQ(preCue.graphE.nodeCount(), face.nodeCount());
}

TEST(SclPreCue, DamagedStreamsOfBothVersionsThrowOrRead) {
  // A small face keeps the copies few: version 101 guards its record, version 100 hands damaged
  // bytes straight to the image and graph readers.
  const vpt_SclPreCue preCue =
      Create(Creator(1.5f), Photo(200, 150), FaceGraph(0.3f, 0, 100.5f, 60.5f));
  const std::string binary = BinaryOf(preCue);
  constexpr size_t kHeader = 6;
  int32_t length = 0;
  std::memcpy(&length, binary.data() + kHeader + 4, 4);
  const std::string old = binary.substr(0, kHeader) + test_support::Bytes(int32_t{100}) +
                          binary.substr(kHeader + 8, static_cast<size_t>(length));
  for (const std::string& stream : {binary, old}) {
    test_support::ForEachDamagedCopy(stream, [](const std::string& damaged) {
      vpt_SclPreCue read;
      esm_InMemStream in(damaged, esm_IO_BINARY);
      try {
        in >> read;
      } catch (const ert_Error&) {
      }
    });
  }
}

}  // namespace
}  // namespace pictor
