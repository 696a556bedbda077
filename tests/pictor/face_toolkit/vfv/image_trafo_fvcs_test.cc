#include "pictor/face_toolkit/vfv/image_trafo_fvcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "pictor/face_toolkit/vop/scalar_maps.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/pictor/face_toolkit/vfv/faces.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;

class ImageTrafoCreators : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vop_initLib();
    vfv_initLib();
  }
};

ets_FloatVec Concat(const ets_FloatVec& a, const ets_FloatVec& b) {
  ets_FloatVec joined = a;
  for (const float value : b) joined.append(value);
  return joined;
}

void ExpectNear(const ets_FloatVec& actual, const ets_FloatVec& expected, float tolerance) {
  ASSERT_EQ(actual.size(), expected.size());
  for (int32_t i = 0; i < actual.size(); ++i) EXPECT_NEAR(actual[i], expected[i], tolerance) << i;
}

eim_ByteImage Wide() {
  eim_ByteImage picture(200, kPictureSide);
  const eim_ByteImage left = Texture(7), right = Texture(8);
  for (int32_t y = 0; y < kPictureSide; ++y) {
    for (int32_t x = 0; x < 200; ++x) {
      picture.at(x, y) = x < 100 ? left.at(std::min(x, kPictureSide - 1), y)
                                 : right.at(std::min(x - 100, kPictureSide - 1), y);
    }
  }
  return picture;
}

TEST_F(ImageTrafoCreators, FixedSymmetricCreatorSamplesEachCueAndItsMirrorAboutThePictureMiddle) {
  vfv_ImageTrafoFixedGaborFvc fvc;
  vfv_CueInfoList list;
  list.listE.append(JetCue(60, 40));
  fvc.cueModelE = list;
  fvc.symmetrizeModelE = true;
  const eim_ByteImage picture = Wide();
  ets_FloatVec vec;
  EXPECT_EQ(fvc.process(picture, egp_SpatialGraph(), vec), 1.0f);

  vfv_CueInfo mirror = JetCue(140, 40);
  mirror.spinE = -8;
  ets_FloatVec jet, mirrored;
  const vfv_Gabor gabor;
  fvc.getJet(JetCue(60, 40), picture, gabor, jet);
  fvc.getJet(mirror, picture, gabor, mirrored);
  EXPECT_NEAR(jet.sqrNorm(), 1, 1e-5);
  ExpectNear(vec, Concat(jet, mirrored), 1e-6);

  // The local vector map sees the pair as one vector; the conf map sees the whole vector before
  // the global vector map.
  fvc.localVectorMapE.create<vop_L2NormVecMap>();
  auto& conf = fvc.confMapE.create<vop_LinSclMap>();
  conf.vecE = ets_FloatVec(32);
  conf.vecE.fill(1);
  fvc.globalVectorMapE.create<vop_ScaleVecMap>().factorE = 2;
  ets_FloatVec mapped;
  const float confidence = fvc.process(picture, egp_SpatialGraph(), mapped);
  const ets_FloatVec pair = Concat(jet, mirrored).normalized();
  float sum = 0;
  for (const float value : pair) sum += value;
  EXPECT_NEAR(confidence, sum, 1e-4);
  ExpectNear(mapped, pair * 2, 1e-5);

  // A conf map that is no scalar map is refused.
  fvc.confMapE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { fvc.process(picture, egp_SpatialGraph(), mapped); }),
            "ert_Error float vfv_ImageTrafoFixedGaborFvc::process( const eim_Image& imageA, const "
            "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\ninvalid conf map "
            "vop_ScaleVecMap");
}

// The reference frame is the face's own graph: the warp leaves positions where they are.
vfv_ImageTrafoMappedGaborFvc Mapped(const egp_SpatialGraph& reference) {
  vfv_ImageTrafoMappedGaborFvc fvc;
  fvc.refGraphE = reference;
  fvc.refDistanceE.set(0, 1, 20);
  fvc.cueModelE = CueList();
  return fvc;
}

