#include "pictor/face_toolkit/vpt/jpv_pre_cue.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpt/scale_pre_cue.h"
#include "tests/pictor/face_toolkit/vpi/pictures.h"
#include "tests/pictor/face_toolkit/vpt/faces.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::BinaryOf;
using test_support::Parse;
using test_support::TextOf;
using vpi_test::RmsDifference;
using vpi_test::Waves;
using vpt_test::FaceGraph;
using vpt_test::ReferenceGraph;

// The defaults: eyes 60 frame pixels apart, the reference centre at (0, 24, -12), a 200 x 240
// frame. The reference's node centre is (0, 31, 4), so the placed reference is the reference
// moved by (0, -7, -16).
vpt_JpvPreCueCreator Creator() {
  vpt_JpvPreCueCreator creator;
  creator.refGraphE = ebs_ObjectRef(ReferenceGraph());
  return creator;
}

vpt_JpvPreCue Create(const vpt_JpvPreCueCreator& creator, const eim_Image& photo,
                     const egp_SpatialGraph& face) {
  vpt_JpvPreCue preCue;
  creator.createPreCue(photo, face, 3, preCue);
  return preCue;
}

// A photo that shows the frame picture where a face of that scale at (dx, dy) puts the frame:
// frame point q lies at photo point (dx, dy) + scale (q - (100, 113)).
eim_ByteImage PhotoShowing(const eim_ByteImage& frame, float scale, float dx, float dy) {
  eim_ByteImage photo(500, 500);
  photo.fill(128);
  for (int32_t y = 0; y < 500; ++y) {
    for (int32_t x = 0; x < 500; ++x) {
      const auto fx = static_cast<int32_t>(std::lround((x - dx) / scale + 100));
      const auto fy = static_cast<int32_t>(std::lround((y - dy) / scale + 113));
      if (fx >= 0 && fy >= 0 && fx < frame.width() && fy < frame.height()) {
        photo.at(x, y) = frame.at(fx, fy);
      }
    }
  }
  return photo;
}

void ExpectFrameGraph(const egp_SpatialGraph& graph) {
  const egp_SpatialGraph reference = ReferenceGraph();
  ASSERT_EQ(graph.nodeCount(), reference.nodeCount());
  for (int32_t i = 0; i < reference.nodeCount(); ++i) {
    EXPECT_NEAR(graph.node(i).posE.x, reference.node(i).posE.x + 100, 0.02) << i;
    EXPECT_NEAR(graph.node(i).posE.y, reference.node(i).posE.y - 7 + 120, 0.02) << i;
    EXPECT_EQ(graph.node(i).idE, reference.node(i).idE);
  }
}

TEST(JpvPreCue, CutsTheFaceIntoTheReferenceFrame) {
  const eim_ByteImage frame = Waves(200, 240, 2);
  const vpt_JpvPreCue preCue =
      Create(Creator(), PhotoShowing(frame, 1.5f, 240, 210), FaceGraph(1.5f, 0, 240, 210));
  ASSERT_EQ(preCue.width(), 200);
  ASSERT_EQ(preCue.height(), 240);
  EXPECT_EQ(preCue.id(), 3);
  EXPECT_FALSE(preCue.hasUVByteImage());
  eim_ByteImage restored;
  preCue.getByteImage(restored);
  EXPECT_LE(RmsDifference(frame, restored), 20.0);
  egp_SpatialGraph graph;
  preCue.getGraph(graph);
  ExpectFrameGraph(graph);
}

TEST(JpvPreCue, TurnsTheFrameWithTheFaceUnlessUpright) {
  const eim_ByteImage photo = Waves(500, 500, 1);
  const egp_SpatialGraph face = FaceGraph(1.5f, 30, 250, 220);
  // sin^2 30 = 1/4: the frame holds the turned 200 x 240 rectangle.
  const vpt_JpvPreCue turned = Create(Creator(), photo, face);
  EXPECT_EQ(turned.width(), 210);
  EXPECT_EQ(turned.height(), 230);

  vpt_JpvPreCueCreator upright = Creator();
  upright.uprightE = true;
  const vpt_JpvPreCue straight = Create(upright, photo, face);
  EXPECT_EQ(straight.width(), 200);
  EXPECT_EQ(straight.height(), 240);
  egp_SpatialGraph graph;
  straight.getGraph(graph);
  ExpectFrameGraph(graph);
}

