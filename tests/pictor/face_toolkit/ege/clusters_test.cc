#include <gmock/gmock.h>

#include <cmath>

#include "pictor/face_toolkit/ege/rbf_maps.h"
#include "tests/support/face_toolkit/matrices.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;

ege_Cluster3D RandomCluster(int size, unsigned seed) {
  ege_Cluster3D cluster;
  for (const ets_FloatVec& row : RandomMatrix(3, size, seed)) {
    cluster.append(ets_Float3DVec(row[0], row[1], row[2]));
  }
  return cluster;
}

template <class Cluster, class Map>
Cluster Mapped(Cluster cluster, const Map& map) {
  cluster.map(map);
  return cluster;
}

template <class Cluster>
double LargestMiss(const Cluster& a, const Cluster& b) {
  double largest = 0;
  for (int i = 0; i < a.size(); ++i) {
    const double miss = (a[i] - b[i]).norm();
    largest = miss <= largest ? largest : miss;
  }
  return largest;
}

TEST(Cluster, MakesGridsAndMovesBetweenFrames) {
  ege_Cluster2D cluster;
  cluster.grid(3, 2, {10, 20, 30, 25});
  EXPECT_EQ(cluster[4], ets_Float2DVec(20, 25));
  EXPECT_EQ(cluster.boundingBox(), ets_FloatRect(10, 20, 30, 25));
  cluster.rescale(cluster, {10, 20, 30, 60}, 100, 80);
  EXPECT_EQ(cluster[4], ets_Float2DVec(50, 10));
  cluster.invRescale(cluster, {10, 20, 30, 60}, 100, 80);
  cluster.rotate(M_PI / 2, {20, 20});
  EXPECT_EQ(cluster[4], ets_Float2DVec(15, 20));
}

TEST(Cluster, TranslatingByZeroLeavesEveryPointAsItWas) {
  ege_Cluster3D cluster = {{-0.0f, -0.0f, -0.0f}};
  cluster.translateX(0);
  cluster.translateY(0);
  cluster.translateZ(0);
  EXPECT_TRUE(std::signbit(cluster[0].x) && std::signbit(cluster[0].y) &&
              std::signbit(cluster[0].z));
  cluster.translateX(1);
  EXPECT_EQ(cluster[0].x, 1);
}

TEST(Cluster, HasItsKnownTextAndItsArrayClonesWhole) {
  const ege_Cluster2D flat = {{1, 2}};
  EXPECT_EQ(TextOf(flat), "ege_Cluster2D 1.00 size = 1\n( 1, 2 )\n");
  EXPECT_EQ(TextOf(ege_Cluster3D() = flat),
            "ege_Cluster3D ege_Object3D version = 1.00 \nversion nr. of ege_Cluster3D = 1.00 \n"
            "size = 1\n( 1, 2, 0 )\n");
  const ege_Cluster2DArr array = {flat, flat};
  EXPECT_TRUE(*array.clone() == array);
}

TEST(Cluster, AppendingAClusterMakesRoomForBothAtOnce) {
  ege_Cluster2D points = {{1, 2}, {3, 4}, {5, 6}};
  points.append(ege_Cluster2D{{7, 8}, {9, 10}});
  EXPECT_EQ(points.capacity(), 5);
  EXPECT_EQ(points[4], ets_Float2DVec(9, 10));
  ege_BallCluster2D balls;
  balls.size(3);
  balls.append(ege_Cluster2D{{7, 8}, {9, 10}});
  EXPECT_EQ(balls.capacity(), 5);
  points.append(ets_Float2DVec(11, 12));
  EXPECT_EQ(points.capacity(), 10);
}

