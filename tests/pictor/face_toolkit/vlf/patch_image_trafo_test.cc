// Face patches cut by the landmark graph: the graph lands on the reference layout, the pixels
// follow it, mirrored faces swap their sides, and large faces go through the reduced image.
#include "pictor/face_toolkit/vlf/patch_image_trafo.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

constexpr int32_t kLeftEye = 1, kRightEye = 2, kMouth = 3;

egp_SpatialGraph Layout(float scale, float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(kLeftEye, ets_Float3DVec(x - 10 * scale, y - 5 * scale, 0));
  graph.appendNode(kRightEye, ets_Float3DVec(x + 10 * scale, y - 5 * scale, 0));
  graph.appendNode(kMouth, ets_Float3DVec(x, y + 12 * scale, 0));
  return graph;
}

vlf_PatchImageTrafo Trafo() {
  vlf_PatchImageTrafo trafo;
  trafo.refGraphE = ebs_ObjectRef(Layout(1, 3, 4));
  trafo.refDistanceE.set(kLeftEye, kRightEye, 20);
  trafo.depthFitE = false;
  trafo.widthE = trafo.heightE = 40;
  ebs_IntArr pairs;
  pairs.append(kLeftEye);
  pairs.append(kRightEye);
  trafo.nodeIdMapE = ebs_ObjectRef(pairs);
  return trafo;
}

// A smooth picture whose value tells its place.
eim_ByteImage Gradient(int32_t width, int32_t height) {
  eim_ByteImage image(width, height);
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) image.row(y)[x] = static_cast<uint8_t>((x + 2 * y) / 2);
  }
  return image;
}

// Where the reference layout lies in a patch of that size: about its centre, unposed.
ets_Float3DVec Target(const egp_SpatialGraph& layout, int32_t id, float width, float height) {
  const egp_SpatialGraph centred = Layout(1, 0, -2.0f / 3);  // its centre at the origin
  for (const auto& node : centred.nodes()) {
    if (node.idE == id) return node.posE + ets_Float3DVec(width / 2, height / 2, 0);
  }
  return {};
}

void ExpectOnTarget(const egp_SpatialGraph& graph, float width, float height) {
  for (const auto& node : graph.nodes()) {
    const ets_Float3DVec target = Target(graph, node.idE, width, height);
    EXPECT_NEAR(node.posE.x, target.x, 0.05) << node.idE;
    EXPECT_NEAR(node.posE.y, target.y, 0.05) << node.idE;
  }
}

TEST(PatchImageTrafo, GraphLandsOnTheReferenceAndPixelsFollowIt) {
  const eim_ByteImage image = Gradient(160, 120);
  const egp_SpatialGraph face = Layout(1.5f, 70, 50);
  for (const bool depthFit : {false, true}) {
    vlf_PatchImageTrafo trafo = Trafo();
    trafo.depthFitE = depthFit;
    eim_ByteImage patch;
    egp_SpatialGraph graph;
    trafo.process(image, face, patch, graph);
    ASSERT_EQ(patch.width(), 40);
    ASSERT_EQ(patch.height(), 40);
    ExpectOnTarget(graph, 40, 40);
    // The mouth's pixel shows the picture at the face's mouth.
    const ets_Float3DVec mouth = Target(graph, kMouth, 40, 40);
    const int32_t expected = (70 + 2 * (50 + 18)) / 2;
    EXPECT_NEAR(patch.row(static_cast<int32_t>(mouth.y))[static_cast<int32_t>(mouth.x)], expected,
                2);
  }
}

