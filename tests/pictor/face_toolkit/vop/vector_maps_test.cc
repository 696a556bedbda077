#include "pictor/face_toolkit/vop/vector_maps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "pictor/face_toolkit/ets/compact/banded_maps.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vop/eigen_shape_map.h"
#include "pictor/face_toolkit/vop/scalar_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

std::vector<float> Values(const ets_FloatVec& vec) { return {vec.begin(), vec.end()}; }

std::vector<float> Mapped(const ets_VectorMap& map, const ets_FloatVec& in) {
  return Values(map.apply(in));
}

TEST(OperatorVectorMapsTest, MapAsTheirClosedForms) {
  vop_ScaleVecMap scale;
  scale.factorE = 2;
  vop_AddVecMap add;
  add.vecE = {1, 1};
  vop_SubVecMap tail;
  tail.offsE = 2;
  vop_SubVecMap middle;
  middle.offsE = 1;
  middle.sizeE = 2;
  vop_PairAvgVecMap halves;
  vop_PairAvgVecMap neighbours;
  neighbours.offsE = 1;
  vop_PairAvgVecMap far;
  far.offsE = 3;
  vop_PairAvgVecMap phases;
  phases.phsAvgE = true;

  const struct {
    const char* name;
    const ets_VectorMap& map;
    ets_FloatVec in;
    std::vector<float> out;
  } cases[] = {
      {"identity", vop_IdentityVecMap(), {1, -2}, {1, -2}},
      {"scale", scale, {1, -2}, {2, -4}},
      {"add", add, {1, 2}, {2, 3}},
      {"add to empty", add, {}, {1, 1}},
      {"add nothing", vop_AddVecMap(), {1, 2}, {1, 2}},
      {"unit length", vop_L2NormVecMap(), {3, 4}, {0.6f, 0.8f}},
      {"zero stays", vop_L2NormVecMap(), {0, 0}, {0, 0}},
      {"tail", tail, {1, 2, 3, 4, 5}, {3, 4, 5}},
      {"middle", middle, {1, 2, 3, 4, 5}, {2, 3}},
      {"squares of nothing", vop_SquVecMap(), {}, {1}},
      {"squares", vop_SquVecMap(), {2, 3}, {1, 2, 4, 6, 3, 9}},
      {"cubes of nothing", vop_CubVecMap(), {}, {1}},
      {"cubes of one", vop_CubVecMap(), {2}, {1, 2, 4, 8}},
      {"cubes", vop_CubVecMap(), {2, 3}, {1, 2, 4, 8, 12, 6, 18, 3, 9, 27}},
      {"halves", halves, {1, 2, 3, 4}, {2, 3}},
      {"neighbours", neighbours, {1, 2, 3, 4}, {1.5f, 3.5f}},
      {"beyond the half", far, {1, 2, 3, 4, 5}, {2.5f, 3.5f}},
      {"phases across pi", phases, {3, -3}, {-3.1415927f}},
      {"near phases", phases, {0.5f, 1.5f}, {1}},
  };
  for (const auto& c : cases) EXPECT_EQ(Mapped(c.map, c.in), c.out) << c.name;

  // A NaN element makes the length NaN, which is not above the limit: the copy stays as it is.
  const std::vector<float> withNaN = Mapped(vop_L2NormVecMap(), {3, std::nanf("")});
  ASSERT_EQ(withNaN.size(), 2u);
  EXPECT_EQ(withNaN[0], 3);
  EXPECT_TRUE(std::isnan(withNaN[1]));
}

