#include "pictor/face_toolkit/vqc/vector_maps.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ets/linear/matrices.h"
#include "pictor/face_toolkit/vop/composite_maps.h"
#include "pictor/face_toolkit/vop/vector_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::Parse;
using test_support::TextOf;

std::vector<float> Mapped(const ets_VectorMap& map, const ets_FloatVec& in) {
  const ets_FloatVec out = map.apply(in);
  return {out.begin(), out.end()};
}

TEST(QuantiserVectorMapsTest, SubRangeIsClampedToTheInput) {
  const struct {
    int32_t offs, size;
    std::vector<float> out;
  } cases[] = {
      {3, -1, {4, 5}},          {7, -1, {}}, {1, 2, {2, 3}}, {3, 9, {4, 5}},
      {0, -1, {1, 2, 3, 4, 5}}, {1, -3, {}},
  };
  for (const auto& c : cases) {
    vqc_SubVecMap map;
    map.offsE = c.offs;
    map.sizeE = c.size;
    EXPECT_EQ(Mapped(map, {1, 2, 3, 4, 5}), c.out) << c.offs << " " << c.size;
  }
  vqc_SubVecMap negative;
  negative.offsE = -2;
  EXPECT_TOOLKIT_ERROR(negative.apply({1, 2}), "offs(-2) < 0");
}

TEST(QuantiserVectorMapsTest, ProjectionIntoTheSubSpaceIsTheIdentity) {
  vqc_PrjVecMap map;
  map.adjVecE = {1, 1};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{1, 1}));
  map.subSpaceE = ets_FloatMat{{1, 0}};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{4, 5}));

  // Removing the sub space takes rows longer than the input.
  map.intoSubSpaceE = false;
  map.adjVecE = ets_FloatVec();
  map.subSpaceE = ets_FloatMat{{0, 1, 7}};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{3, 0}));
  EXPECT_TOOLKIT_ERROR(map.apply({3, 4, 5, 6}), "basis rows of 3 elements for an input of 4");
  map.subSpaceE = ebs_IntArr();
  EXPECT_TOOLKIT_ERROR(map.apply({3, 4}),
                       "const ets_VectorMap& vqc_PrjVecMap::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\ninvalid sub-space object 'ebs_IntArr'");
  // Without a basis nothing is removed; the adjustment is still added.
  map.subSpaceE = ebs_ObjectRef();
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{3, 4}));
  map.adjVecE = {1, -1};
  EXPECT_EQ(Mapped(map, {3, 4}), (std::vector<float>{4, 3}));
}

TEST(QuantiserVectorMapsTest, ShareTheirTwinsArithmetic) {
  vqc_PairAvgVecMap pairs;
  vop_PairAvgVecMap vopPairs;
  pairs.phsAvgE = vopPairs.phsAvgE = true;
  const ets_FloatVec angles = {3, 1, -3, 2};
  EXPECT_EQ(Mapped(pairs, angles), Mapped(vopPairs, angles));
  EXPECT_EQ(Mapped(pairs, angles)[0], -3.1415927f);
  EXPECT_EQ(Mapped(pairs, angles)[1], 1.5f);
  EXPECT_EQ(Mapped(vqc_L2NormVecMap(), {0, 0}), (std::vector<float>{0, 0}));

  ets_FloatVec image(256);
  for (int32_t i = 0; i < 256; ++i) image[i] = float(i * 37 % 101);
  const std::vector<float> ring = Mapped(vqc_Fd2AbsVecMap(), image);
  EXPECT_EQ(ring, Mapped(vop_Fd2AbsVecMap(), image));
  double length = 0;
  for (const float value : ring) length += value * value;
  EXPECT_NEAR(length, 1, 1e-5);

  vqc_ScaleVecMap scale;
  scale.factorE = 2;
  vqc_AddVecMap add;
  add.vecE = {1, 1};
  vqc_VecMapArrChnVecMap chain;
  chain.vecMapArrE.append(scale);
  chain.vecMapArrE.append(add);
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{3, 5}));
  vqc_VecMapPrlArrVecMap parallel;
  parallel.vecMapArrE = chain.vecMapArrE;
  EXPECT_EQ(Mapped(parallel, {1, 2}), (std::vector<float>{2, 4, 2, 3}));
}

TEST(QuantiserVectorMapsTest, StreamLikeTheirTwins) {
  EXPECT_EQ(TextOf(vqc_IdentityVecMap()), "vqc_IdentityVecMap ");
  EXPECT_EQ(TextOf(vqc_L2NormVecMap()), "vqc_L2NormVecMap 1.00\n");
  const auto pairs = Parse<vqc_PairAvgVecMap>("vqc_PairAvgVecMap 1.00\noffs = 2\n");
  EXPECT_EQ(pairs.offsE, 2);
  EXPECT_TOOLKIT_ERROR(
      Parse<vqc_PrjVecMap>("vqc_PrjVecMap 1.00\nsub space = NULL\ninto sub space = true\n"
                           "adj vec = ets_FloatVec size = 0 (  )\nsub space dim = 3\n"),
      "esm_InStream& vqc_PrjVecMap::read( esm_InStream& inA ):subSpaceDim != -1 no longer "
      "supported");
  const auto chain = Parse<vqc_VecMapPrlArrVecMap>(
      "vqc_VecMapPrlArrVecMap 1.00\nvqc_IdentityVecMap\nvqc_L2NormVecMap 1.00\nend_of_list\n");
  EXPECT_EQ(Mapped(chain, {3, 4}), (std::vector<float>{3, 4, 0.6f, 0.8f}));
  EXPECT_EQ(chain.classId().id(), 0x423006u);

  // Binary holds the vectors as the float-vector objects that text holds, where the operator
  // library's maps hold float arrays.
  vqc_AddVecMap add;
  add.vecE = {1.5f, -2.5f};
  vqc_PrjVecMap projection;
  projection.adjVecE = add.vecE;
  const std::string vector = test_support::Header(ets_FloatVec::staticClassId().id()) +
                             test_support::Bytes(int32_t{2}, 1.5f, -2.5f);
  EXPECT_NE(test_support::BinaryOf(add).find(vector), std::string::npos);
  EXPECT_NE(test_support::BinaryOf(projection).find(vector), std::string::npos);
}

}  // namespace
}  // namespace pictor