TEST_F(ImageTrafoCreators, MappedCreatorCarriesCuesFromTheReferenceOntoTheLandmarks) {
  const eim_ByteImage picture = Texture(9);
  const egp_SpatialGraph face = FaceGraph(48, 40);
  ets_FloatVec mapped, fixed;
  Mapped(face).process(picture, face, mapped);
  vfv_ImageTrafoFixedGaborFvc plain;
  plain.cueModelE = CueList();
  plain.process(picture, face, fixed);
  ExpectNear(mapped, fixed, 1e-4);

  // The default distance, of nodes 0 and 0, cannot be measured: the reference keeps its scale
  // rather than being turned about its centre.
  vfv_ImageTrafoMappedGaborFvc unscaled = Mapped(face);
  unscaled.refDistanceE = vfv_ImageTrafoMappedGaborFvc().refDistanceE;
  ASSERT_EQ(unscaled.refDistanceE.id2E, 0);
  unscaled.process(picture, face, mapped);
  ExpectNear(mapped, fixed, 1e-4);

  // With the left eye as origin, cue positions count from it; a frame of half the scale is
  // stretched to the landmarks.
  vfv_ImageTrafoMappedGaborFvc fromEye = Mapped(FaceGraph(0, 0, 10));
  fromEye.originIdE = 0;
  vfv_CueInfoList shifted;
  for (const auto& [x, y] : {std::pair{-6.0f, -4.0f}, {5.0f, 2.0f}, {0.0f, 8.0f}}) {
    shifted.listE.append(JetCue(x + 10, y));
  }
  fromEye.cueModelE = shifted;
  ets_FloatVec moved;
  plain.cueModelE = vfv_CueInfoList();
  for (const auto& [x, y] : {std::pair{-6.0f, -4.0f}, {5.0f, 2.0f}, {0.0f, 8.0f}}) {
    plain.cueModelE.object<vfv_CueInfoList>().listE.append(JetCue(x + 48, y + 40));
  }
  fromEye.process(picture, face, moved);
  plain.process(picture, face, fixed);
  ExpectNear(moved, fixed, 1e-4);

  fromEye.originIdE = 9;
  EXPECT_EQ(ErrorOf([&] { fromEye.process(picture, face, moved); }),
            "ert_Error float vfv_ImageTrafoMappedGaborFvc::process( const eim_Image& imageA, "
            "const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\noriginIdE (9) on in "
            "ref graph");
}

TEST_F(ImageTrafoCreators, AShiftedFaceGivesTheSameVectorAndAnotherTextureDoesNot) {
  vfv_ImageTrafoMappedPatchFvc patches;
  patches.refGraphE = FaceGraph(0, 0);
  patches.refDistanceE.set(0, 1, 20);
  patches.cueModelE = CueList();
  patches.symmetrizeModelE = true;
  const vfv_ImageTrafoMappedGaborFvc jets = Mapped(FaceGraph(0, 0));
  ExpectShiftedCopyScoresAboveAnotherTexture(jets);
  ExpectShiftedCopyScoresAboveAnotherTexture(patches);
}