TEST(Cluster, ARefusedReadEmptiesA2DClusterOnly) {
  const struct {
    const char* text;
    const char* error;
  } kCases[] = {
      {"ege_Cluster2D 2.00 size = 0", "higher version number '2.00'"},
      {"ets_Float2DVec ( 1, 2 )", "which is not an object"},
  };
  for (const auto& c : kCases) {
    ege_BallCluster2D balls;
    balls.append(ets_Float2DVec(1, 2));
    esm_InMemStream in(c.text, esm_IO_ASCII);
    EXPECT_TOOLKIT_ERROR(in >> balls, c.error) << c.text;
    EXPECT_EQ(balls.size(), 0) << c.text;
  }
  // A 3D cluster is read without being emptied first.
  for (const char* text : {"ege_Cluster3D ege_Object3D version = 2.00",
                           "ege_Cluster3D ege_Object3D version = 1.00 "
                           "version nr. of ege_Cluster3D = 2.00",
                           "ege_Cluster3D ege_Object3D version = 1.00 "
                           "version nr. of ege_Cluster3D = 1.00 count = 1"}) {
    ege_Cluster3D cluster = {{1, 2, 3}};
    esm_InMemStream in(text, esm_IO_ASCII);
    EXPECT_ANY_THROW(in >> cluster) << text;
    EXPECT_EQ(cluster, ege_Cluster3D({{1, 2, 3}})) << text;
  }
}

TEST(BallCluster, KeepsItsRadiiInStepWithItsPoints) {
  ege_BallCluster2D balls;
  balls.size(1);
  balls.radius(0, 3);
  balls.append(ege_Cluster2D{{1, 1}});
  balls.append(balls);
  balls.map(ets_Float2DMat(-2, 0, 0, 2));
  EXPECT_THAT((std::vector{balls.radius(0), balls.radius(1), balls.radius(2), balls.radius(3)}),
              ElementsAre(6, 0, 6, 0));
}

TEST(Alignment, Every2DTypeRecoversATransformOfItsKind) {
  const ege_Cluster2D points(RandomCluster(9, 1));
  for (float angle = -3; angle < 3.2f; angle += 0.7f) {
    const ets_Float2DMat turn = ets_Float2DMat().setRotation(angle) *= 1.7f;
    const ets_Float2DMat mirror = turn * ets_Float2DMat(-1, 0, 0, 1);
    const std::pair<ets_AltType, ets_Float2DMat> cases[] = {
        {ets_TRANS, ets_Float2DMat::identity()},
        {ets_TRANS_SCALE, ets_Float2DMat::scaling(0.4f)},
        {ets_RIGID, turn},
        {ets_RIGID_L2, turn},
        {ets_RIGID_MIRROR, turn},
        {ets_RIGID_MIRROR, mirror},
        {ets_RIGID_MIRROR_L2, turn},
        {ets_RIGID_MIRROR_L2, mirror},
        {ets_LINEAR, turn * ets_Float2DMat(1, 2, 0, 3)},
    };
    for (const auto& [type, mat] : cases) {
      const ege_Cluster2D target = Mapped(points, ets_Float2DAlt({3, -2}, mat));
      EXPECT_LT(LargestMiss(Mapped(points, points.alt(target, type)), target), 1e-4) << type;
    }
    EXPECT_GT(points.alt(Mapped(points, mirror), ets_RIGID).mat.det(), 0);
  }
}

TEST(Alignment, Every3DTypeRecoversATransformOfItsKind) {
  for (unsigned seed = 0; seed < 20; ++seed) {
    const ege_Cluster3D points = RandomCluster(12, seed);
    const ets_Float3DMat turn = 2.5f * ets_Float3DMat().setRotation(2 * points[0]);
    const std::pair<ets_AltType, ets_Float3DMat> cases[] = {
        {ets_TRANS, ets_Float3DMat::identity()},
        {ets_TRANS_SCALE, ets_Float3DMat::scaling(3)},
        {ets_TRANS_SCALE_XYZ, {2, 0, 0, 0, 3, 0, 0, 0, 0.5}},
        {ets_RIGID, turn},
        {ets_LINEAR, {2, 1, 0, -1, 3, 1, 4, 0, 5}},
    };
    for (const auto& [type, mat] : cases) {
      const ege_Cluster3D target = Mapped(points, ets_Float3DAlt({3, -2, 1}, mat));
      EXPECT_LT(LargestMiss(Mapped(points, points.alt(target, type)), target), 1e-3) << type;
    }
    const ege_Cluster2D image(Mapped(points, ets_Float3DAlt({3, -2, 1}, turn)));
    EXPECT_LT(LargestMiss(Mapped(points, ege_rigidAlt(points, image).mat), Mapped(points, turn)),
              1e-3);
  }
}

