#include "pictor/face_toolkit/vfr/gabor_creators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"
#include "tests/support/face_toolkit/streams.h"
#include "tests/support/face_toolkit/textures.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;

constexpr int32_t kSide = 96;

eim_ByteImage Texture(uint32_t seed) { return test_support::BlobTexture(seed, kSide); }

// Eyes (ids 0 and 1) 24 apart about (x, y), nose, mouth corners and chin below.
egp_SpatialGraph Face(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x - 12, y, 0});
  graph.appendNode(1, {x + 12, y, 0});
  graph.appendNode(2, {x, y + 12, 0});
  graph.appendNode(3, {x - 10, y + 22, 0});
  graph.appendNode(4, {x + 10, y + 22, 0});
  graph.appendNode(5, {x, y + 30, 0});
  return graph;
}

egc_GaborParam Bank(int32_t levels = 2, int32_t directions = 4) {
  egc_GaborParam bank;
  bank.createKArr(levels, directions, 1.2, 0.5, 3.1416, 2.0);
  return bank;
}

vfr_GaborFeatureVectorCreator Jets() {
  vfr_GaborFeatureVectorCreator fvc;
  fvc.gaborParamE = Bank();
  fvc.refGraphE = Face(0, 0);
  fvc.eyeDistanceE = 24;
  fvc.workWidthE = 64;
  fvc.normalizeVectorE = false;
  return fvc;
}

float Cosine(const ets_FloatVec& a, const ets_FloatVec& b) {
  return a * b / std::sqrt(a.sqrNorm() * b.sqrNorm());
}

// A third of the phases would come out a float step off with the factor rounded to float first.
TEST(GaborFeatureVectorCreator, EachPhaseUnitBecomesTheFloatNearestItsAngle) {
  const long double pi = 3.141592653589793238462643383279502884L;
  int32_t off = 0;
  for (int32_t units = -32768; units <= 32767; ++units) {
    if (vfr_phaseRadians(units) != static_cast<float>(units * pi / 32768)) ++off;
  }
  EXPECT_EQ(off, 0);
  EXPECT_EQ(vfr_phaseRadians(-32768), -static_cast<float>(pi));
}

TEST(GaborFeatureVectorCreator, WritesMagnitudesAndPhasesOfTheJetsAtTheBentReference) {
  vfr_GaborFeatureVectorCreator fvc = Jets();
  const eim_ByteImage picture = Texture(1);
  const egp_SpatialGraph face = Face(48, 30);
  ets_FloatVec magnitudes, phases, concat, interleaved;
  EXPECT_EQ(fvc.process(picture, face, magnitudes), 1.0f);
  ASSERT_EQ(magnitudes.size(), 6 * 8);
  EXPECT_EQ(fvc.kernelCount(), 8);

  // The jets themselves, at the nodes of the reference placed in the work picture (the fit is
  // the identity there).
  const egp_SpatialGraph reference = vfr_workReference(fvc.refGraphE, 24, 64, "");
  const vfr_AlignedFace aligned = vfr_alignFace(picture, face, reference, 64, 64);
  egc_APhHomCueArr jets;
  vfr_extractJets(aligned.picture, fvc.gaborParamE, aligned.graph, ebs_BitField::all(), jets);
  for (int32_t i = 0; i < 48; ++i) EXPECT_EQ(magnitudes[i], jets.data()[i].abs) << i;

  fvc.cmplVecDataTypeE = vfr_PHS_ONLY;
  fvc.process(picture, face, phases);
  fvc.cmplVecDataTypeE = vfr_ABS_PHS_CONCAT;
  fvc.process(picture, face, concat);
  fvc.cmplVecDataTypeE = vfr_ABS_PHS_INTERL;
  fvc.process(picture, face, interleaved);
  ASSERT_EQ(concat.size(), 96);
  ASSERT_EQ(interleaved.size(), 96);
  for (int32_t i = 0; i < 48; ++i) {
    EXPECT_EQ(phases[i], vfr_phaseRadians(jets.data()[i].phase.angle));
    EXPECT_EQ(concat[i], magnitudes[i]);
    EXPECT_EQ(concat[48 + i], phases[i]);
    EXPECT_EQ(interleaved[2 * i], magnitudes[i]);
    EXPECT_EQ(interleaved[2 * i + 1], phases[i]);
  }

  // A flag that no node carries: no jets.
  fvc.filterBitE = 5;
  fvc.process(picture, face, magnitudes);
  EXPECT_EQ(magnitudes.size(), 0);
}