TEST_F(ImageTrafoCreators, PatchesTurnWithTheCueAndMirrorWithNegativeSpin) {
  const eim_ByteImage picture = Texture(10);
  vfv_ImageTrafoFixedPatchFvc fvc;
  vfv_CueInfo cue = JetCue(40.5f, 37.5f);
  cue.spinE = 1;
  ets_FloatVec plain, mirrored, turned;
  fvc.getData(cue, picture, plain);
  ASSERT_EQ(plain.size(), 144);
  cue.spinE = -1;
  fvc.getData(cue, picture, mirrored);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_NEAR(mirrored[y * 12 + x], plain[y * 12 + 11 - x], 1e-6);
  }
  // Turned by 90 degrees, the patch's rows are the plain patch's columns.
  cue.spinE = 1;
  cue.angE = 90;
  fvc.getData(cue, picture, turned);
  int32_t matches = 0;
  for (const bool clockwise : {false, true}) {
    ets_FloatVec rotated(144);
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < 12; ++x) {
        rotated[y * 12 + x] = clockwise ? plain[(11 - x) * 12 + y] : plain[x * 12 + 11 - y];
      }
    }
    if (Cosine(turned, rotated) > 0.999f) ++matches;
  }
  EXPECT_EQ(matches, 1);

  cue.radiusE = 0.5f;
  EXPECT_EQ(ErrorOf([&] { fvc.getData(cue, picture, plain); }),
            "ert_Error void vfv_ImageTrafoFixedPatchFvc::getData( const vfv_CueInfo& infoA, const "
            "eim_ByteImage& imageA, ets_FloatVec& vecA ) const:\nradius < 1");
  cue.radiusE = 6;
  cue.ivmapE.create<vop_ScaleVecMap>();
  fvc.localImgVecMapE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { fvc.getData(cue, picture, plain); }),
            "ert_Error void vfv_ImageTrafoFixedPatchFvc::getData( const vfv_CueInfo& infoA, const "
            "eim_ByteImage& imageA, ets_FloatVec& vecA ) const:\nlocalImgVecMapE and ivmap in cue "
            "info cannot both be specified at the same time");
  vfv_ImageTrafoMappedPatchFvc mapped;
  cue.ivmapE.release();
  cue.mapE.create<vop_LinSclMap>();
  EXPECT_EQ(ErrorOf([&] { mapped.getData(cue, picture, plain); }),
            "ert_Error void vfv_ImageTrafoMappedPatchFvc::getData( const vfv_CueInfo& infoA, "
            "const eim_ByteImage& imageA, ets_FloatVec& vecA ) const:\ninvalid vector map "
            "vop_LinSclMap");
  // An image map of another class is refused as well.
  cue.mapE.release();
  mapped.localImgVecMapE.create<vop_LinSclMap>();
  EXPECT_EQ(ErrorOf([&] { mapped.getData(cue, picture, plain); }),
            "ert_Error void vfv_ImageTrafoMappedPatchFvc::getData( const vfv_CueInfo& infoA, "
            "const eim_ByteImage& imageA, ets_FloatVec& vecA ) const:\ninvalid image map "
            "vop_LinSclMap");
}

TEST_F(ImageTrafoCreators, ChainedCreatorRunsOnTheTransformedPicture) {
  vfv_ImageTrafoCueModelFvc chain;
  auto& inner = chain.fvcE.create<vfv_ImageTrafoFixedGaborFvc>();
  inner.cueModelE = CueList();
  chain.imageTrafoE = vde_DownscaleImageTrafo(ets_IntRect(), 2);
  const eim_ByteImage picture = Texture(11);
  ets_FloatVec chained, direct;
  EXPECT_EQ(chain.process(picture, FaceGraph(48, 40), chained), 1.0f);
  eim_ByteImage half;
  egp_SpatialGraph halfGraph;
  vde_DownscaleImageTrafo(ets_IntRect(), 2).process(picture, FaceGraph(48, 40), half, halfGraph);
  inner.process(half, halfGraph, direct);
  EXPECT_EQ(chained, direct);
  EXPECT_EQ(chain.cueModel(), inner.cueModel());
  chain.setCueModel(CueList(2));
  EXPECT_EQ(inner.cueModelE.object<vfv_CueInfoList>().cueInfo(0).posE.x, -12);

  const std::string signature =
      "ert_Error float vfv_ImageTrafoCueModelFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const\n";
  chain.imageTrafoE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { chain.process(picture, FaceGraph(48, 40), chained); }),
            signature + "invalid imageTrafoE (vop_ScaleVecMap)");
  chain.fvcE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { chain.process(picture, FaceGraph(48, 40), chained); }),
            signature + "invalid or missing fvcE");
  EXPECT_EQ(ErrorOf([&] { chain.cueModel(); }),
            "ert_Error const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() "
            "const:\nmissing or incorrect fvcE");

  vfv_ImageTrafoFixedGaborFvc fixed;
  fixed.imageTrafoE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { fixed.process(picture, FaceGraph(48, 40), chained); }),
            "ert_Error float vfv_ImageTrafoFixedGaborFvc::process( const eim_Image& imageA, const "
            "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\nInvalid image trafo "
            "(vop_ScaleVecMap). vde_ImageTrafo expected");
}