// With the depth fit the reference is turned by the tilt and pan, not the roll, of the rigid fit
// divided by its scale: the graph lands exactly where the same steps, made by hand, put it.
TEST(PatchImageTrafo, DepthFitTurnsTheReferenceByTheFitsTiltAndPan) {
  const eim_ByteImage image = Gradient(160, 120);
  vlf_PatchImageTrafo trafo = Trafo();
  trafo.depthFitE = true;
  int32_t cases = 0;
  for (const float scale : {0.7f, 1.3f, 1.9f}) {
    for (const auto& [tilt, pan] : {std::pair{8.0f, -25.0f}, {-12.0f, 5.0f}, {3.0f, 35.0f}}) {
      SCOPED_TRACE(testing::Message() << "scale " << scale << " tilt " << tilt << " pan " << pan);
      egp_SpatialGraph face = Layout(scale, 70, 50);
      face.appendNode(4, ets_Float3DVec(70, 50 + 4 * scale, 6 * scale));  // the nose, nearer
      face.rotate(vde_poseMat(ets_Float3DVec(tilt, pan, 3), vde_CONVENTION_1), face.center());
      eim_ByteImage patch;
      egp_SpatialGraph graph;
      trafo.process(image, face, patch, graph);

      egp_SpatialGraph reference = trafo.refGraphE.object<egp_SpatialGraph>();
      reference.translate3D(-reference.center());
      reference.scale(20 / trafo.refDistanceE.distance(reference), ets_Float3DVec(), reference);
      const ets_Float3DAlt fit = egp_rigidAlt3D(reference, face);
      const float s = static_cast<float>(fit.mat.row(0).norm());
      ets_Float3DMat rotation = fit.mat;
      for (auto& row : rotation.m) {
        for (float& value : row) value /= s;
      }
      ets_Float3DVec pose = vde_poseVec(rotation, vde_CONVENTION_1);
      pose.z = 0;
      reference.rotate(vde_poseMat(pose, vde_CONVENTION_1), ets_Float3DVec());
      reference.translate3D(ets_Float3DVec(20, 20, 0));
      const ets_Float2DAlt toPatch = egp_alt2D(face, reference, ets_RIGID_MIRROR);
      for (int32_t i = 0; i < face.nodeCount(); ++i) {
        const ets_Float3DVec& p = face.node(i).posE;
        const ets_Float2DVec expected = toPatch * ets_Float2DVec(p.x, p.y);
        EXPECT_EQ(graph.node(i).posE.x, expected.x) << i;
        EXPECT_EQ(graph.node(i).posE.y, expected.y) << i;
      }
      ++cases;
    }
  }
  EXPECT_EQ(cases, 9);
}

TEST(PatchImageTrafo, ChromaImagesWarpAffinelyOnly) {
  // u tells the column and v the row of the picture.
  eim_UVByteImage image(160, 120);
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      image.row(y)[x].u = static_cast<uint8_t>(x);
      image.row(y)[x].v = static_cast<uint8_t>(y);
    }
  }
  const egp_SpatialGraph face = Layout(1.5f, 70, 50);
  vlf_PatchImageTrafo trafo = Trafo();
  eim_UVByteImage patch;
  egp_SpatialGraph graph;
  trafo.process(image, face, patch, graph);
  ASSERT_EQ(patch.width(), 40);
  ExpectOnTarget(graph, 40, 40);
  const ets_Float3DVec mouth = Target(graph, kMouth, 40, 40);
  const ebs_UVByte& pixel = patch.row(static_cast<int32_t>(mouth.y))[static_cast<int32_t>(mouth.x)];
  EXPECT_NEAR(pixel.u, 70, 2);
  EXPECT_NEAR(pixel.v, 50 + 18, 2);

  trafo.fullWarpE = true;
  EXPECT_TOOLKIT_ERROR(trafo.process(image, face, patch, graph),
                       "fullWarpE = true on combination in-image (eim_UVByteImage)");
  eim_ByteImage grey;
  EXPECT_TOOLKIT_ERROR(trafo.process(image, face, grey, graph),
                       "combination in-image (eim_UVByteImage) and out-image (eim_ByteImage) is "
                       "not yet supported");
}

TEST(PatchImageTrafo, SizeMinusOneTakesTheOutputImagesSize) {
  vlf_PatchImageTrafo trafo = Trafo();
  trafo.widthE = trafo.heightE = -1;
  eim_ByteImage patch(64, 64);
  egp_SpatialGraph graph;
  trafo.process(Gradient(160, 120), Layout(1.5f, 70, 50), patch, graph);
  EXPECT_EQ(patch.width(), 64);
  EXPECT_EQ(patch.height(), 64);
  ExpectOnTarget(graph, 64, 64);
}

TEST(PatchImageTrafo, FaceLookingTheWrongWayIsMirrored) {
  vlf_PatchImageTrafo trafo = Trafo();
  trafo.enforcePositivePanE = true;
  egp_SpatialGraph face = Layout(1.5f, 70, 50);
  face.principalMatE = vde_poseMat(ets_Float3DVec(0, -20, 0), vde_CONVENTION_1);
  eim_ByteImage patch;
  egp_SpatialGraph graph;
  trafo.process(Gradient(160, 120), face, patch, graph);
  EXPECT_EQ(graph.node(0).idE, kRightEye);
  EXPECT_EQ(graph.node(1).idE, kLeftEye);
  EXPECT_GT(vde_poseVec(graph.principalMatE, vde_CONVENTION_1).y, 0);

  // The last id of a map of odd length has no partner and keeps its id.
  ebs_IntArr odd;
  odd.append(kMouth);
  odd.append(kLeftEye);
  odd.append(kRightEye);
  trafo.nodeIdMapE = ebs_ObjectRef(odd);
  egp_SpatialGraph flipped = face;
  trafo.flipGraph(flipped);
  EXPECT_EQ(flipped.node(0).idE, kMouth);     // paired with the mouth at places 0 and 1
  EXPECT_EQ(flipped.node(1).idE, kRightEye);  // at place 2, without partner
  EXPECT_EQ(flipped.node(2).idE, kLeftEye);

  trafo.nodeIdMapE.release();
  EXPECT_TOOLKIT_ERROR(trafo.process(Gradient(160, 120), face, patch, graph), "nodeIdMapE not set");
}