TEST(OperatorVectorMapsTest, RefuseInputsOutsideTheirRanges) {
  vop_AddVecMap add;
  add.vecE = {1, 1};
  EXPECT_TOOLKIT_ERROR(add.apply({1, 2, 3}), "floatVecA.sizeE (2) != sizeE (3)");

  vop_SubVecMap sub;
  sub.offsE = 4;
  sub.sizeE = 2;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3, 4, 5}),
                       "vop_SubVecMap::map( const ets_FloatVec& inVecA, ets_FloatVec& outVecA ) "
                       "const:\noffs(4) + size(2) > inVecA.size()(5)");
  sub.offsE = -1;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3, 4, 5}), "offs(-1) < 0");
  sub.offsE = 1;
  sub.sizeE = -2;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3}), "offs(1) + size(-2) > inVecA.size()(3)");
  sub.offsE = 4;
  sub.sizeE = -1;
  EXPECT_TOOLKIT_ERROR(sub.apply({1, 2, 3}), "offs(4) + size(-1) > inVecA.size()(3)");

  vop_PairAvgVecMap pairs;
  pairs.offsE = 0;
  EXPECT_TOOLKIT_ERROR(pairs.apply({1, 2}),
                       "vop_PairAvgVecMap::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\noffsE == 0");
  // Blocks of four, of which the second would need elements 4 to 7.
  pairs.offsE = 2;
  EXPECT_TOOLKIT_ERROR(pairs.apply({1, 2, 3, 4, 5, 6}), "do not tile 6 elements");
  pairs.offsE = 7;
  EXPECT_TOOLKIT_ERROR(pairs.apply({1, 2, 3, 4, 5, 6}), "offs (7) does not fit 6 elements");
}

TEST(OperatorVectorMapsTest, ProjectionGivesCoefficientsOrRemovesTheSubSpace) {
  vop_PrjVecMap map;
  map.subSpaceE = ets_FloatMat{{1, 0}, {0.6f, 0.8f}};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{3, 5}));

  // The second row's coefficient is taken against the input, not against what the first left.
  map.intoSubSpaceE = false;
  map.subSpaceE = ets_FloatMat{{1, 0}};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{0, 4}));
  map.adjVecE = {1, 1};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{1, 5}));
  map.subSpaceE = ets_FloatMat{{1, 0}, {0.6f, 0.8f}};
  const std::vector<float> removed = Mapped(map, {3, 4});
  EXPECT_FLOAT_EQ(removed[0], 1 + 3 - 3 * 1 - 5 * 0.6f);
  EXPECT_FLOAT_EQ(removed[1], 1 + 4 - 3 * 0 - 5 * 0.8f);

  ebs_ObjectArr bands;
  bands.append(ets_CompactVec(ets_FloatVec{1, 0}, 8));
  map.subSpaceE = Parse<ets_CompactMat>("ets_CompactMat 1.00\nwidth = 2\nheight = 1\nvec arr = " +
                                        TextOf(bands) + "offs arr = " + TextOf(ebs_IntArr{0}));
  map.adjVecE = ets_FloatVec();
  const std::vector<float> compact = Mapped(map, {3, 4});
  EXPECT_NEAR(compact[0], 0, 1e-5);
  EXPECT_NEAR(compact[1], 4, 1e-5);

  EXPECT_TOOLKIT_ERROR(map.apply({3, 4, 5}), "basis rows of 2 elements for an input of 3");
  map.subSpaceE = ets_FloatVec{1, 0};
  EXPECT_TOOLKIT_ERROR(map.apply({3, 4}), "invalid sub-space object 'ets_FloatVec'");
}

