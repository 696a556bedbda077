#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/vfs/elementary_maps.h"
#include "pictor/face_toolkit/vfs/linear_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;
using testing::FloatNear;
using testing::IsEmpty;

TEST(SubVecMap, CutsASliceOrRefusesAShortInput) {
  vfs_SubVecMap sub;
  EXPECT_THAT(sub.apply({1, 2, 3}), ElementsAre(1, 2, 3));
  sub.offsetE = 2;
  EXPECT_THAT(sub.apply({1, 2}), IsEmpty());
  EXPECT_THAT(sub.apply({1, 2, 3, 4}), ElementsAre(3, 4));
  sub.offsetE = 3;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2}),
                       "ets_VectorMap& vfs_SubVecMap::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\ninput vector too small");
  sub.offsetE = 1;
  sub.sizeE = 4;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3, 4}), "input vector too small");
  sub.sizeE = 2;
  ets_FloatVec same{1, 2, 3, 4};
  sub.map(same, same);
  EXPECT_THAT(same, ElementsAre(2, 3));
  sub.offsetE = -1;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3, 4}), "must not be negative");
}

TEST(TransVecMap, AddsItsVectorWhereEmptyMeansZero) {
  vfs_TransVecMap shift;
  EXPECT_THAT(shift.apply({1, 2}), ElementsAre(1, 2));
  shift.vecE = {0.5f, -1};
  EXPECT_THAT(shift.apply({1, 2}), ElementsAre(1.5f, 1));
  EXPECT_THAT(shift.apply({}), ElementsAre(0.5f, -1));
  EXPECT_TOOLKIT_ERROR(shift.apply({1, 2, 3}), "floatVecA.sizeE (2) != sizeE (3)");
}

TEST(Projector, ProjectsOntoTheSpanOfOrthonormalRows) {
  vfs_Projector projector;
  EXPECT_THAT(projector.apply({1, 2, 3}), IsEmpty());

  // The plane spanned by (1, 1, 0) / sqrt 2 and (0, 0, 1): (3, 1, 5) lands on (2, 2, 5).
  const float r = std::sqrt(0.5f);
  projector.assignFrom(ets_FloatMat{{r, r, 0}, {0, 0, 1}});
  EXPECT_THAT(projector.apply({3, 1, 5}), ElementsAre(FloatEq(2), FloatEq(2), FloatEq(5)));
  EXPECT_TOOLKIT_ERROR(projector.apply({3, 1}), "argument has size 2 - it should be 3");
  // A longer input is projected by its leading elements.
  EXPECT_THAT(projector.apply({3, 1, 5, 7}), ElementsAre(FloatEq(2), FloatEq(2), FloatEq(5)));
  projector.altE.append(ets_FloatVec{1, 0});
  EXPECT_TOOLKIT_ERROR(projector.apply({3, 1, 5}), "floatVecA.sizeE (2) != sizeE (3)");

  // Rows are added as vectors are: an empty row adds nothing, and an empty first row leaves the
  // sum to the next one.
  projector.altE = ets_FloatMat{{1, 0}, {}, {0, 1}};
  EXPECT_THAT(projector.apply({3, 4}), ElementsAre(3, 4));
  projector.altE = ets_FloatMat{{}, {1, 0}};
  EXPECT_THAT(projector.apply({3, 4}), ElementsAre(3, 0));
  EXPECT_TOOLKIT_ERROR(projector.assignFrom(ets_FloatVec{1}),
                       "ebs_Object& vfs_Projector::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'ets_FloatVec&' into 'vfs_Projector&'");
}

vfs_LdpMap UnitX() {
  vfs_LdpMap map;
  map.vecArrE.append(ets_FloatVec{1, 0});
  return map;
}

TEST(LdpMap, ProjectsComplementsOrStretchesTheDirections) {
  vfs_LdpMap plain = UnitX();
  EXPECT_THAT(plain.apply({3, 4}), ElementsAre(3, 0));

  vfs_LdpMap complementary = UnitX();
  complementary.complementaryE = true;
  EXPECT_THAT(complementary.apply({3, 4}), ElementsAre(0, 4));

  vfs_LdpMap bijective = UnitX();
  bijective.diagArrE = {2};
  bijective.bijectiveE = true;
  EXPECT_THAT(bijective.apply({3, 4}), ElementsAre(6, 4));
  bijective.vecE = {1, 1};
  EXPECT_THAT(bijective.apply({3, 4}), ElementsAre(7, 5));

  vfs_LdpMap compact;
  compact.vecArrE.append(ets_CompactVec(ets_FloatVec{0, 1}, 16));
  EXPECT_THAT(compact.apply({3, 4}), ElementsAre(0, FloatNear(4, 1e-3)));
}

