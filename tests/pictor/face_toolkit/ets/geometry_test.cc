#include <gtest/gtest.h>

#include <cfloat>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ets/geometry/line.h"
#include "pictor/face_toolkit/ets/geometry/polygons.h"
#include "pictor/face_toolkit/ets/geometry/triangle.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

template <class Vec>
void ExpectNear(const Vec& actual, const Vec& expected) {
  EXPECT_LT((actual - expected).norm(), 1e-5) << TextOf(actual) << " for " << TextOf(expected);
}

TEST(SmallVectors, CompareRoundAndMeasureAngles) {
  EXPECT_TRUE(ets_Float2DVec(1, 1) == ets_Float2DVec(1.00005f, 1));
  EXPECT_FALSE(ets_Float2DVec(1, 1) == ets_Float2DVec(1.0002f, 1));
  EXPECT_FALSE(ets_Float2DVec(0, 0) == ets_Float2DVec(0, 1e-30f));
  EXPECT_EQ(ets_Int2DVec(ets_Float2DVec(2.9f, -2.9f)), ets_Int2DVec(2, -2));
  EXPECT_EQ(ets_Int2DVec().import({2.5, -2.5}, ebs_CONV_ROUND), ets_Int2DVec(3, -2));
  EXPECT_EQ(ets_Int2DVec().import({2.5, -2.5}, ebs_CONV_FLOOR), ets_Int2DVec(2, -3));
  EXPECT_TOOLKIT_ERROR(ets_Int2DVec().import({}, {}), "unhandled conversion type");
  EXPECT_FLOAT_EQ(ets_Float2DVec(1, 0).angle({0, -3}), -M_PI / 2);
  EXPECT_FLOAT_EQ(ets_Float2DVec(1, 0).angle({-1, 0}), M_PI);
  EXPECT_EQ(ets_Float2DVec().normalize().angle({1, 0}), 0);
}

TEST(StoredGeometry, HasItsKnownForms) {
  EXPECT_EQ(TextOf(ets_Float2DVecArr{{1, 2}, {3, 4}}),
            "ets_Float2DVecArr size = 2 ( ( 1, 2 ), ( 3, 4 ) )");
  EXPECT_EQ(TextOf(ets_Float2DAlt({5, 6}, {1, 2, 3, 4})),
            "ets_Float2DAlt mat = ets_Float2DMat ( ( 1, 2 ), ( 3, 4 ) )\nvec = ( 5, 6 )\n");
  EXPECT_EQ(BinaryOf(ets_Float2DAlt({5, 6}, {1, 2, 3, 4})),
            Bytes(Header(4127), Header(4106), 1.f, 2.f, 3.f, 4.f, 5.f, 6.f));
  EXPECT_EQ(TextOf(ets_FloatRectObj()),
            "ets_FloatRectObj ets_FloatRect vecMin = ( 0, 0 ) vecMax = ( 0, 0 ) ");
  EXPECT_EQ(BinaryOf(ets_Line({1, 2}, {3, 4})), Bytes(1.0, 2.0, 3.0, 4.0));
}

TEST(StoredGeometry, OlderAndShorterFormsAreRead) {
  EXPECT_EQ(Parse<ets_Int2DVecArr>("Int2DVec array size = 1 ( ( 7, 8 ) )").at(0).y, 8);
  EXPECT_EQ(Parse<ets_Int3DVecArr>(Bytes(0, 1, 7, 8, 9), esm_IO_BINARY).at(0).z, 9);
  EXPECT_EQ(Parse<ets_Float3DMat>("( (1,0,0), (0,1,0), (0,0,1) )"), ets_Float3DMat::identity());
  const auto scaling = Parse<ets_Float3DAlt>("ets_Float3DAlt center = ( 1, 1, 1 ) scale = 2");
  EXPECT_EQ(scaling * ets_Float3DVec(2, 1, 0), ets_Float3DVec(3, 1, -1));
  EXPECT_EQ(Parse<ets_Triangle3D>("ets_Triangle3D 1.00 { p3 = ( 1, 2, 3 ) }").p3.z, 3);
}

