#include "pictor/face_toolkit/vfs/composite_maps.h"

#include <gmock/gmock.h>

#include "pictor/face_toolkit/est/kernels.h"
#include "pictor/face_toolkit/vfs/elementary_maps.h"
#include "pictor/face_toolkit/vfs/kernel_map.h"
#include "pictor/face_toolkit/vfs/scalar_maps.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;
using testing::IsEmpty;

vfs_TransVecMap Shift(ets_FloatVec offset) {
  vfs_TransVecMap map;
  map.vecE = offset;
  return map;
}

// value times the first element of a two-element input.
vfs_KernelScalarMap Constant(float value) {
  vfs_KernelScalarMap map;
  map.kernelE = est_IdentityKernel();
  map.vecE = {value, 0};
  return map;
}

TEST(SplitMap, MapsTwoPossiblyOverlappingSlices) {
  vfs_SplitMap split;
  split.size1E = 2;
  split.offs2E = 1;
  split.size2E = 3;
  EXPECT_THAT(split.apply({1, 2, 3, 4}), IsEmpty());
  split.map1E = vfs_IdentityMap();
  split.map2E = Shift({10, 10, 10});
  EXPECT_THAT(split.apply({1, 2, 3, 4}), ElementsAre(1, 2, 12, 13, 14));

  split.map2E.release();
  EXPECT_TOOLKIT_ERROR(split.apply({1, 2, 3}),
                       "const ets_VectorMap& vfs_SplitMap::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\ninput vector size too small");
  EXPECT_EQ(BinaryOf(Parse<vfs_SplitMap>(TextOf(split))), BinaryOf(split));
}

TEST(LocalMapArr, MapsConsecutiveBlocks) {
  vfs_LocalMapArr local;
  local.sizeArrE = {2, 3};
  local.mapArrE.append(vfs_IdentityMap());
  local.mapArrE.append();
  EXPECT_THAT(local.apply({1, 2, 3, 4, 5}), ElementsAre(1, 2));
  local.mapArrE[1] = Shift({1, 1, 1});
  EXPECT_THAT(local.apply({1, 2, 3, 4, 5}), ElementsAre(1, 2, 4, 5, 6));
  EXPECT_TOOLKIT_ERROR(local.apply({1, 2, 3, 4, 5, 6}),
                       "const ets_VectorMap& vfs_LocalMapArr::map( const ets_FloatVec& inVecA, "
                       "ets_FloatVec& outVecA ) const:\n input vector size (6) differs from local "
                       "size sum (5)");
  local.mapArrE.size(1, true);
  EXPECT_TOOLKIT_ERROR(local.apply({1, 2, 3, 4, 5}), "1 maps for 2 local blocks");
  local.clear();
  EXPECT_THAT(local.apply({}), IsEmpty());
}

TEST(BiMap, BlendsTwoMapsByAnUnclampedWeight) {
  vfs_BiMap blend;
  EXPECT_TOOLKIT_ERROR(blend.apply({1, 2}), "Missing or incorrect scalar map");
  blend.scalarMapE = Constant(0.25f);
  blend.mapQE = est_IdentityKernel();
  EXPECT_TOOLKIT_ERROR(blend.apply({1, 2}), "Missing or incorrect vector map 1");
  blend.mapQE = vfs_IdentityMap();
  EXPECT_TOOLKIT_ERROR(blend.apply({1, 2}), "Missing or incorrect vector map 2");
  blend.mapRE = Shift({4, 8});

  // The weight is the input's first element times the constant.
  EXPECT_THAT(blend.apply({1, 2}), ElementsAre(4, 8));
  blend.scalarMapE = Constant(1.5f);
  EXPECT_THAT(blend.apply({1, 2}), ElementsAre(-1, -2));

  // Both pre maps shift the input: the weight 0.5 comes from (2, 2), the blend from (0, 4).
  blend.weightPreMapE = Shift({1, 0});
  blend.mainPreMapE = Shift({-1, 2});
  blend.scalarMapE = Constant(0.25f);
  EXPECT_THAT(blend.apply({1, 2}), ElementsAre(FloatEq(2), FloatEq(8)));
  blend.clear();
  EXPECT_TRUE(blend.scalarMapE.empty());
  EXPECT_FALSE(blend.mainPreMapE.empty());
}

// Two shifts, weighted by the input's first and second element.
vfs_KernelMap TwoShifts() {
  vfs_KernelMap mixture;
  mixture.vecArrE = {{1, 0}, {0, 1}};
  mixture.kernelArrE.append(est_IdentityKernel());
  mixture.mapArrE.append(Shift({1, 0}));
  mixture.mapArrE.append(Shift({0, 1}));
  return mixture;
}

TEST(KernelMap, IsTheKernelWeightedMeanOfItsMaps) {
  vfs_KernelMap mixture = TwoShifts();
  // Weights 3 and 1: 0.75 (4, 1) + 0.25 (3, 2).
  EXPECT_THAT(mixture.apply({3, 1}), ElementsAre(FloatEq(3.75f), FloatEq(1.25f)));

  mixture.fixedMapE = Shift({0, -4});
  mixture.fixedWeightE = 2;
  mixture.bypassWeightE = 2;
  // Weights 3, 1, 2 and 2 of 8: (4, 1), (3, 2), (3, -3) and the input (3, 1).
  EXPECT_THAT(mixture.apply({3, 1}), ElementsAre(FloatEq(3.375f), FloatEq(0.125f)));

  mixture = TwoShifts();
  mixture.sphericE = true;
  // 0.75 (4, 1) / sqrt 17 + 0.25 (3, 2) / sqrt 13, scaled to length 1.
  const double x = 3 / std::sqrt(17.0) + 0.75 / std::sqrt(13.0);
  const double y = 0.75 / std::sqrt(17.0) + 0.5 / std::sqrt(13.0);
  const double length = std::hypot(x, y);
  EXPECT_THAT(mixture.apply({3, 1}), ElementsAre(FloatEq(x / length), FloatEq(y / length)));
}

TEST(KernelMap, HandlesZeroWeightsAppendingAndSharedKernels) {
  vfs_KernelMap mixture = TwoShifts();
  mixture.sphericE = true;
  EXPECT_THAT(mixture.apply({0, 0}), ElementsAre(0, 0));

  mixture = TwoShifts();
  mixture.additiveE = false;
  mixture.bypassWeightE = 0.5f;
  mixture.vecArrE = {{1, 0, 0, 0}, {0, 1, 0, 0}};
  mixture.mapArrE[0] = vfs_IdentityMap();
  mixture.mapArrE[1] = vfs_IdentityMap();
  EXPECT_EQ(mixture.apply({1, 1, 2, 2}).size(), 12);

  vfs_KernelMap three = TwoShifts();
  three.vecArrE = {{1, 0}, {0, 1}, {1, 1}};
  three.mapArrE.append(Shift({2, 2}));
  // Weights 1, 2 and 3 from the one kernel: ((2, 2) + 2 (1, 3) + 3 (3, 4)) / 6.
  EXPECT_THAT(three.apply({1, 2}), ElementsAre(FloatEq(13 / 6.0f), FloatEq(20 / 6.0f)));
  three.vecArrE.size(2);
  EXPECT_TOOLKIT_ERROR(three.apply({1, 2}), "2 prototype vectors for 3 maps");
  three.kernelArrE.clear();
  EXPECT_TOOLKIT_ERROR(three.apply({1, 2}), "3 maps but no kernel");
  EXPECT_EQ(TextOf(Parse<vfs_KernelMap>(TextOf(TwoShifts()))), TextOf(TwoShifts()));
}

}  // namespace
}  // namespace pictor