TEST(JpvPreCue, KeepsChromaAtItsScale) {
  const eim_ByteImage frameU = Waves(200, 240, 3);
  eim_SegmLCByteImage photo(PhotoShowing(Waves(200, 240, 2), 1.5f, 240, 210));
  const eim_ByteImage photoU = PhotoShowing(frameU, 1.5f, 240, 210);
  for (int32_t i = 0; i < photoU.size(); ++i) photo.uvImage().data()[i] = {photoU.data()[i], 128};
  const egp_SpatialGraph face = FaceGraph(1.5f, 0, 240, 210);

  vpt_JpvPreCueCreator creator = Creator();
  creator.uvScaleE = 0.5f;
  const vpt_JpvPreCue preCue = Create(creator, photo, face);
  ASSERT_TRUE(preCue.hasUVByteImage());
  eim_UVByteImage stored;
  vpt_Jpv(preCue.uvParamE).decodeUV(preCue.uvDataE, stored);
  EXPECT_EQ(stored.width(), 100);
  EXPECT_EQ(stored.height(), 120);
  eim_UVByteImage chroma;
  preCue.getUVByteImage(chroma);
  ASSERT_EQ(chroma.width(), 200);
  ASSERT_EQ(chroma.height(), 240);
  eim_ByteImage u(200, 240);
  for (int32_t i = 0; i < u.size(); ++i) u.data()[i] = chroma.data()[i].u;
  EXPECT_LE(RmsDifference(frameU, u), 20.0);
  vpt_JpvPreCue claimsMore = preCue;
  claimsMore.heightE = 50000;
  EXPECT_TOOLKIT_ERROR(claimsMore.getUVByteImage(chroma),
                       "size 200 x 50000 differs from the grey plane's 200 x 240");

  creator.allowColorE = false;
  EXPECT_FALSE(Create(creator, photo, face).hasUVByteImage());
}

TEST(JpvPreCue, UniformFacesHaveNoContrast) {
  eim_ByteImage photo(500, 500);
  photo.fill(77);
  vpt_JpvPreCueCreator creator = Creator();
  EXPECT_EQ(TextOf(Create(creator, photo, FaceGraph(1.5f, 0, 240, 210)).yParamE),
            TextOf(creator.yParamE));
  // Only a reference above 0 adapts the steps: a NaN one would make every step NaN.
  vpt_JpvPreCueCreator unadapted = creator;
  unadapted.yRefContrastE = std::nanf("");
  EXPECT_EQ(TextOf(Create(unadapted, photo, FaceGraph(1.5f, 0, 240, 210)).yParamE),
            TextOf(creator.yParamE));
  creator.yRefContrastE = 12;
  const vpt_JpvPreCue preCue = Create(creator, photo, FaceGraph(1.5f, 0, 240, 210));
  EXPECT_EQ(preCue.yParamE.factorE, 0.0f);
  EXPECT_EQ(preCue.yParamE.baseE, 0.0f);
  EXPECT_EQ(preCue.yParamE.floorE, 10.0f);
}

TEST(JpvPreCue, RefusesWhatItCannotCut) {
  const std::string signature =
      "void vpt_JpvPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& "
      "graphA, int32 idA, evc_PreCue& preCueA ) const:\n";
  const eim_ByteImage photo = Waves(100, 100, 1);
  const egp_SpatialGraph face = FaceGraph(1, 0, 50, 40);
  vpt_JpvPreCue preCue;
  vpt_SclPreCue other;
  EXPECT_TOOLKIT_ERROR(Creator().createPreCue(photo, face, 1, other),
                       signature + "incorrect preCueA (vpt_SclPreCue)");
  EXPECT_TOOLKIT_ERROR(Creator().createPreCue(eim_FloatImage(), face, 1, preCue),
                       signature +
                           "unsupported imageA (eim_FloatImage); must be eim_ByteImage or "
                           "eim_SegmLCByteImage");
  eim_SegmLCByteImage halved(Waves(16, 16, 1));
  halved.log2SizeRatio(1, eim_UV_SAMPLE_FAST);
  EXPECT_TOOLKIT_ERROR(Creator().createPreCue(halved, face, 1, preCue),
                       signature + "Luminance and crominance images differ in size.");
  EXPECT_TOOLKIT_ERROR(vpt_JpvPreCueCreator().createPreCue(photo, face, 1, preCue),
                       signature + "ref graph is missing or not an egp_SpatialGraph");
  vpt_JpvPreCueCreator noEyes = Creator();
  noEyes.refDistanceE.id2E = 9;
  EXPECT_TOOLKIT_ERROR(noEyes.createPreCue(photo, face, 1, preCue),
                       signature + "ref graph lacks the nodes 0 and 9 of the ref distance");
  egp_SpatialGraph edged = face;
  edged.addEdge(0, 1);
  EXPECT_TOOLKIT_ERROR(Creator().createPreCue(photo, edged, 1, preCue), "graph has edges");
}