TEST(Alignment, RigidAlignsAFlatRegularPolygonInAnyTurn) {
  // A flat, regular shape has two equal singular values beside a zero.
  for (const int corners : {4, 5}) {
    ege_Cluster3D points;
    for (int k = 0; k < corners; ++k) {
      const double angle = 2 * M_PI * k / corners;
      points.append(ets_Float3DVec(10 * std::cos(angle), 10 * std::sin(angle), 0));
    }
    for (int t = 0; t < 40; ++t) {
      const ets_Float3DVec axis(0.1f * t, 0.3f - 0.05f * t, 0.7f);
      const ets_Float3DAlt move({3, -2, 1}, ets_Float3DMat().setRotation(axis));
      const ege_Cluster3D target = Mapped(points, move);
      EXPECT_LT(LargestMiss(Mapped(points, points.alt(target, ets_RIGID)), target), 1e-3)
          << corners << " corners, turn " << t;
    }
  }
}

TEST(Alignment, TooFewPointsFallBackAndWrongRequestsThrow) {
  const ege_Cluster2D one = {{1, 1}}, other = {{4, 5}};
  EXPECT_TRUE(one.alt(other, ets_LINEAR) == ets_Float2DAlt({3, 4}, ets_Float2DMat::identity()));
  EXPECT_TRUE(ege_Cluster2D().alt({}, ets_AltType{}) == ets_Float2DAlt::identity());
  EXPECT_TOOLKIT_ERROR(one.alt({}, ets_TRANS), "clusterA.size() = '0' differs from size() = '1' ");
  EXPECT_TOOLKIT_ERROR(one.alt(other, ets_TRANS_SCALE_XYZ), "'ets_TRANS_SCALE_XYZ' is not handled");
  EXPECT_TOOLKIT_ERROR(one.alt(other, ets_AltType{}), "invalid type number '0'");
}

template <class Warp, class Cluster>
void ExpectEveryInterpolatingTypeHitsItsPoints(const Cluster& source, const Cluster& target) {
  for (const int type : {2, 3, 4, 5, 7, 8, 9, 10}) {
    Warp warp;
    warp.type(static_cast<ege_RBFType>(type));
    warp.srcCluster(source);
    warp.dstCluster(target);
    EXPECT_LT(LargestMiss(Mapped(source, warp), target), 2e-3) << type;
  }
}

TEST(Warp, TakesEachSourcePointToItsPartner) {
  const ege_Cluster3D source = RandomCluster(7, 3), target = RandomCluster(7, 4);
  ExpectEveryInterpolatingTypeHitsItsPoints<ege_RBFMap3D>(source, target);
  ExpectEveryInterpolatingTypeHitsItsPoints<ege_RBFMap2D>(ege_Cluster2D(source),
                                                          ege_Cluster2D(target));
}

