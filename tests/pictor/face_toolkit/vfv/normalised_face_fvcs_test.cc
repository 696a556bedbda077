#include "pictor/face_toolkit/vfv/normalised_face_fvcs.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/pictor/face_toolkit/vfv/faces.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;

class NormalisedFaceCreators : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    vop_initLib();
    vfv_initLib();
  }
};

float BlockNorm(const ets_FloatVec& vec, int32_t block, int32_t size) {
  return std::sqrt(vec.subVec(size, block * size).sqrNorm());
}

vfv_AdvancedFvc Advanced() {
  vfv_AdvancedFvc fvc;
  fvc.refGraphE = FaceGraph(0, 0, 2, true);
  fvc.eyeDistanceE = 20;
  fvc.borderE = 4;
  fvc.cueModelE = CueList();
  return fvc;
}

TEST_F(NormalisedFaceCreators, AdvancedPairsEachJetWithItsMirrorHalfAndHalfOnAFrontalFace) {
  const vfv_AdvancedFvc fvc = Advanced();
  ets_FloatVec vec;
  EXPECT_EQ(fvc.process(Texture(1), FaceGraph(48, 40), vec), 1.0f);
  ASSERT_EQ(vec.size(), 96);  // 2 x 3 cues x 16 values
  // Frontal cues face the viewer as much as their mirrors: each unit jet is halved.
  for (int32_t block = 0; block < 6; ++block) {
    EXPECT_NEAR(BlockNorm(vec, block, 16), 0.5f, 1e-4) << block;
  }

  // The vector map sees the whole vector.
  vfv_AdvancedFvc mapped = fvc;
  mapped.vectorMapE.create<vop_ScaleVecMap>().factorE = 3;
  ets_FloatVec tripled;
  mapped.process(Texture(1), FaceGraph(48, 40), tripled);
  ASSERT_EQ(tripled.size(), 96);
  for (int32_t i = 0; i < 96; ++i) EXPECT_FLOAT_EQ(tripled[i], 3 * vec[i]);
}

TEST_F(NormalisedFaceCreators, AdvancedWeighsTheSideThatFacesTheViewer) {
  vfv_AdvancedFvc fvc = Advanced();
  auto& list = fvc.cueModelE.object<vfv_CueInfoList>();
  // Surfaces turned to the right: their mirrors turn left, the way they face on a frontal face.
  for (int32_t i = 0; i < list.size(); ++i) {
    list.listE[i].object<vfv_CueInfo>().surfaceE = {0.5f, 0, -0.866f};
  }
  ets_FloatVec vec;
  fvc.process(Texture(1), FaceGraph(48, 40), vec);
  // On a frontal face the pair faces the viewer alike, whatever its turn.
  EXPECT_NEAR(BlockNorm(vec, 0, 16), 0.5f, 1e-3);
  EXPECT_NEAR(BlockNorm(vec, 1, 16), 0.5f, 1e-3);
  fvc.weightExpE = 0;
  fvc.process(Texture(1), FaceGraph(48, 40), vec);
  EXPECT_NEAR(BlockNorm(vec, 2, 16), 0.5f, 1e-4);
}

TEST_F(NormalisedFaceCreators, AShiftedFaceGivesTheSameVectorAndAnotherTextureDoesNot) {
  vfv_PatchFvc patches;
  patches.refGraphE = FaceGraph(0, 0, 2, true);
  patches.eyeDistanceE = 20;
  patches.borderE = 8;
  patches.cueModelE = CueList();
  vfv_CompactFvc compact;
  compact.refGraphE = FaceGraph(0, 0, 2, true);
  compact.eyeDistanceE = 20;
  compact.cueModelE = CueList();
  compact.symmetricE = true;
  compact.weightInfluenceE = 0;
  const vfv_AdvancedFvc advanced = Advanced();
  ExpectShiftedCopyScoresAboveAnotherTexture(advanced);
  ExpectShiftedCopyScoresAboveAnotherTexture(patches);
  ExpectShiftedCopyScoresAboveAnotherTexture(compact);
}