TEST(StoredGeometry, MatrixTextHasItsBracketsInPlace) {
  const struct {
    std::string text;
    bool readable;
  } kFloatCases[] = {
      {"ets_Float2DMat ( ( 1, 2 ), ( 3, 4 ) )", true},
      {"ets_Float2DMat ((1,2),(3,4))", true},
      {"ets_Float2DMat ( ( 1, 2 ) , ( 3, 4 ) )", false},
      {"ets_Float2DMat ( ( 1, 2 ), ( 3, 4 ) ", false},
  };
  for (const auto& c : kFloatCases) {
    SCOPED_TRACE(c.text);
    if (c.readable) {
      EXPECT_EQ(Parse<ets_Float2DMat>(c.text), ets_Float2DMat(1, 2, 3, 4));
    } else {
      EXPECT_TOOLKIT_ERROR(Parse<ets_Float2DMat>(c.text), "expected");
    }
  }
  EXPECT_TOOLKIT_ERROR(Parse<ets_Float3DMat>("( (1,0,0) , (0,1,0), (0,0,1) )"), "expected '),'");
  EXPECT_EQ(Parse<ets_Double2DMat>("( (1,2), (3,4) )").m[1][0], 3);
  EXPECT_TOOLKIT_ERROR(Parse<ets_Double2DMat>("((1,2),(3,4))"), "expected '( ('");
  EXPECT_TOOLKIT_ERROR(Parse<ets_Double3DMat>("( ( 1, 2, 3 ),( 4, 5, 6 ), ( 7, 8, 9 ) )"),
                       "expected '), ('");
  EXPECT_EQ(Parse<ets_Double3DMat>("( ( 1, 2, 3 ), ( 4, 5, 6 ), ( 7, 8, 9 ) )").m[2][1], 8);
}

TEST(Rotations, DecomposeIntoTheAnglesThatMadeThem) {
  const ets_Float3DMat rotation =
      ets_Float3DMat().setTiltRotation(-2, 0.7f) * ets_Float3DMat().setZRotation(0.4f);
  EXPECT_NEAR(rotation.tiltDirection(), -2, 1e-5);
  EXPECT_NEAR(rotation.tiltAngle(), 0.7, 1e-5);
  EXPECT_NEAR(rotation.inPlaneAngle(), 0.4, 1e-5);
  EXPECT_NEAR((3 * rotation).normalizeDeterminant().det(), 1, 1e-5);

  // A third of a turn about the diagonal cycles the axes.
  const float step = 2 * M_PI / 3 / std::sqrt(3);
  ExpectNear(ets_Float3DMat().setRotation({step, step, step}) * ets_Float3DVec(1, 2, 3), {3, 1, 2});
}

TEST(AffineTransforms, ComposeAndInvert) {
  const ets_Float2DAlt turn = ets_Float2DAlt().setRotation(M_PI / 2, {1, 1});
  const ets_Float2DAlt zoom = ets_Float2DAlt().setScale(2, {1, 0});
  ExpectNear(zoom * turn * ets_Float2DVec(2, 1), {1, 4});
  ExpectNear((zoom * turn).invert().apply({1, 4}), {2, 1});
  ExpectNear(ets_Float3DAlt(turn) * ets_Float3DVec(2, 1, 7), {1, 2, 7});

  ets_Float3DAlt skew({1, 2, 3}, {2, 1, 0, -1, 3, 1, 4, 0, 5});
  const ets_Float3DVec moved = skew * ets_Float3DVec(1, -2, 0.5);
  ExpectNear(skew.invert() * moved, {1, -2, 0.5});
  EXPECT_TRUE(ets_Float2DAlt({1, 1}, {1, 2, 2, 4}).invert() == ets_Float2DAlt());
}

TEST(MapChain, AppliesItsMapsInOrderAndRefusesOtherObjects) {
  ebs_ObjectArr maps;
  maps.append(ets_Float2DAlt({1, 0}, ets_Float2DMat::identity()));
  maps.append(ets_Float2DMat::scaling(2));
  ets_VectorMap2DArr chain;
  EXPECT_EQ(chain.apply({3, 4}), ets_Float2DVec(3, 4));
  chain = maps;
  EXPECT_EQ(chain.apply({0, 0}), ets_Float2DVec(2, 0));
  maps.append(ets_IntRect());
  chain = maps;
  EXPECT_TOOLKIT_ERROR(chain.apply({}), "ets_IntRect");
}