TEST(PatchImageTrafo, FullWarpReducesLargeFacesFirst) {
  // With the depth fit the scale is the face's over the reference's: faces more than twice the
  // reference are first reduced to twice the patch. Without it the scale is measured the other way
  // round, so that faces under half the reference take that road.
  struct Case {
    bool depthFit;
    float scale;
    bool reduced;
  };
  const Case cases[] = {{true, 2.0f, false},
                        {true, 2.2f, true},
                        {true, 1.2f, false},
                        {false, 2.2f, false},
                        {false, 0.45f, true}};
  const eim_ByteImage image = Gradient(300, 240);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "depth fit " << c.depthFit << " scale " << c.scale);
    vlf_PatchImageTrafo trafo = Trafo();
    trafo.fullWarpE = true;
    trafo.depthFitE = c.depthFit;
    eim_ByteImage patch;
    egp_SpatialGraph graph;
    trafo.process(image, Layout(c.scale, 150, 110), patch, graph);
    EXPECT_EQ(trafo.reducedFace().width(), c.reduced ? 80 : 0);
    ASSERT_EQ(patch.width(), 40);
    ExpectOnTarget(graph, 40, 40);
    const ets_Float3DVec mouth = Target(graph, kMouth, 40, 40);
    const int32_t expected = static_cast<int32_t>((150 + 2 * (110 + 12 * c.scale)) / 2);
    EXPECT_NEAR(patch.row(static_cast<int32_t>(mouth.y))[static_cast<int32_t>(mouth.x)], expected,
                2);
  }
}

TEST(PatchImageTrafo, StreamsKeepEveryField) {
  vlf_PatchImageTrafo trafo = Trafo();
  trafo.poseVecE = ets_Float3DVec(0, 10, 0);
  trafo.histEqualizationE = true;
  trafo.offsetE = ets_Float2DVec(1, 2);
  for (const auto type : {esm_IO_ASCII, esm_IO_BINARY}) {
    const vlf_PatchImageTrafo back = Parse<vlf_PatchImageTrafo>(test_support::Written(trafo, type));
    EXPECT_EQ(TextOf(back), TextOf(trafo));
  }
}

TEST(PatchImageTrafo, OlderBinaryDataLacksTheLaterFields) {
  // Version 1.04 data whose pose vector and pan flag are easy to find, cut down to 1.02, which
  // has neither them nor the node id map.
  vlf_PatchImageTrafo trafo = Trafo();
  trafo.refGraphE.release();
  trafo.nodeIdMapE.release();
  trafo.poseVecE = ets_Float3DVec(1.5f, 2.5f, 3.5f);
  trafo.enforcePositivePanE = true;
  trafo.widthE = 33;
  const std::string current = test_support::BinaryOf(trafo);
  const std::string pose = test_support::Bytes(1.5f, 2.5f, 3.5f);
  const size_t at = current.find(pose);
  ASSERT_NE(at, std::string::npos);
  const size_t header = test_support::Header(0).size() + 4;  // and the version
  ASSERT_EQ(current.substr(header - 4, 4), test_support::Bytes(int32_t{104}));
  const std::string nullRef = current.substr(header, at - header);
  ASSERT_EQ(current.substr(at + 12, nullRef.size()), nullRef);
  const std::string older = current.substr(0, header - 4) + test_support::Bytes(int32_t{102}) +
                            nullRef + current.substr(at + 12 + nullRef.size() + 1);
  const auto back = Parse<vlf_PatchImageTrafo>(older);
  EXPECT_EQ(back.poseVecE.norm(), 0);
  EXPECT_FALSE(back.enforcePositivePanE);
  EXPECT_FALSE(back.nodeIdMapE);
  EXPECT_FALSE(back.depthFitE);  // read: the default is true
  EXPECT_EQ(back.widthE, 33);
  EXPECT_EQ(back.heightE, 40);
}

}  // namespace
}  // namespace pictor