TEST_F(NormalisedFaceCreators, RefusesOtherPicturesAndMissingOrWrongCueModels) {
  vfv_AdvancedFvc fvc = Advanced();
  ets_FloatVec vec{1, 2};
  const std::string signature =
      "ert_Error float vfv_AdvancedFvc::process( const eim_Image& imageA, const egp_SpatialGraph& "
      "graphA, ets_FloatVec& vecA ) const:\n";
  EXPECT_EQ(ErrorOf([&] { fvc.process(eim_FloatImage(), FaceGraph(48, 40), vec); }),
            signature + "imageA must be eim_ByteImage");
  fvc.cueModelE.release();
  EXPECT_EQ(ErrorOf([&] { fvc.process(Texture(1), FaceGraph(48, 40), vec); }),
            signature + "cue model missing");
  fvc.cueModelE.create<vop_ScaleVecMap>();
  EXPECT_EQ(ErrorOf([&] { fvc.process(Texture(1), FaceGraph(48, 40), vec); }),
            signature + "invalid cue model");
  EXPECT_EQ(vec.size(), 2);  // unchanged

  fvc = Advanced();
  fvc.cueModelE.object<vfv_CueInfoList>().listE[1].object<vfv_CueInfo>().sigmaE = 0;
  EXPECT_EQ(ErrorOf([&] { fvc.process(Texture(1), FaceGraph(48, 40), vec); }),
            "ert_Error void vfv_AdvancedFvc::getJet(....):\nsigma == 0");

  // A frame needs a reference graph, and eyes apart to scale it by.
  fvc = Advanced();
  fvc.refGraphE.release();
  EXPECT_EQ(ErrorOf([&] { fvc.process(Texture(1), FaceGraph(48, 40), vec); }),
            signature + "reference graph missing or no egp_SpatialGraph");
  egp_SpatialGraph oneEyed;
  oneEyed.appendNode(0, {3, 4, 0});
  oneEyed.appendNode(1, {3, 4, 0});
  oneEyed.appendNode(2, {0, 9, 1});
  fvc.refGraphE = oneEyed;
  EXPECT_EQ(ErrorOf([&] { fvc.process(Texture(1), FaceGraph(48, 40), vec); }),
            signature + "reference graph's eye nodes coincide");
  EXPECT_EQ(vec.size(), 2);  // unchanged
}

vfv_PatchFvc Patches() {
  vfv_PatchFvc fvc;
  fvc.refGraphE = FaceGraph(0, 0, 2, true);
  fvc.eyeDistanceE = 20;
  fvc.borderE = 8;
  fvc.cueModelE = CueList();
  return fvc;
}

TEST_F(NormalisedFaceCreators, PatchesHaveOneRadiusAndMirrorWithNegativeSpin) {
  vfv_PatchFvc fvc = Patches();
  ets_FloatVec vec;
  EXPECT_EQ(fvc.process(Texture(2), FaceGraph(48, 40), vec), 1.0f);
  ASSERT_EQ(vec.size(), 6 * 144);  // 12 x 12 patches, each cue and its mirror
  for (int32_t block = 0; block < 6; ++block) {
    EXPECT_NEAR(BlockNorm(vec, block, 144), 0.5f, 1e-4) << block;
  }
  EXPECT_EQ(fvc.cueVecSize(0), 32);

  // A negative spin mirrors the patch: rows reversed.
  const eim_ByteImage picture = Texture(2);
  const ets_Float3DAlt alt = ets_Float3DAlt::identity();
  const ets_Float2DMat same = ets_Float2DMat::identity();
  vfv_CueInfo cue = JetCue(40.5f, 37.25f);
  cue.spinE = 1;
  ets_FloatVec plain, mirrored;
  fvc.getData(cue, picture, alt, same, plain);
  cue.spinE = -1;
  fvc.getData(cue, picture, alt, same, mirrored);
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 12; ++x)
      EXPECT_NEAR(mirrored[y * 12 + x], plain[y * 12 + 11 - x], 1e-6);
  }

  auto& list = fvc.cueModelE.object<vfv_CueInfoList>();
  list.listE[2].object<vfv_CueInfo>().radiusE = 6.5f;
  EXPECT_EQ(ErrorOf([&] { fvc.process(picture, FaceGraph(48, 40), vec); }),
            "ert_Error float vfv_PatchFvc::process( const eim_Image& imageA, const "
            "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\nradius mismatch");
  for (int32_t i = 0; i < 3; ++i) list.listE[i].object<vfv_CueInfo>().radiusE = 0.5f;
  EXPECT_EQ(ErrorOf([&] { fvc.process(picture, FaceGraph(48, 40), vec); }),
            "ert_Error void vfv_PatchFvc::getData(....):\nradius < 1");
}