// A 2D map assigned through its interface takes the other's values when the classes fit, and
// refuses another class with its own class's error, unchanged.
TEST(PointMaps, AssignThroughTheirInterfaceByTheirClass) {
  ets_Float2DMat mat;
  ets_VectorMap2D& asMap = mat;
  asMap = ets_Float2DMat(1, 2, 3, 4);
  EXPECT_TRUE(mat == ets_Float2DMat(1, 2, 3, 4));
  const ets_Float2DAlt alt({5, 6}, ets_Float2DMat::scaling(2));
  EXPECT_TOOLKIT_ERROR(asMap = alt,
                       "ebs_Object& ets_Float2DMat::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'ets_Float2DAlt&' into 'ets_Float2DMat&'");
  EXPECT_TRUE(mat == ets_Float2DMat(1, 2, 3, 4));

  ets_Float2DAlt target;
  ets_VectorMap2D& altMap = target;
  altMap = alt;
  EXPECT_TRUE(target == alt);

  // The interface's own class-checked assignment accepts any 2D map and runs the class's.
  const ets_Float2DMat other(7, 8, 9, 10);
  mat.ets_VectorMap2D::operator=(static_cast<const ebs_Object&>(other));
  EXPECT_TRUE(mat == other);
  EXPECT_TOOLKIT_ERROR(mat.ets_VectorMap2D::operator=(static_cast<const ebs_Object&>(alt)),
                       "cannot convert class 'ets_Float2DAlt&' into 'ets_Float2DMat&'");
  EXPECT_TOOLKIT_ERROR(mat.ets_VectorMap2D::operator=(ets_Float3DMat()),
                       "ebs_Object& ets_VectorMap2D::operator=( const ebs_Object& objectA ): "
                       "cannot convert class 'ets_Float3DMat&' into 'ets_VectorMap2D&'");
  EXPECT_TRUE(mat == other);
}

// The double 3 x 3 matrix is counted from 1, and its value is copied without its count.
TEST(DoubleMatrices, TheThreeByThreeIsCounted) {
  auto shared = ert_TmplPtr<ets_Double3DMat>::adopt(new ets_Double3DMat);
  EXPECT_EQ(shared->refCount(), 1);
  const ert_TmplPtr<ets_Double3DMat> second = shared;
  EXPECT_EQ(shared->refCount(), 2);
  shared->m[1][2] = 5;
  ets_Double3DMat copy = *shared;
  EXPECT_EQ(copy.refCount(), 1);
  EXPECT_EQ(copy.m[1][2], 5);
  copy.m[0][0] = 3;
  *shared = copy;
  EXPECT_EQ(shared->refCount(), 2);
  EXPECT_TRUE(*second == copy);
}

TEST(Rectangles, IntersectShrinkAndMapOntoEachOther) {
  const ets_FloatRect box(0, 0, 10, 10);
  EXPECT_EQ(box.intersection({5, 5, 20, 20}), ets_FloatRect(5, 5, 10, 10));
  EXPECT_EQ(box.intersection({20, 20, 30, 30}), ets_FloatRect(20, 20, 20, 20));
  EXPECT_EQ(ets_FloatRect(box).expand(-6), ets_FloatRect(4, 4, 4, 4));
  EXPECT_EQ(ets_FloatRect().setRelative(box, {5, 0, 25, 5}, 40, 10), ets_FloatRect(-10, 0, 10, 20));
  const ets_FloatRect target({20, 20}, 20, 20);
  EXPECT_EQ(ets_FloatRect(box).transform(box.alt(target, ets_RIGID)), target);
  EXPECT_TOOLKIT_ERROR(box.alt(target, ets_TRANS_SCALE_XYZ),
                       "'ets_TRANS_SCALE_XYZ' is not handled");
}

TEST(Polygons, ARayThroughACornerDoesNotFoolTheInsideTest) {
  const ets_FloatPolygon peak = {{0, 0}, {4, 0}, {2, 2}};
  EXPECT_EQ(peak.area(), 4);
  EXPECT_EQ(peak.boundingBox(), ets_FloatRect(0, 0, 4, 2));
  EXPECT_TRUE(peak.contains(2, 1));
  EXPECT_FALSE(peak.contains(-5, 2));
  EXPECT_FALSE(peak.contains(-5, 0));
  const ets_IntPolygon diamond(ets_FloatPolygon{{0, -2}, {2.9f, 0}, {0, 2}, {-2, 0}});
  EXPECT_TRUE(diamond.contains(0, 0));
  EXPECT_FALSE(diamond.contains(-3, 0));
}

TEST(LinesAndTriangles, MeetContainAndMap) {
  const ets_Line axis({0, 0}, {1, 0});
  EXPECT_EQ(axis.intersection({{3, -5}, {0, 2}}), 3);
  EXPECT_EQ(axis.intersection({{3, -5}, {2, 0}}), FLT_MAX);

  const ets_Float2DVecArr vertices = {{0, 0}, {4, 0}, {0, 4}, {7, 1}};
  ets_Triangle3D first, second;
  first.set({0, 1, 2}, vertices);
  second.set({3, 2, 1}, vertices);
  EXPECT_TRUE(first.inside({1, 1}));
  EXPECT_FALSE(first.inside({3, 3}));
  ExpectNear(first.alt(second) * vertices[1], vertices[2]);
  ExpectNear(first.alt(second) * vertices[2], vertices[1]);
  EXPECT_THROW(first.set({0, 1, 4}, vertices), ert_RangeError);
}

}  // namespace
}  // namespace pictor