TEST(OperatorVectorMapsTest, StreamTheirFields) {
  vop_PairAvgVecMap pairs;
  pairs.offsE = 3;
  pairs.phsAvgE = true;
  EXPECT_EQ(TextOf(pairs), "vop_PairAvgVecMap 1.01\noffs = 3\nphs avg = true\n");
  const auto old = Parse<vop_PairAvgVecMap>("vop_PairAvgVecMap 1.00\noffs = 2\n");
  EXPECT_EQ(old.offsE, 2);
  EXPECT_FALSE(old.phsAvgE);
  EXPECT_EQ(TextOf(vop_IdentityVecMap()), "vop_IdentityVecMap ");
  EXPECT_EQ(TextOf(vop_SubVecMap()), "vop_SubVecMap 1.00\noffs = 0\nsize = -1\n");

  vop_PrjVecMap projection;
  projection.intoSubSpaceE = false;
  const std::string text = TextOf(projection);
  EXPECT_EQ(text,
            "vop_PrjVecMap 1.01\nsub space =      ebs_ObjectRef to NULL \ninto sub space = false\n"
            "adj vec =        ets_FloatVec size = 0 (  )\n");
  EXPECT_FALSE(Parse<vop_PrjVecMap>(text).intoSubSpaceE);
}

// The vector of a map, in binary, behind the header of the class that holds it there.
std::string VectorBytes(const ebs_ClassId& holder) {
  return test_support::Header(holder.id()) + test_support::Bytes(int32_t{2}, 1.5f, -2.5f);
}

// In binary the operator library's maps hold their vectors as float arrays; text holds the float
// vectors.
TEST(OperatorVectorMapsTest, StoreTheirVectorsInBinaryAsFloatArrays) {
  const ets_FloatVec vec = {1.5f, -2.5f};
  vop_AddVecMap add;
  add.vecE = vec;
  vop_PrjVecMap projection;
  projection.adjVecE = vec;
  vop_LinSclMap linear;
  linear.vecE = vec;
  vop_EigenShapeMap shape;
  shape.avgE = vec;
  const auto vectorOf = [](const ebs_Object& object) -> const ets_FloatVec& {
    if (const auto* map = ebs_cast<vop_AddVecMap>(&object)) return map->vecE;
    if (const auto* map = ebs_cast<vop_PrjVecMap>(&object)) return map->adjVecE;
    if (const auto* map = ebs_cast<vop_LinSclMap>(&object)) return map->vecE;
    return ebs_cast<vop_EigenShapeMap>(&object)->avgE;
  };
  const std::string asArray = VectorBytes(ebs_FloatArr::staticClassId());
  const std::string asVector = VectorBytes(ets_FloatVec::staticClassId());
  for (const ebs_Object* map :
       std::initializer_list<const ebs_Object*>{&add, &projection, &linear, &shape}) {
    std::string bytes = test_support::BinaryOf(*map);
    const size_t at = bytes.find(asArray);
    ASSERT_NE(at, std::string::npos) << map->className();
    EXPECT_EQ(bytes.find(asVector), std::string::npos) << map->className();
    EXPECT_EQ(Values(vectorOf(*Parse<ebs_ObjectPtr>(bytes))), Values(vec)) << map->className();
    // Data that holds the float vector itself is read as well.
    bytes.replace(at, asArray.size(), asVector);
    EXPECT_EQ(Values(vectorOf(*Parse<ebs_ObjectPtr>(bytes))), Values(vec)) << map->className();
    EXPECT_NE(TextOf(*map).find("ets_FloatVec size = 2 ( 1.5, -2.5 )"), std::string::npos)
        << map->className();
  }
}

TEST(OperatorVectorMapsTest, ReadsOldProjectionsOnlyWithoutASubSpaceDimension) {
  const char* const kOld =
      "vop_PrjVecMap 1.00\nsub space = NULL\ninto sub space = false\n"
      "adj vec = ets_FloatVec size = 0 (  )\nsub space dim = %s\n";
  char text[256];
  std::snprintf(text, sizeof text, kOld, "-1");
  EXPECT_FALSE(Parse<vop_PrjVecMap>(text).intoSubSpaceE);
  std::snprintf(text, sizeof text, kOld, "5");
  EXPECT_TOOLKIT_ERROR(Parse<vop_PrjVecMap>(text),
                       "esm_InStream& vop_PrjVecMap::read( esm_InStream& inA ):subSpaceDim != -1 "
                       "no longer supported");
}

}  // namespace
}  // namespace pictor