TEST_F(NormalisedFaceCreators, PatchVectorsAreTheCentredGreyValuesAtUnitLength) {
  // A picture that is its own patch: the identity frame, the patch centre at (5.5, 5.5).
  eim_ByteImage picture(12, 12);
  for (int32_t i = 0; i < 144; ++i) picture.data()[i] = static_cast<uint8_t>(i % 13 * 7);
  const vfv_PatchFvc fvc = Patches();
  vfv_CueInfo cue = JetCue(5.5f, 5.5f);
  cue.spinE = 1;
  ets_FloatVec vec;
  fvc.getData(cue, picture, ets_Float3DAlt::identity(), ets_Float2DMat::identity(), vec);
  ASSERT_EQ(vec.size(), 144);
  double mean = 0;
  for (int32_t i = 0; i < 144; ++i) mean += picture.data()[i];
  mean /= 144;
  ets_FloatVec expected(144);
  for (int32_t i = 0; i < 144; ++i) expected[i] = static_cast<float>(picture.data()[i] - mean);
  expected.normalize();
  for (int32_t i = 0; i < 144; ++i) EXPECT_NEAR(vec[i], expected[i], 1e-5) << i;
}

TEST_F(NormalisedFaceCreators, CompactWeighsJetsByTheDepthLimit) {
  vfv_CompactFvc fvc;
  fvc.refGraphE = FaceGraph(0, 0, 2, true);
  fvc.eyeDistanceE = 20;
  fvc.cueModelE = CueList();
  ets_FloatVec vec;
  // The defaults, max depth angle 0 and weight influence 1, weigh every jet with 0.
  EXPECT_EQ(fvc.process(Texture(5), FaceGraph(48, 40), vec), 1.0f);
  ASSERT_EQ(vec.size(), 48);
  for (const float value : vec) EXPECT_EQ(value, 0);

  // Frontal cues with a limit of 60 degrees: weight 1 - cos 60.
  fvc.maxDepthAngleE = 60;
  fvc.symmetricE = true;
  fvc.process(Texture(5), FaceGraph(48, 40), vec);
  ASSERT_EQ(vec.size(), 96);
  for (int32_t block = 0; block < 6; ++block) {
    EXPECT_NEAR(BlockNorm(vec, block, 16), 0.5f, 1e-4) << block;
  }
  EXPECT_EQ(fvc.cueVecSize(1), 32);

  // The product of facing and influence is rounded to single precision before the sum; in double
  // it would end one float step higher here.
  EXPECT_EQ(vfv_depthWeightScale(0x1.5bd00ep-3f, 0.75f), 0x1.826e04p-2f);
  EXPECT_EQ(vfv_depthWeightScale(0.3f, 0), 1.0f);
  EXPECT_EQ(vfv_depthWeightScale(0.3f, 1), 0.3f);
  // So are the jets of frontal cues, whose facing at a limit of 70 degrees is 1 - cos 70; at these
  // influences a product taken in double would round the factor otherwise.
  fvc.symmetricE = false;
  fvc.maxDepthAngleE = 70;
  fvc.weightInfluenceE = 0;
  ets_FloatVec unweighted;
  fvc.process(Texture(5), FaceGraph(48, 40), unweighted);
  const float facing = 1 - static_cast<float>(std::cos(70 * 3.141592653589793 / 180));
  for (const float influence : {0.05f, 0.122f, 0.5f}) {
    fvc.weightInfluenceE = influence;
    fvc.process(Texture(5), FaceGraph(48, 40), vec);
    ASSERT_EQ(vec.size(), unweighted.size());
    const float scale = vfv_depthWeightScale(facing, influence);
    for (int32_t i = 0; i < vec.size(); ++i) {
      EXPECT_EQ(vec[i], unweighted[i] * scale) << influence << " " << i;
    }
  }

  // No cues, no vector.
  fvc.cueModelE = vfv_CueInfoList();
  fvc.process(Texture(5), FaceGraph(48, 40), vec);
  EXPECT_EQ(vec.size(), 0);
}

TEST_F(NormalisedFaceCreators, CompactAveragesBlocksOnlyForLargeFaces) {
  // The face at 2.6 times the reference's scale is averaged in 3 x 3 blocks: its vector is that
  // of the averaged picture at the reference's scale, about.
  vfv_CompactFvc fvc;
  fvc.refGraphE = FaceGraph(0, 0, 2, true);
  fvc.eyeDistanceE = 8;
  fvc.cueModelE = CueList(0.4f);
  fvc.weightInfluenceE = 0;
  ets_FloatVec large, small;
  fvc.process(Texture(6), FaceGraph(48, 40, 8 * 3), large);
  const eim_ByteImage averaged = vfv_boxAverage(Texture(6), ets_IntRect(0, 0, 96, 96), 3);
  fvc.process(averaged, FaceGraph(16, 40.0f / 3, 8), small);
  ASSERT_EQ(large.size(), small.size());
  EXPECT_GT(Cosine(large, small), 0.98f);
}