// The automatic types solve with the smallest squared gap m and map with sigma = sqrt(m), whose
// square is 1.99999988 here, one float step below m = 2.
TEST(Warp, AutomaticWidthsSolveWithTheSmallestGapAndMapWithItsRoot) {
  const ege_Cluster2D source({{0, 0}, {1, 1}, {4, 0}, {0, 5}});
  const ege_Cluster2D target({{0.5f, 0}, {1, 1.5f}, {4, 1}, {-1, 5}});
  ASSERT_NE(std::sqrt(2.f) * std::sqrt(2.f), 2.f);
  for (const ege_RBFType type : {ege_RBF_GAUSSIAN_AUTO, ege_RBF_HAIRY_AUTO}) {
    ege_RBFMap2D warp;
    warp.type(type);
    warp.altType(ets_TRANS);
    warp.srcCluster(source);
    warp.dstCluster(target);
    const ets_Float2DAlt& alt = warp.alt();
    EXPECT_EQ(warp.sigma(), std::sqrt(2.f));
    const auto phi = [&](float squaredDistance, float squaredWidth) {
      return type == ege_RBF_GAUSSIAN_AUTO
                 ? static_cast<float>(std::exp(double{-squaredDistance / squaredWidth}))
                 : std::sqrt(squaredDistance + squaredWidth);
    };
    ets_FloatMat system(4, 4);
    for (int32_t i = 0; i < 4; ++i) {
      for (int32_t j = 0; j < 4; ++j) system[i][j] = phi((source[i] - source[j]).sqrNorm(), 2);
    }
    ets_FloatVec xMisses(4), yMisses(4);
    for (int32_t i = 0; i < 4; ++i) {
      xMisses[i] = target[i].x - alt.apply(source[i]).x;
      yMisses[i] = target[i].y - alt.apply(source[i]).y;
    }
    const ets_FloatVec x = system.solve(xMisses), y = system.solve(yMisses);
    const float squaredSigma = warp.sigma() * warp.sigma();
    const ets_Float2DVec point(1.5f, 1);
    ets_Float2DVec expected = alt.apply(point);
    for (int32_t i = 0; i < 4; ++i) {
      expected += phi((point - source[i]).sqrNorm(), squaredSigma) * ets_Float2DVec(x[i], y[i]);
    }
    EXPECT_EQ(warp.apply(point).x, expected.x) << type;
    EXPECT_EQ(warp.apply(point).y, expected.y) << type;
  }
}

TEST(Warp, ReadingReplacesWhatWasSolvedBefore) {
  const ege_Cluster3D source = RandomCluster(6, 1), target = RandomCluster(6, 2);
  ege_RBFMap3D stored, used;
  stored.srcCluster(source);
  stored.dstCluster(target);
  used.init();
  const std::string bytes = BinaryOf(stored);
  esm_InMemStream in(bytes, esm_IO_DETECT);
  used.read(in);
  EXPECT_LT(LargestMiss(Mapped(source, used), target), 1e-4);
}

// Assigned through the 2D map interface, a warp takes the other's clusters and maps as it does.
TEST(Warp, AssignsThroughThePointMapInterface) {
  const ege_Cluster3D source = RandomCluster(6, 5), target = RandomCluster(6, 6);
  ege_RBFMap2D solved, assigned;
  solved.srcCluster(ege_Cluster2D(source));
  solved.dstCluster(ege_Cluster2D(target));
  ets_VectorMap2D& asMap = assigned;
  asMap = solved;
  EXPECT_LT(LargestMiss(Mapped(ege_Cluster2D(source), assigned), ege_Cluster2D(target)), 1e-4);
  EXPECT_TOOLKIT_ERROR(asMap = ets_Float2DMat(),
                       "cannot convert class 'ets_Float2DMat&' into 'ege_RBFMap2D&'");
}

TEST(Warp, ASingularSystemIsOnlyAWarning) {
  WarningRecorder recorder;
  ege_RBFMap2D warp;
  warp.srcCluster({{0, 0}, {0, 0}, {1, 0}});
  EXPECT_TOOLKIT_ERROR(warp.init(), "incompatible size '3' '0'");
  warp.dstCluster({{0, 0}, {0, 1}, {1, 0}});
  warp.init();
  EXPECT_THAT(recorder.warnings(), ElementsAre("init: matrix inversion failed for xCoeffs.\n",
                                               "init: matrix inversion failed for yCoeffs.\n"));
}

}  // namespace
}  // namespace pictor
