#include "pictor/face_toolkit/vtp/topology.h"

#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/collections/int_assoc.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/rgb_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vtp/sampling.h"
#include "pictor/face_toolkit/vtp/symmetry.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

// Three nodes on the x axis with unit precisions between all pairs.
vtp_Topology line() {
  vtp_Topology topology;
  topology.idArrE = {10, 11, 12};
  topology.posVecE = {0, 0, 0, 1, 0, 0, 2, 0, 0};
  topology.precVecE.size(18);
  for (int32_t i = 1; i < 3; ++i) {
    for (int32_t j = 0; j < i; ++j) topology.precision(i, j, ets_Float3DMat::identity());
  }
  return topology;
}

TEST(TopologyTest, EnergyMeasuresTheDistanceFromTheMean) {
  const vtp_Topology topology = line();
  EXPECT_EQ(topology.error(topology.posVecE), 0);
  ets_FloatVec moved = topology.posVecE;
  moved[6] += 1;  // node 2 one step further: pairs (2, 0) and (2, 1) each cost 1
  EXPECT_FLOAT_EQ(topology.error(moved), 2);
  EXPECT_TOOLKIT_ERROR(topology.error(ets_FloatVec()), "pA has incorrect size");

  // The matrix form gives the same energy: E(p) = d' A d with d = p - m.
  ets_FloatMat mat;
  topology.energyMatrix(mat);
  ets_FloatVec offset = moved - topology.posVecE;
  EXPECT_FLOAT_EQ(offset * (mat * offset), 2);
  ets_FloatVec vec;
  topology.energyVector(vec);
  const ets_FloatVec product = mat * topology.posVecE;
  for (int32_t k = 0; k < 9; ++k) EXPECT_FLOAT_EQ(vec[k], product[k]);

  ets_FloatMat iso;
  topology.isoEnergyMatrix(iso);
  EXPECT_FLOAT_EQ(iso[0][0], 2);
  EXPECT_FLOAT_EQ(iso[0][1], -1);
  ets_FloatVec xs, ys, zs;
  topology.isoEnergyVectors(xs, ys, zs);
  EXPECT_FLOAT_EQ(xs[0], -3);
  EXPECT_FLOAT_EQ(xs[2], 3);
  EXPECT_EQ(ys[2], 0);
}

TEST(TopologyTest, OneNodeHasNoEnergy) {
  vtp_Topology topology;
  topology.idArrE = {1};
  topology.posVecE = {1, 2, 3};
  ets_FloatMat mat;
  topology.energyMatrix(mat);
  EXPECT_EQ(mat.height(), 3);
  EXPECT_EQ(mat[1][1], 0);
  EXPECT_EQ(topology.error({5, 5, 5}), 0);
}

TEST(TopologyTest, ScalingKeepsTheEnergyOfTheScaledShape) {
  vtp_Topology topology = line();
  ets_FloatVec moved = topology.posVecE;
  moved[6] += 1;
  const float before = topology.error(moved);
  topology.scale(vde_RefDistance(10, 12, 8));
  EXPECT_FLOAT_EQ(topology.mean(2).x, 8);
  EXPECT_FLOAT_EQ(topology.error(moved * 4), before);
  EXPECT_TOOLKIT_ERROR(topology.scale(vde_RefDistance(10, 99, 1)), "refernce nodes (10,99)");

  const egp_SpatialGraph graph = topology.toGraph();
  EXPECT_EQ(graph.node(2).idE, 12);
  EXPECT_EQ(graph.node(1).posE.x, 4);
  EXPECT_EQ(Parse<vtp_Topology>(TextOf(topology)).posVecE[6], 8);
}

TEST(SymmetryTest, PairsLeftAndRightNames) {
  ebs_IntAssoc registry;
  registry.add("LeftEye", 3);
  registry.add("RightEye", 4);
  registry.add("LeftEar", 5);
  registry.add("Nose", 6);
  const ebs_ObjectISet map = vtp_symmetryMap(registry);
  EXPECT_EQ(vtp_mappedId(map, 3), 4);
  EXPECT_EQ(vtp_mappedId(map, 4), 3);
  EXPECT_EQ(vtp_mappedId(map, 5), 5);
  EXPECT_EQ(vtp_mappedId(map, 6), 6);

  registry.add("Left####", 7);
  EXPECT_TOOLKIT_ERROR(vtp_symmetryMap(registry), "partial string '####'");

  egp_SpatialGraph graph;
  graph.appendNode(3, {2, 5, 0});
  graph.principalMatE = ets_Float3DMat(1, 2, 3, 4, 5, 6, 7, 8, 9);
  vtp_mirror(graph, 10, map);
  EXPECT_EQ(graph.node(0).idE, 4);
  EXPECT_EQ(graph.node(0).posE.x, 8);
  EXPECT_EQ(graph.principalMatE, ets_Float3DMat(1, -2, -3, -4, 5, 6, -7, 8, 9));
}

TEST(SamplingTest, BilinearAtTheCorner) {
  eim_ByteImage grey(4, 4);
  grey.fill(0);
  grey.at(0, 0) = 100;
  grey.at(1, 0) = 200;
  grey.at(0, 1) = 50;
  grey.at(1, 1) = 10;
  const float expected = 0.9801f * 100 + 0.0099f * (200 + 50) + 0.0001f * 10;
  EXPECT_NEAR(vtp_floatPixel(grey, {0, 0}), expected, 1e-3);
  // Midway between the pixels 0 and 1, with y held 0.51 inside: 0.99 of row 0 and 0.01 of row 1.
  EXPECT_NEAR(vtp_floatPixel(grey, {1, 0.5f}), 0.99f * 150 + 0.01f * 30, 1e-3);
  EXPECT_EQ(vtp_rgbVec(grey, {0, 0}).y, vtp_floatPixel(grey, {0, 0}));

  eim_RGBByteImage colour;
  colour.size(4, 4);
  colour.fill({30, 60, 90});
  EXPECT_NEAR(vtp_rgbVec(colour, {2.2f, 1.7f}).z, 90, 1e-3);
  EXPECT_NEAR(vtp_floatPixel(colour, {2.2f, 1.7f}), 180 * 0.33333f, 1e-3);

  // A position that is no number samples the first pixel, as one left of and above the image.
  const float nan = std::nanf("");
  EXPECT_EQ(vtp_floatPixel(grey, {nan, nan}), vtp_floatPixel(grey, {-5, -5}));
  EXPECT_EQ(vtp_rgbVec(colour, {nan, 1}).x, 30);

  // Too small to sample gives 0 before the class is asked; only a sampled image must be grey or
  // colour bytes.
  EXPECT_EQ(vtp_floatPixel(eim_ByteImage(1, 5), {0, 0}), 0);
  eim_FloatImage other;
  other.size(1, 4);
  EXPECT_EQ(vtp_floatPixel(other, {0, 0}), 0);
  EXPECT_EQ(vtp_rgbVec(other, {0, 0}).x, 0);
  other.size(4, 4);
  EXPECT_TOOLKIT_ERROR(vtp_rgbVec(other, {0, 0}), "eim_ByteImage or eim_RGBByteImage");
  EXPECT_TOOLKIT_ERROR(vtp_floatPixel(other, {0, 0}), "eim_ByteImage or eim_RGBByteImage");
}

}  // namespace
}  // namespace pictor
