#include "pictor/face_toolkit/vfr/high_res_creator.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;
using test_support::Parse;
using test_support::TextOf;

constexpr int32_t kSide = 128;

// Fine random blobs, moved by (dx, dy); a blur widens them.
eim_ByteImage Skin(uint32_t seed, int32_t dx = 0, int32_t dy = 0, float width = 2) {
  std::mt19937 random(seed);
  std::vector<float> field(kSide * kSide);
  for (int32_t blob = 0; blob < 1500; ++blob) {
    const float cx = float(random() % kSide) + dx, cy = float(random() % kSide) + dy;
    const float weight = float(random() % 120) - 60;
    for (int32_t y = std::max(0, int32_t(cy) - 8); y < std::min(kSide, int32_t(cy) + 9); ++y) {
      for (int32_t x = std::max(0, int32_t(cx) - 8); x < std::min(kSide, int32_t(cx) + 9); ++x) {
        const float d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
        field[y * kSide + x] += weight * std::exp(-d2 / width);
      }
    }
  }
  eim_ByteImage picture(kSide, kSide);
  for (int32_t i = 0; i < kSide * kSide; ++i) {
    picture.data()[i] = static_cast<uint8_t>(std::clamp(128 + field[i], 0.0f, 255.0f));
  }
  return picture;
}

// Eyes 40 apart about (x, y); nodes 2 to 5 carry flag 12.
egp_SpatialGraph Face(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x - 20, y, 0});
  graph.appendNode(1, {x + 20, y, 0});
  const ets_Float2DVec others[] = {{0, 20}, {-16, 36}, {16, 36}, {0, 48}};
  for (int32_t i = 0; i < 4; ++i) {
    egp_SpatialNode& node = graph.appendNode(2 + i, {x + others[i].x, y + others[i].y, 0});
    node.bfE.setBit(12);
  }
  return graph;
}

vfr_HighResFeatureVectorCreator Creator() {
  vfr_HighResFeatureVectorCreator fvc;
  fvc.refGraphE = Face(0, 0);
  fvc.eyeDistanceE = 40;
  return fvc;
}

float Cosine(const ets_FloatVec& a, const ets_FloatVec& b) {
  return a * b / std::sqrt(a.sqrNorm() * b.sqrNorm());
}

TEST(HighResFeatureVectorCreator, BandHoldsTheRingBetweenTheEdges) {
  const vfr_SpectralBand band(16, 0.5f, 1.5f);
  int32_t count = 0;
  for (int32_t j = 0; j < 16; ++j) {
    for (int32_t k = 0; k < 32; ++k) {
      const float r = std::sqrt(float((16 - j) * (16 - j) + (16 - k) * (16 - k)));
      EXPECT_FLOAT_EQ(band.radius(j, k), r);
      const bool inside = r >= 2.546f && r < 7.639f;
      EXPECT_EQ(band.contains(r), inside) << j << ", " << k;
      count += inside;
    }
  }
  EXPECT_EQ(band.size(), count);
  EXPECT_TRUE(band.contains(static_cast<float>(0.5 / M_PI * 16)));
  EXPECT_FALSE(band.contains(static_cast<float>(1.5 / M_PI * 16)));
}

TEST(HighResFeatureVectorCreator, KeepsOneNormalisedBandPerFlaggedNode) {
  vfr_HighResFeatureVectorCreator fvc = Creator();
  fvc.normalizeVectorE = false;
  const int32_t bandSize = vfr_SpectralBand(16, 0.5f, 1.5f).size();
  ets_FloatVec vec;
  EXPECT_EQ(fvc.process(Skin(1), Face(64, 40), vec), 1.0f);  // no profile
  ASSERT_EQ(vec.size(), 4 * bandSize);
  for (int32_t node = 0; node < 4; ++node) {
    EXPECT_NEAR(vec.subVec(bandSize, node * bandSize).sqrNorm(), 1, 1e-4) << node;
  }
  fvc.patchBitE = -1;
  fvc.process(Skin(1), Face(64, 40), vec);
  EXPECT_EQ(vec.size(), 6 * bandSize);

  // A uniform face has no detail: its patches standardise to zeros. (The rigid work picture holds
  // every patch whole.)
  fvc.warpImageE = false;
  eim_ByteImage uniform(kSide, kSide);
  for (int32_t i = 0; i < uniform.size(); ++i) uniform.data()[i] = 90;
  fvc.process(uniform, Face(64, 40), vec);
  for (const float value : vec) EXPECT_EQ(value, 0);
}

