#include "pictor/face_toolkit/vfs/scalar_maps.h"

#include <gmock/gmock.h>

#include "pictor/face_toolkit/est/kernels.h"
#include "pictor/face_toolkit/evc/float_cue.h"
#include "pictor/face_toolkit/vfs/relators.h"
#include "pictor/face_toolkit/vfs/sim_normers.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;
using testing::IsEmpty;

// A scalar map whose value is its weights' dot product with the input.
vfs_KernelScalarMap Linear(ets_FloatVec weights) {
  vfs_KernelScalarMap map;
  map.kernelE = est_IdentityKernel();
  map.vecE = weights;
  return map;
}

TEST(CascadeMap, AveragesHalfMarginsAndRejectsAtTheFirstNegativeOne) {
  vfs_CascadeMap cascade;
  EXPECT_EQ(cascade.map({7}), 1);
  cascade.mapArrE.append(Linear({0.9f}));
  cascade.mapArrE.append(Linear({0.7f}));
  cascade.thrArrE = {0.5f, 0.5f};
  EXPECT_FLOAT_EQ(cascade.map({1}), 0.15f);
  cascade.mapArrE[1] = Linear({0.3f});
  EXPECT_FLOAT_EQ(cascade.map({1}), -0.9f);
  cascade.thrArrE = {0.5f};
  EXPECT_TOOLKIT_ERROR(cascade.map({1}), "1 thresholds for 2 stages");
}

TEST(Hist2DScalarMap, ReadsTheTableCellOfBothProjections) {
  vfs_Hist2DScalarMap table;
  table.vxE = {1, 0};
  table.vyE = {0, 1};
  EXPECT_TOOLKIT_ERROR(table.map({0, 0}), "conf image is empty");
  table.confImageE.size(3, 3);
  for (int i = 0; i < 9; ++i) table.confImageE.data()[i] = 10 * i;
  table.confImageE.row(0)[2] = 255;
  EXPECT_EQ(table.map({0, 0}), 40 / 256.0f);
  EXPECT_EQ(table.map({5, -5}), 0.99609375f);  // last column, first row
  table.txE = 1;
  table.tyE = -1;
  EXPECT_EQ(table.map({0, 0}), 60 / 256.0f);  // first column, last row
  EXPECT_TOOLKIT_ERROR(table.map({0}), "argument has size 1 - it should be 2");

  // 0.5 of three cell steps is 1.5, which rounds to the even cell 2.
  table.confImageE.size(4, 1);
  for (int i = 0; i < 4; ++i) table.confImageE.data()[i] = i;
  table.txE = 0;
  EXPECT_EQ(table.map({0, 0}), 2 / 256.0f);
  EXPECT_EQ(TextOf(Parse<vfs_Hist2DScalarMap>(TextOf(table))), TextOf(table));

  // Past 32768 columns the 16-bit cell number wraps; such a cell is refused, not read.
  table.confImageE.size(40000, 1);
  table.confImageE.fill(1);
  EXPECT_EQ(table.map({-0.2f, 0}), 1 / 256.0f);  // cell 16000
  EXPECT_TOOLKIT_ERROR(table.map({0.9f, 0}), "outside the 40000 x 1 conf image");
}

TEST(KernelScalarMap, RelatesTheInputToItsVector) {
  vfs_KernelScalarMap map;
  EXPECT_THROW(map.map({1}), ert_Error);
  est_FermiKernel fermi;
  fermi.thresholdE = 1;
  map.kernelE = fermi;
  map.vecE = {2, 0};
  EXPECT_FLOAT_EQ(map.map({1, 5}), 1 / (1 + std::exp(-1.0f)));
  EXPECT_EQ(BinaryOf(Parse<vfs_KernelScalarMap>(BinaryOf(map))), BinaryOf(map));
}

evc_FloatCue Cue(ets_FloatVec vec) {
  evc_FloatCue cue;
  cue.vecE = vec;
  return cue;
}

TEST(ScalarMapRelator, ScoresTheRelationVectorOrSumsIt) {
  vfs_ScalarMapRelator relator;
  // The relation vector of two float cues is (1 * 3, 2 * 4).
  EXPECT_EQ(relator.sim(Cue({1, 2}), Cue({3, 4})), 11);
  relator.scalarMapE = Linear({-1 / 11.0f, 0});
  EXPECT_FLOAT_EQ(relator.sim(Cue({1, 2}), Cue({11, 4})), 0);
  relator.scalarMapE = Linear({0, 0.125f});
  EXPECT_FLOAT_EQ(relator.sim(Cue({1, 2}), Cue({3, 4})), 1);
  EXPECT_EQ(TextOf(Parse<vfs_ScalarMapRelator>(TextOf(relator))), TextOf(relator));
}

TEST(RelatorSimNormerArrRelator, ComparesWithEveryCueThenNormalises) {
  vfs_RelatorSimNormerArrRelator arr;
  ebs_ObjectArr gallery;
  ebs_FloatArr similarities{5};
  arr.sim(Cue({1}), gallery, similarities);
  EXPECT_THAT(similarities, IsEmpty());

  gallery.append(Cue({1, -1}));
  gallery.append(Cue({0, 2}));
  gallery.append(Cue({3, 0}));
  arr.relatorE = vfs_ScalarMapRelator();
  arr.sim(Cue({1, 2}), gallery, similarities);
  EXPECT_THAT(similarities, ElementsAre(-1, 4, 3));

  arr.simNormerE = vfs_L1SimNormer();
  arr.sim(Cue({1, 2}), gallery, similarities);
  EXPECT_THAT(similarities, ElementsAre(FloatEq(-0.09375f), FloatEq(0.375f), FloatEq(0.28125f)));

  // Without a relator the cues compare themselves.
  arr.relatorE.release();
  arr.simNormerE.release();
  arr.sim(Cue({1, 0}), gallery, similarities);
  ASSERT_EQ(similarities.size(), 3);
  EXPECT_FLOAT_EQ(similarities[2], Cue({1, 0}).sim(Cue({3, 0})));

  EXPECT_EQ(
      TextOf(arr),
      "vfs_RelatorSimNormerArrRelator 1.00\n1.00\nrelator =    ebs_ObjectRef to NULL \nsim normer "
      "= ebs_ObjectRef to NULL \n");
}

}  // namespace
}  // namespace pictor
