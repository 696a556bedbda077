#include "pictor/face_toolkit/vfs/sim_normers.h"

#include <gmock/gmock.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using testing::ElementsAre;
using testing::FloatEq;

ebs_FloatArr Normalized(const vfs_SimNormer& normer, ebs_FloatArr sims) {
  normer.normalize(sims);
  return sims;
}

TEST(SimNormers, CentreTheMeanOrTheTopQuarterOnOneHalf) {
  EXPECT_THAT(Normalized(vfs_AvgSimNormer(), {0.2f, 0.4f, 0.6f}),
              ElementsAre(FloatEq(0.4f), FloatEq(0.5f), FloatEq(0.6f)));
  EXPECT_THAT(Normalized(vfs_MaxQSimNormer(), {0.1f, 0.9f, 0.3f}), ElementsAre(0.1f, 0.9f, 0.3f));
  // The two largest of eight average 0.8.
  EXPECT_THAT(Normalized(vfs_MaxQSimNormer(), {0.1f, 0.9f, 0.2f, 0.3f, 0.7f, 0, 0.4f, 0.5f}),
              ElementsAre(FloatEq(0.15f), FloatEq(0.55f), FloatEq(0.2f), FloatEq(0.25f),
                          FloatEq(0.45f), FloatEq(0.1f), FloatEq(0.3f), FloatEq(0.35f)));

  WarningRecorder warnings;
  EXPECT_TRUE(Normalized(vfs_AvgSimNormer(), {}).empty());
  EXPECT_THAT(warnings.warnings(), ElementsAre(testing::HasSubstr("array is empty")));
}

TEST(SimNormers, ScaleToTheirFactorAndLeaveUselessStatisticsAlone) {
  EXPECT_THAT(Normalized(vfs_L1SimNormer(), {1, -1, 2}), ElementsAre(0.1875f, -0.1875f, 0.375f));
  EXPECT_THAT(Normalized(vfs_L1SimNormer(), {0, 0}), ElementsAre(0, 0));

  const ebs_FloatArr l2 = Normalized(vfs_L2SimNormer(), {3, -4, 0, 1});
  double meanSquare = 0;
  for (const float sim : l2) meanSquare += sim * sim / 4.0;
  EXPECT_NEAR(std::sqrt(meanSquare), 0.25, 1e-7);
  EXPECT_FLOAT_EQ(l2[0] / l2[1], -0.75f);
  EXPECT_THAT(Normalized(vfs_L2SimNormer(), {0, 0, 0}), ElementsAre(0, 0, 0));

  // The spread of (1, 2, 3, 4) is sqrt(1.25); the mean is not removed.
  const float factor = 0.1f / std::sqrt(1.25f);
  EXPECT_THAT(
      Normalized(vfs_StdDevSimNormer(), {1, 2, 3, 4}),
      ElementsAre(FloatEq(factor), FloatEq(2 * factor), FloatEq(3 * factor), FloatEq(4 * factor)));
  EXPECT_THAT(Normalized(vfs_StdDevSimNormer(), {0.7f, 0.7f, 0.7f}), ElementsAre(0.7f, 0.7f, 0.7f));

  for (const vfs_SimNormer* normer : std::initializer_list<const vfs_SimNormer*>{
           new vfs_DummySimNormer, new vfs_MaxQSimNormer, new vfs_L1SimNormer, new vfs_L2SimNormer,
           new vfs_StdDevSimNormer, new vfs_SimNormerArr}) {
    EXPECT_TRUE(Normalized(*normer, {}).empty()) << normer->className();
    delete normer;
  }
}

TEST(WindowSimNormer, NormalisesOnlyTheHalfOpenWindow) {
  vfs_WindowSimNormer window;
  EXPECT_THAT(Normalized(window, {0.2f, 0.4f}), ElementsAre(0.2f, 0.4f));

  window.simNormerE = vfs_AvgSimNormer();
  // 0, 0.2 and 0.4 average 0.2; 1 and -1 are outside.
  EXPECT_THAT(Normalized(window, {0, 1, 0.2f, -1, 0.4f}),
              ElementsAre(FloatEq(0.4f), 1, FloatEq(0.5f), -1, FloatEq(0.6f)));

  // In [2, 4) the values 2.5 and 3.5 become 0.25 and 0.75, then 0.375 and 0.625.
  window.minSimE = 2;
  window.maxSimE = 4;
  EXPECT_THAT(Normalized(window, {2.5f, 3.5f, NAN, 4}),
              ElementsAre(FloatEq(2.75f), FloatEq(3.25f), testing::IsNan(), 4));
}

TEST(SimNormerArr, AppliesItsNormalisersInOrder) {
  vfs_SimNormerArr chain;
  chain.arrE.append(vfs_L1SimNormer());
  chain.arrE.append(vfs_AvgSimNormer());
  // L1 gives (0.1875, -0.1875, 0.375), whose mean is 0.125.
  EXPECT_THAT(Normalized(chain, {1, -1, 2}),
              ElementsAre(FloatEq(0.53125f), FloatEq(0.34375f), FloatEq(0.625f)));
}

TEST(SimNormers, StoreTheirFieldsAndRefuseNewerVersions) {
  vfs_WindowSimNormer window;
  window.minSimE = 0.5f;
  window.simNormerE = vfs_L2SimNormer();
  EXPECT_EQ(TextOf(window),
            "vfs_WindowSimNormer 1.00\nmin sim = 0.5\nmax sim = 1\nsim normer = ebs_ObjectRef to "
            "vfs_L2SimNormer 1.00\nfactor = 0.25\n\n");
  const auto read = Parse<vfs_WindowSimNormer>(BinaryOf(window));
  EXPECT_EQ(BinaryOf(read), BinaryOf(window));

  EXPECT_TOOLKIT_ERROR(Parse<vfs_L2SimNormer>("vfs_L2SimNormer 1.01 factor = 2"), "newer");
  EXPECT_TOOLKIT_ERROR(Parse<vfs_L2SimNormer>(Header(vfs_L2SimNormer::staticClassId().id()) +
                                              Bytes(int32_t{101}, 2.0f)),
                       "newer");
  EXPECT_TOOLKIT_ERROR(vfs_L1SimNormer().assignFrom(vfs_L2SimNormer()),
                       "ebs_Object& vfs_L1SimNormer::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'vfs_L2SimNormer&' into 'vfs_L1SimNormer&'");
  EXPECT_TRUE(vfs_L1SimNormer() == vfs_AvgSimNormer());
}

TEST(VfsLibrary, CreatesItsClassesByIdButNotTheAbstractOrUnbuiltOnes) {
  const uint32_t library = 0x413 << 12;
  const ebs_ObjectPtr normer(ebs_ObjectPtr::adopt(vfs_create(library | 20)));
  EXPECT_STREQ(normer->className(), "vfs_L2SimNormer");
  EXPECT_TOOLKIT_ERROR(vfs_create(library | 15),
                       "ebs_Object* vfs_create( uint32 classIdA ): creation of class "
                       "'vfs_LdcScalarMap' is disabled or not implemented");
  EXPECT_TOOLKIT_ERROR(vfs_create(library | 17), "'vfs_SimNormer' is disabled");
  EXPECT_TOOLKIT_ERROR(vfs_create(library | 27),
                       "ebs_Object* vfs_create( uint32 classIdA ): cannot create class of type "
                       "number '4272155' class is not registred");
}

}  // namespace
}  // namespace pictor