TEST(GaborFeatureVectorCreator, MirroringSwapsOpposedDirectionsAndNegatesTheFirstPhase) {
  const auto jet = [](int32_t directions) {
    std::vector<ebs_AbsPhase> values;
    for (int32_t i = 0; i < 2 * directions; ++i) {
      values.emplace_back(float(i), ebs_Phase(i == directions ? -32768 : 100 * i + 7));
    }
    return values;
  };
  std::vector<ebs_AbsPhase> four = jet(4);
  vfr_mirrorJet(four.data(), 2, 4);
  const float expected4[] = {0, 3, 2, 1, 4, 7, 6, 5};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(four[i].abs, expected4[i]) << i;
  EXPECT_EQ(four[0].phase.angle, -7);
  EXPECT_EQ(four[1].phase.angle, 307);
  EXPECT_EQ(four[4].phase.angle, -32768);  // stays

  std::vector<ebs_AbsPhase> eight = jet(8);
  vfr_mirrorJet(eight.data(), 1, 8);
  const float expected8[] = {0, 7, 6, 5, 4, 3, 2, 1};
  for (int32_t i = 0; i < 8; ++i) EXPECT_EQ(eight[i].abs, expected8[i]) << i;
}

// The face is symmetric about x = 47.5, where the picture is mirrored left to right (the warps
// put pixel centres at whole numbers), so each node of the mirrored picture sees the mirror image
// of its partner across the face. With every node marked (bit 31 is the node flag), the creator
// gives each node what its partner gave on the picture, up to sampling between pixels; unmarked,
// it does not.
template <class Creator>
void ExpectMarkedNodesMatchTheirPartners(Creator fvc, float match, float mismatch) {
  const eim_ByteImage picture = Texture(2);
  eim_ByteImage mirrored = picture;
  mirrored.mirrorX();
  ets_FloatVec plain, back;
  fvc.mirrorBitE = -1;
  fvc.process(picture, Face(47.5f, 30), plain);
  const int32_t block = plain.size() / 6;
  ASSERT_GT(block, 0);
  ets_FloatVec partners(plain.size());
  const int32_t partner[] = {1, 0, 2, 4, 3, 5};
  for (int32_t i = 0; i < plain.size(); ++i) {
    partners[i] = plain[partner[i / block] * block + i % block];
  }
  fvc.mirrorBitE = 31;
  fvc.process(mirrored, Face(47.5f, 30), back);
  EXPECT_GT(Cosine(partners, back), match);
  fvc.mirrorBitE = -1;
  fvc.process(mirrored, Face(47.5f, 30), back);
  EXPECT_LT(Cosine(partners, back), mismatch);
}

TEST(GaborFeatureVectorCreator, MirroredFaceGivesTheMirroredJets) {
  ExpectMarkedNodesMatchTheirPartners(Jets(), 0.99f, 0.95f);

  const eim_ByteImage picture = Texture(2);
  vfr_GaborFeatureVectorCreator fvc = Jets();
  ets_FloatVec back;
  fvc.mirrorBitE = 31;
  fvc.gaborParamE.setKernel(0, {1, 0}, 3, 2);
  EXPECT_EQ(ErrorOf([&] { fvc.process(picture, Face(47.5f, 30), back); }),
            "ert_Error void vfr_GaborFeatureVectorCreator::process( const eim_Image& imageA, "
            "const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\nif cue mirroring is "
            "enabled, gabor param need to be compact");
}

TEST(GaborFeatureVectorCreator, StreamsNameTheDataTypeAndReadOlderVersions) {
  vfr_GaborFeatureVectorCreator fvc;
  fvc.cmplVecDataTypeE = vfr_ABS_PHS_INTERL;
  const std::string text = TextOf(fvc);
  EXPECT_NE(text.find("\ncmpl vec data type =    vfr_ABS_PHS_INTERL\n"), std::string::npos);
  EXPECT_NE(text.find("\nbackground suppression = false\n"), std::string::npos);
  EXPECT_EQ(Parse<vfr_GaborFeatureVectorCreator>(text).cmplVecDataTypeE, vfr_ABS_PHS_INTERL);

  EXPECT_STREQ(vfr_name(vfr_PHS_ONLY), "vfr_PHS_ONLY");
  EXPECT_EQ(vfr_cmplVecDataType("vfr_ABS_PHS_CONCAT"), vfr_ABS_PHS_CONCAT);
  EXPECT_EQ(ErrorOf([] { vfr_cmplVecDataType("vfr_BOTH"); }),
            "ert_Error vfr_CmplVecDataType vfr_cmplVecDataType( const char* nameA ): could not "
            "parse 'vfr_BOTH'");
  EXPECT_EQ(ErrorOf([] { vfr_name(static_cast<vfr_CmplVecDataType>(4)); }),
            "ert_Error const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled "
            "type value '4'");
  // A number from binary data is shown unsigned, as the other type names show theirs.
  EXPECT_EQ(ErrorOf([] { vfr_name(static_cast<vfr_CmplVecDataType>(-1)); }),
            "ert_Error const char* vfr_name( vfr_CmplVecDataType cmplVecDataTypeA ): unhandled "
            "type value '4294967295'");

  // Version 1.01 has the data type but neither flag bit nor background suppression.
  vfr_GaborFeatureVectorCreator old;
  old.filterBitE = 3;
  std::string v101 = TextOf(vfr_GaborFeatureVectorCreator());
  v101.replace(v101.find("1.04"), 4, "1.01");
  for (const char* label : {"filter bit", "mirror bit", "background suppression"}) {
    const size_t at = v101.find(std::string("\n") + label);
    v101.erase(at + 1, v101.find('\n', at + 1) - at);
  }
  esm_InMemStream in(v101);
  old.read(in);
  EXPECT_EQ(old.filterBitE, 3);
  EXPECT_EQ(old.cmplVecDataTypeE, vfr_ABS_ONLY);
}

