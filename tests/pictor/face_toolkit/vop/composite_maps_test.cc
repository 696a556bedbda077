#include "pictor/face_toolkit/vop/composite_maps.h"

#include <gtest/gtest.h>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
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

ebs_ObjectArr ScaleThenAdd() {
  vop_ScaleVecMap scale;
  scale.factorE = 2;
  vop_AddVecMap add;
  add.vecE = {1, 1};
  ebs_ObjectArr maps;
  maps.append(scale);
  maps.append(add);
  return maps;
}

TEST(OperatorCompositeMapsTest, ChainInTurnAndJoinSideBySide) {
  vop_VecMapArrChnVecMap chain;
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{1, 2}));
  chain.vecMapArrE = ScaleThenAdd();
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{3, 5}));
  std::swap(chain.vecMapArrE[0], chain.vecMapArrE[1]);
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{4, 6}));
  // A middle element passes on its result too.
  chain.vecMapArrE.append(vop_IdentityVecMap());
  std::swap(chain.vecMapArrE[1], chain.vecMapArrE[2]);
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{4, 6}));

  vop_VecMapPrlArrVecMap parallel;
  EXPECT_EQ(Mapped(parallel, {1, 2}), std::vector<float>{});
  parallel.vecMapArrE.append(vop_IdentityVecMap());
  parallel.vecMapArrE.append(vop_SquVecMap());
  EXPECT_EQ(Mapped(parallel, {3}), (std::vector<float>{3, 1, 3, 9}));

  parallel.vecMapArrE.append(ebs_IntArr());
  EXPECT_TOOLKIT_ERROR(parallel.apply({3}), "vecMapArrE[ 2 ] is ebs_IntArr, not a vector map");
}

TEST(OperatorCompositeMapsTest, ReadTheOlderListFormAndWriteTheArray) {
  const auto chain = Parse<vop_VecMapArrChnVecMap>(
      "vop_VecMapArrChnVecMap 1.00\nvop_ScaleVecMap 1.00\nfactor = 2\n"
      "vop_AddVecMap 1.00\nvec = ets_FloatVec size = 2 ( 1, 1 )\nend_of_list\n");
  EXPECT_EQ(chain.vecMapArrE.size(), 2);
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{3, 5}));
  const std::string text = TextOf(chain);
  EXPECT_EQ(text.find("vop_VecMapArrChnVecMap 1.00\nvec map arr = "), 0u) << text;
  EXPECT_EQ(Mapped(Parse<vop_VecMapArrChnVecMap>(text), {1, 2}), (std::vector<float>{3, 5}));
}

TEST(OperatorCompositeMapsTest, OnlyTheChainTakesACollection) {
  const ebs_ObjectArr maps = ScaleThenAdd();
  vop_VecMapArrChnVecMap chain;
  chain = static_cast<const ebs_Object&>(maps);
  EXPECT_EQ(Mapped(chain, {1, 2}), (std::vector<float>{3, 5}));
  ebs_ObjectList list;
  list = static_cast<const ebs_Object&>(maps);
  chain = static_cast<const ebs_Object&>(ebs_ObjectArr());
  chain = static_cast<const ebs_Object&>(list);
  EXPECT_EQ(chain.vecMapArrE.size(), 2);

  vop_VecMapPrlArrVecMap parallel;
  EXPECT_TOOLKIT_ERROR(parallel = static_cast<const ebs_Object&>(maps),
                       "ebs_Object& vop_VecMapPrlArrVecMap::operator=( const ebs_Object& objectA ) "
                       ": cannot convert class 'ebs_ObjectArr&' into 'vop_VecMapPrlArrVecMap&'");
}

}  // namespace
}  // namespace pictor