TEST_F(NormalisedFaceCreators, BoxAverageRoundsBlockMeans) {
  eim_ByteImage picture(7, 5);
  for (int32_t i = 0; i < 35; ++i) picture.data()[i] = static_cast<uint8_t>(i * 5);
  const eim_ByteImage averaged = vfv_boxAverage(picture, ets_IntRect(-1, 0, 8, 5), 2);
  // Cut to (0, 0) to (7, 5): 3 x 2 blocks.
  ASSERT_EQ(averaged.width(), 3);
  ASSERT_EQ(averaged.height(), 2);
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 3; ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < 2; ++j) {
        for (int32_t i = 0; i < 2; ++i) sum += picture.at(2 * x + i, 2 * y + j);
      }
      EXPECT_EQ(averaged.at(x, y), std::lrint(sum / 4.0)) << x << ", " << y;
    }
  }
  // Step 1 copies the section; outside the picture the nearest edge pixel is repeated.
  const eim_ByteImage section = vfv_boxAverage(picture, ets_IntRect(5, 3, 9, 6), 1);
  ASSERT_EQ(section.width(), 4);
  EXPECT_EQ(section.at(0, 0), picture.at(5, 3));
  EXPECT_EQ(section.at(1, 1), picture.at(6, 4));
  EXPECT_EQ(section.at(2, 0), picture.at(6, 3));
  EXPECT_EQ(section.at(3, 2), picture.at(6, 4));
  EXPECT_EQ(section.at(0, 2), picture.at(5, 4));
}

TEST_F(NormalisedFaceCreators, StreamsKeepTheirLabelsAndOldVersions) {
  vfv_CompactFvc compact;
  compact.weightInfluenceE = 0.25f;
  EXPECT_EQ(TextOf(compact),
            "vfv_CompactFvc 1.01\nref graph =         ebs_ObjectRef to NULL \n"
            "eye distance =      0\nscale margin =      0\n"
            "cue model =         ebs_ObjectRef to NULL \nsymmetric =         false\n"
            "hist equalization = false\nmax depth angle =   0\nweight influence =  0.25\n"
            "vector map =        ebs_ObjectRef to NULL \n");
  vfv_CompactFvc old = compact;
  old.eyeDistanceE = 7;
  esm_InMemStream in(
      "vfv_CompactFvc 1.00\nref graph = NULL\neye distance = 3\nscale margin = 0\ncue model = "
      "NULL\nsymmetric = true\nhist equalization = false\nmax depth angle = 10\nvector map = "
      "NULL\n");
  old.read(in);
  EXPECT_EQ(old.eyeDistanceE, 3);
  EXPECT_TRUE(old.symmetricE);
  EXPECT_EQ(old.weightInfluenceE, 0.25f);

  const vfv_AdvancedFvc advanced;
  EXPECT_EQ(advanced.eyeDistanceE, 50);
  EXPECT_TRUE(advanced.histEqualizationE);
  EXPECT_EQ(advanced.maxGaborDepthAngleE, 200);
  EXPECT_EQ(advanced.weightExpE, 1);
  EXPECT_EQ(TextOf(advanced).substr(0, 70),
            "vfv_AdvancedFvc 1.00\nref graph =               ebs_ObjectRef to NULL \n");

  // Assignment copies the fields and refuses other classes.
  vfv_PatchFvc patch = Patches();
  vfv_PatchFvc copy;
  copy = static_cast<const ebs_Object&>(patch);
  EXPECT_EQ(TextOf(copy), TextOf(patch));
  EXPECT_EQ(ErrorOf([&] { copy = static_cast<const ebs_Object&>(advanced); }),
            "ert_Error ebs_Object& vfv_PatchFvc::operator=( const ebs_Object& objectA ) : cannot "
            "convert class 'vfv_AdvancedFvc&' into 'vfv_PatchFvc&'");
  EXPECT_NE(copy.cueModel(), nullptr);
  copy.setCueModel(CueList(2));
  EXPECT_EQ(copy.cueModelE.object<vfv_CueInfoList>().size(), 3);
}

}  // namespace
}  // namespace pictor