// A grating along x whose wave number is that of the first level.
eim_ByteImage Grating(double k) {
  eim_ByteImage picture(kSide, kSide);
  for (int32_t y = 0; y < kSide; ++y) {
    for (int32_t x = 0; x < kSide; ++x) {
      picture.at(x, y) = static_cast<uint8_t>(std::lrint(128 + 100 * std::cos(k * (x + 0.5))));
    }
  }
  return picture;
}

vfr_GradPhaseFeatureVectorCreator GradPhase() {
  vfr_GradPhaseFeatureVectorCreator fvc;
  fvc.gaborParamE = Bank();
  fvc.refGraphE = Face(0, 0);
  fvc.eyeDistanceE = 24;
  fvc.workWidthE = 96;
  fvc.radiusE = 0.25f;  // a quarter turn of the first level along x
  fvc.displacementsE = 6;
  return fvc;
}

TEST(GradPhaseFeatureVectorCreator, DisplacementsAlongAGratingChangeThePhaseAsPredicted) {
  vfr_GradPhaseFeatureVectorCreator fvc = GradPhase();
  // The face placed where the reference lies in the work picture: the picture is not moved.
  const egp_SpatialGraph face = vfr_workReference(fvc.refGraphE, 24, 96, "");
  ets_FloatVec vec;
  EXPECT_EQ(fvc.process(Grating(1.2), face, vec), 1.0f);
  ASSERT_EQ(vec.size(), 6 * 8 * 6);
  // Direction 0 of level 0 runs along the grating: each ring point's phase change is the
  // predicted one.
  for (int32_t node = 0; node < 6; ++node) {
    for (int32_t point = 0; point < 6; ++point) {
      EXPECT_NEAR(vec[(node * 2) * 24 + point * 4], 0, 0.15) << node << ", " << point;
    }
  }

  fvc.trianglesE = true;
  fvc.process(Grating(1.2), face, vec);
  ASSERT_EQ(vec.size(), 6 * 8 * 6 * 2);
  for (int32_t point = 0; point < 6; ++point) {
    EXPECT_NEAR(vec[point * 8], 0, 0.15) << point;      // node to ring point
    EXPECT_NEAR(vec[point * 8 + 4], 0, 0.15) << point;  // neighbour to ring point
  }

  fvc.displacementsE = 0;
  fvc.process(Grating(1.2), face, vec);
  EXPECT_EQ(vec.size(), 0);

  // A negative ring is refused before anything is sized, and the vector is left alone.
  fvc.displacementsE = -3;
  vec = ets_FloatVec{1, 2};
  EXPECT_NE(ErrorOf([&] {
              fvc.process(Grating(1.2), face, vec);
            }).find("void ert_TmplArr<Type>::size( int32 sizeA ):\nFailed to allocate "),
            std::string::npos);
  EXPECT_EQ(vec, ets_FloatVec({1, 2}));
}

TEST(GradPhaseFeatureVectorCreator, MirroredFaceGivesThePartnerNodesPhaseChanges) {
  // Marked nodes turn their rings and directions, so each measures what its partner measured.
  vfr_GradPhaseFeatureVectorCreator fvc = GradPhase();
  fvc.trianglesE = true;
  // Lower wave numbers are taken from a coarser level of the picture's pyramid, whose pixels do
  // not mirror onto each other about the face's middle: keep both levels at full resolution.
  fvc.gaborParamE.createKArr(2, 4, 1.2, 0.75, 3.1416, 2.0);
  ExpectMarkedNodesMatchTheirPartners(fvc, 0.95f, 0.8f);
}

TEST(GradPhaseFeatureVectorCreator, AShiftedFaceGivesTheSameVectorAndAnotherTextureDoesNot) {
  const vfr_GradPhaseFeatureVectorCreator fvc = GradPhase();
  ets_FloatVec original, shifted, other;
  fvc.process(Texture(3), Face(44, 30), original);
  const eim_ByteImage moved = test_support::Shifted(Texture(3), 6, -4);
  fvc.process(moved, Face(50, 26), shifted);
  fvc.process(Texture(4), Face(44, 30), other);
  EXPECT_GT(Cosine(original, shifted), 0.95f);
  EXPECT_LT(Cosine(original, other), 0.5f);

  vfr_GradPhaseFeatureVectorCreator array = fvc;
  array.gaborParamE.setKernel(0, {1, 0}, 3, 2);
  EXPECT_EQ(ErrorOf([&] { array.process(Texture(3), Face(44, 30), other); }),
            "ert_Error void vfr_GradPhaseFeatureVectorCreator::process( const eim_Image& imageA, "
            "const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\ngabor parameters must "
            "be specified in compact form (levels, directions, ...)");
}

}  // namespace
}  // namespace pictor