TEST_F(ImageTrafoCreators, BracedTextsTakeKeysInAnyOrderAndPatchTextsBracesOrNot) {
  vfv_ImageTrafoMappedGaborFvc fvc;
  fvc.originIdE = 2;
  fvc.symmetrizeModelE = true;
  fvc.refDistanceE.set(3, 4, 5);
  const std::string text = TextOf(fvc);
  EXPECT_EQ(text.substr(0, 36), "vfv_ImageTrafoMappedGaborFvc 1.00\n{\n");
  // Keys in reverse order, one of them twice: the last wins.
  const std::string reversed =
      "vfv_ImageTrafoMappedGaborFvc 1.00\n{\nglobal vector map = NULL\nsymmetrize model = "
      "false\norigin id = 7\nsymmetrize model = true\norigin id = 2\nref distance = " +
      TextOf(fvc.refDistanceE) + "\n}\n";
  EXPECT_EQ(TextOf(Parse<vfv_ImageTrafoMappedGaborFvc>(reversed)), text);
  EXPECT_EQ(TextOf(Parse<vfv_ImageTrafoMappedGaborFvc>(text)), text);

  const std::string unknown = "vfv_ImageTrafoMappedGaborFvc 1.00\n{\ncolour = 3\n}\n";
  EXPECT_NE(ErrorOf([&] { Parse<vfv_ImageTrafoMappedGaborFvc>(unknown); }).find("'}' expected"),
            std::string::npos);

  vfv_ImageTrafoFixedPatchFvc patch;
  patch.symmetrizeModelE = true;
  const std::string plain = TextOf(patch);
  EXPECT_EQ(plain,
            "vfv_ImageTrafoFixedPatchFvc 1.01\nimage trafo =       ebs_ObjectRef to NULL \n"
            "cue model =         ebs_ObjectRef to NULL \nsymmetrize model =  true\n"
            "local img vec map = ebs_ObjectRef to NULL \nlocal vector map =  ebs_ObjectRef to "
            "NULL \nconf map =          ebs_ObjectRef to NULL \nglobal vector map = ebs_ObjectRef "
            "to NULL \n");
  EXPECT_TRUE(Parse<vfv_ImageTrafoFixedPatchFvc>(plain).symmetrizeModelE);

  // Binary data of version 1.00 has no symmetrize model: the flag's byte is the one in which the
  // two forms differ.
  vfv_ImageTrafoFixedPatchFvc unset;
  const std::string on = test_support::BinaryOf(patch), off = test_support::BinaryOf(unset);
  ASSERT_EQ(on.size(), off.size());
  const size_t flag = std::mismatch(on.begin(), on.end(), off.begin()).first - on.begin();
  std::string v100 = on;
  v100.erase(flag, 1);
  const size_t version = v100.find(test_support::Bytes(int32_t{101}));
  v100.replace(version, 4, test_support::Bytes(int32_t{100}));
  vfv_ImageTrafoFixedPatchFvc old;
  old.symmetrizeModelE = true;
  esm_InMemStream in(v100);
  old.read(in);
  EXPECT_TRUE(old.symmetrizeModelE);
  EXPECT_EQ(test_support::BinaryOf(Parse<vfv_ImageTrafoFixedPatchFvc>(on)), on);
  const auto braced = Parse<vfv_ImageTrafoFixedPatchFvc>(
      "vfv_ImageTrafoFixedPatchFvc 1.01 {\nsymmetrize model = true\nconf map = NULL\n}\n");
  EXPECT_TRUE(braced.symmetrizeModelE);
  EXPECT_NE(ErrorOf([] {
              Parse<vfv_ImageTrafoFixedPatchFvc>(
                  "vfv_ImageTrafoFixedPatchFvc 1.01 {\nsymmetrize model = true\n");
            }),
            "no error");
}

}  // namespace
}  // namespace pictor