TEST(JpvPreCue, GuardsItsRecordWithTheByteSum) {
  const vpt_JpvPreCue preCue = Create(Creator(), Waves(500, 500, 1), FaceGraph(1.5f, 0, 240, 210));
  const std::string binary = BinaryOf(preCue);
  EXPECT_EQ(preCue.binarySize(), static_cast<int32_t>(binary.size()));
  EXPECT_EQ(TextOf(Parse<vpt_JpvPreCue>(binary)), TextOf(preCue));
  EXPECT_EQ(TextOf(Parse<vpt_JpvPreCue>(TextOf(preCue))), TextOf(preCue));

  std::string damaged = binary;
  damaged[binary.size() / 2] ^= 0x40;
  vpt_JpvPreCue read;
  esm_InMemStream in(damaged, esm_IO_BINARY);
  EXPECT_TOOLKIT_ERROR(
      in >> read, "esm_InStream& vpt_JpvPreCue::read( esm_InStream& inA ):\nchecksum test failed");
  EXPECT_EQ(read.width(), 0);
}

TEST(JpvPreCue, CreatorReadsTheOldSingleDistance) {
  vpt_JpvPreCueCreator creator = Creator();
  creator.uvScaleE = 0.5f;
  const std::string text = TextOf(creator);
  EXPECT_EQ(text.substr(0, 41), "vpt_JpvPreCueCreator 1.01\nref graph =    ");
  EXPECT_NE(
      text.find("\nupright =      false\nallow color =  true\nref distance = vde_RefDistance"),
      std::string::npos);
  EXPECT_NE(text.find("\nuv scale = 0.5\ny param =  vpt_JpvParam"), std::string::npos);
  EXPECT_NE(text.find("\ny ref contrast = -1\n"), std::string::npos);
  EXPECT_EQ(TextOf(Parse<vpt_JpvPreCueCreator>(BinaryOf(creator))), text);

  // Version 100 had the distance of nodes 0 and 1 as a number.
  const size_t distanceAt = text.find("ref distance = ") + 15;
  const size_t centerAt = text.find("\nref center");
  std::string old = text;
  old.replace(distanceAt, centerAt - distanceAt, "55");
  old.replace(old.find("1.01"), 4, "1.00");
  const auto read = Parse<vpt_JpvPreCueCreator>(old);
  EXPECT_EQ(read.refDistanceE.id1E, 0);
  EXPECT_EQ(read.refDistanceE.id2E, 1);
  EXPECT_EQ(read.refDistanceE.valueE, 55.0f);
  EXPECT_EQ(read.uvScaleE, 0.5f);

  // And so in binary, where the number stands in the object's place.
  esm_OutMemStream fields(esm_IO_BINARY);
  fields << creator.refGraphE << creator.uprightE << creator.allowColorE << 55.0f
         << creator.refCenterE << creator.refWidthE << creator.refHeightE << creator.uvScaleE
         << creator.yParamE << creator.uvParamE << creator.yRefContrastE;
  const auto binary =
      Parse<vpt_JpvPreCueCreator>(test_support::Header(vpt_JpvPreCueCreator::staticClassId().id()) +
                                  test_support::Bytes(int32_t{100}) + fields.bytes());
  EXPECT_EQ(TextOf(binary), TextOf(read));
}

}  // namespace
}  // namespace pictor