TEST(HighResFeatureVectorCreator, APatchPastTheWorkPictureRepeatsItsEdge) {
  // Flagged nodes one above the other: the rigid work picture is as wide as their box, and the
  // lower node's patch reaches half past its bottom.
  egp_SpatialGraph tall;
  tall.appendNode(0, {-20, 0, 0});
  tall.appendNode(1, {20, 0, 0});
  tall.appendNode(2, {0, 20, 0}).bfE.setBit(12);
  tall.appendNode(3, {0, 36, 0}).bfE.setBit(12);
  vfr_HighResFeatureVectorCreator fvc = Creator();
  fvc.refGraphE = tall;
  fvc.warpImageE = false;
  fvc.normalizeVectorE = false;
  eim_ByteImage uniform(kSide, kSide);
  for (int32_t i = 0; i < uniform.size(); ++i) uniform.data()[i] = 90;
  egp_SpatialGraph face = tall;
  face.translate2D({64, 20});
  ets_FloatVec vec;
  fvc.process(uniform, face, vec);
  ASSERT_EQ(vec.size(), 2 * vfr_SpectralBand(16, 0.5f, 1.5f).size());
  // Had the patch been filled with zeros there, it would have detail to standardise.
  for (const float value : vec) EXPECT_EQ(value, 0);
}

TEST(HighResFeatureVectorCreator, AShiftedFaceGivesTheSameVectorAndAnotherSkinDoesNot) {
  for (const bool warp : {true, false}) {
    SCOPED_TRACE(warp);
    vfr_HighResFeatureVectorCreator fvc = Creator();
    fvc.warpImageE = warp;
    ets_FloatVec original, shifted, other;
    fvc.process(Skin(2), Face(60, 36), original);
    fvc.process(Skin(2, 5, -3), Face(65, 33), shifted);
    fvc.process(Skin(3), Face(60, 36), other);
    // Magnitude spectra of any two skins correlate; the shifted copy's far more.
    const float same = Cosine(original, shifted);
    EXPECT_GT(same, 0.95f);
    EXPECT_LT(Cosine(original, other), same - 0.1f);
  }
}

TEST(HighResFeatureVectorCreator, ProfileConfidenceFallsForBlurredFaces) {
  vfr_HighResFeatureVectorCreator fvc = Creator();
  // A profile that favours the high bins.
  fvc.frqProfileVecE = ets_FloatVec{-1, -1, -0.5f, 0, 0.5f, 1, 1, 1};
  fvc.confFermiFactorE = 8;
  ets_FloatVec vec;
  const float sharp = fvc.process(Skin(4, 0, 0, 1), Face(64, 40), vec);
  const float blurred = fvc.process(Skin(4, 0, 0, 12), Face(64, 40), vec);
  EXPECT_GT(sharp, blurred + 0.1f);
  fvc.confFermiFactorE = 0;
  EXPECT_EQ(fvc.process(Skin(4), Face(64, 40), vec), 0.5f);
  // A profile of zeros correlates with nothing.
  fvc.confFermiFactorE = 8;
  fvc.frqProfileVecE = ets_FloatVec(4);
  fvc.frqProfileVecE.fill(0);
  EXPECT_EQ(fvc.process(Skin(4), Face(64, 40), vec), 0.5f);
}

TEST(HighResFeatureVectorCreator, RefusesPatchWidthsTheTransformCannotTake) {
  vfr_HighResFeatureVectorCreator fvc = Creator();
  fvc.patchWidthE = 24;
  ets_FloatVec vec;
  EXPECT_NE(ErrorOf([&] { fvc.process(Skin(1), Face(64, 40), vec); }), "no error");
  fvc.patchWidthE = 32;
  fvc.refGraphE.release();
  EXPECT_EQ(ErrorOf([&] { fvc.process(Skin(1), Face(64, 40), vec); }),
            "ert_Error void vfr_HighResFeatureVectorCreator::process( const eim_Image& imageA, "
            "const egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const:\nreference graph has no "
            "eye nodes");
}

TEST(HighResFeatureVectorCreator, VersionOneHundredEndsAfterTheVectorMap) {
  vfr_HighResFeatureVectorCreator fvc;
  fvc.confFermiFactorE = 3;
  const std::string text = TextOf(fvc);
  EXPECT_NE(text.find("f max =        1.5\nnormalize vector = true\nvector map =       "),
            std::string::npos);
  EXPECT_NE(text.find("\nconf fermi factor = 3\n"), std::string::npos);
  std::string v100 = text.substr(0, text.find("frq profile vec"));
  v100.replace(v100.find("1.02"), 4, "1.00");
  const size_t warp = v100.find("warp image");
  v100.erase(warp, v100.find('\n', warp) + 1 - warp);
  vfr_HighResFeatureVectorCreator old;
  old.confFermiFactorE = 5;
  old.warpImageE = false;
  esm_InMemStream in(v100);
  old.read(in);
  EXPECT_EQ(old.confFermiFactorE, 5);
  EXPECT_FALSE(old.warpImageE);
  EXPECT_EQ(TextOf(Parse<vfr_HighResFeatureVectorCreator>(text)), text);
}

}  // namespace
}  // namespace pictor