TEST(LdpMap, RefusesInputsOfAnotherDimension) {
  EXPECT_TOOLKIT_ERROR(UnitX().apply({1, 2, 3}),
                       "const ets_VectorMap& vfs_LdpMap::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\ninVecA.size() (3) != inDimL (2)");
  vfs_LdpMap odd;
  odd.vecArrE.append(ebs_IntArr{1, 2});
  EXPECT_TOOLKIT_ERROR(odd.apply({1, 2}), "inVecA.size() (2) != inDimL (0)");
  EXPECT_THAT(vfs_LdpMap().apply({}), IsEmpty());

  vfs_LdpMap shortDiag = UnitX();
  shortDiag.vecArrE.append(ets_FloatVec{0, 1});
  shortDiag.diagArrE = {2};
  EXPECT_TOOLKIT_ERROR(shortDiag.apply({1, 2}), "diag arr has 1 weights for 2 directions");
}

TEST(LdpMap, ReadsTheFormsOfItsOlderVersions) {
  vfs_LdpMap map = UnitX();
  map.bijectiveE = true;
  map.vecE = {1, 2};
  EXPECT_EQ(TextOf(Parse<vfs_LdpMap>(TextOf(map))), TextOf(map));
  EXPECT_EQ(BinaryOf(Parse<vfs_LdpMap>(BinaryOf(map))), BinaryOf(map));

  // 1.00: a plain array of vectors, and neither offset nor bijective stretch.
  const ets_FloatVecArr vectors{{0, 1}};
  const auto old = Parse<vfs_LdpMap>("vfs_LdpMap 1.00 vec arr = " + TextOf(vectors) +
                                     " diag arr = ebs_FloatArr size = 0 ( ) complementary = true");
  ASSERT_EQ(old.vecArrE.size(), 1);
  EXPECT_THAT(old.vecArrE[0].object<ets_FloatVec>(), ElementsAre(0, 1));
  EXPECT_THAT(old.apply({3, 4}), ElementsAre(3, 0));
  EXPECT_FALSE(old.bijectiveE);
  EXPECT_TOOLKIT_ERROR(Parse<vfs_LdpMap>("vfs_LdpMap 1.04"), "newer");
}

TEST(PolarMap, GivesAnglesAndTheRadius) {
  const vfs_PolarMap toPolar;
  EXPECT_THAT(toPolar.apply({0, 0, 0}), ElementsAre(0, 0, 0));
  EXPECT_THAT(toPolar.apply({3, 4}), ElementsAre(FloatEq(std::asin(0.6f)), 5));
  EXPECT_THAT(toPolar.apply({3, -4}), ElementsAre(FloatEq(M_PI - std::asin(0.6)), 5));
  EXPECT_THAT(toPolar.apply({-3, -4}), ElementsAre(FloatEq(-M_PI + std::asin(0.6)), 5));
  EXPECT_THAT(toPolar.apply({-2}), ElementsAre(2));
  // A zero element is an angle of 0 and leaves the rest as it was.
  EXPECT_THAT(toPolar.apply({0, 3, 4}), ElementsAre(0, FloatEq(std::asin(0.6f)), 5));
  // Spherical coordinates: latitude against the z axis, then the azimuth in the plane.
  const float x = 1, y = 2, z = 2;
  EXPECT_THAT(toPolar.apply({z, x, y}),
              ElementsAre(FloatEq(std::asin(z / 3)), FloatEq(std::atan2(x, y)), FloatEq(3)));

  vfs_PolarMap fromPolar;
  fromPolar.toPolarE = false;
  EXPECT_THAT(fromPolar.apply({std::asin(0.6f), 5}), ElementsAre(FloatEq(3), FloatEq(4)));
  EXPECT_THAT(fromPolar.apply({}), IsEmpty());
}

TEST(PolarMap, RoundTripsRandomVectorsAlsoInPlace) {
  std::mt19937 random(41);
  std::normal_distribution<float> normal;
  vfs_PolarMap toPolar;
  vfs_PolarMap fromPolar;
  fromPolar.toPolarE = false;
  for (int trial = 0; trial < 200; ++trial) {
    ets_FloatVec vec(2 + trial % 9);  // one element keeps only its magnitude
    for (float& element : vec) element = normal(random);
    ets_FloatVec polar = toPolar.apply(vec);
    ets_FloatVec same = vec;
    toPolar.map(same, same);
    ASSERT_EQ(BinaryOf(same), BinaryOf(polar));
    const ets_FloatVec back = fromPolar.apply(polar);
    // Where an angle nears +-pi/2, asin is ill-conditioned: the float rounding of the sine grows
    // to about 1e-4 of the radius in the next elements.
    const float tolerance = 1e-4f * polar[polar.size() - 1];
    for (int32_t i = 0; i < vec.size(); ++i) ASSERT_NEAR(back[i], vec[i], tolerance) << trial;
  }
}

}  // namespace
}  // namespace pictor
