#include <gmock/gmock.h>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egc/net_train_param.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {

namespace {

// Stand-ins for classes that derive from the records.
class DerivedTrainParam : public enn_TrainParam {
  EBS_CLASS(DerivedTrainParam, enn_TrainParam);

 public:
  DerivedTrainParam() = default;
};

class DerivedScheme : public enn_ActivityScheme {
  EBS_CLASS(DerivedScheme, enn_ActivityScheme);

 public:
  DerivedScheme() = default;
};

EBS_DEFINE_UNLISTED_CLASS(DerivedTrainParam);
EBS_DEFINE_UNLISTED_CLASS(DerivedScheme);
void DerivedTrainParam::describe(ebs_Schema<Self>&) {}
void DerivedScheme::describe(ebs_Schema<Self>&) {}

using namespace test_support;
using testing::HasSubstr;

TEST(TrainDataParam, StartsWithTheUsualFaceImageSetUp) {
  const std::string text = TextOf(egc_TrainDataParam());
  EXPECT_THAT(text, testing::StartsWith(
                        "egc_TrainDataParam 1.00\nimage width =  128\nimage height = 128\n"
                        "gt alt type =  ets_RIGID_MIRROR\npg alt type =  ets_RIGID_MIRROR\n"
                        "pg rbf type =  ege_RBF_LINEAR\nscale factor = 1\ngabor param =  "));
  egc_TrainDataParam param;
  param.pgAltTypeE = ets_RIGID;
  param.gaborParamE = jet_support::SmallBank();
  for (const std::string& form : {TextOf(param), BinaryOf(param)}) {
    EXPECT_EQ(Parse<egc_TrainDataParam>(form), param);
  }
  EXPECT_NE(egc_TrainDataParam(), param);
}

TEST(TrainParam, EqualsOnlyItsOwnClassAndReadsTheOldShortForm) {
  EXPECT_EQ(enn_TrainParam(), enn_TrainParam());
  EXPECT_NE(enn_TrainParam(), DerivedTrainParam());
  EXPECT_NE(DerivedTrainParam(), enn_TrainParam());
  EXPECT_EQ(enn_ActivityScheme(), DerivedScheme());
  EXPECT_EQ(DerivedScheme(), enn_ActivityScheme());

  const auto old = Parse<enn_TrainParam>(
      "enn_TrainParam 1.00 no improve epochs = 7 max epochs = 9 min error = 0.5");
  EXPECT_EQ(old.maxEpochsE, 9);
  EXPECT_EQ(old.minErrorE, 0.5f);
  EXPECT_EQ(old.testFractionE, 0.25f);
  EXPECT_TRUE(old.shuffleE);
  EXPECT_TOOLKIT_ERROR(enn_TrainParam().assignFrom(enn_ActivityScheme()),
                       "ebs_Object& enn_TrainParam::operator=( const ebs_Object& objectA ): cannot "
                       "convert class 'enn_ActivityScheme&' into 'enn_TrainParam&'");
  EXPECT_TOOLKIT_ERROR(enn_ActivityScheme().assignFrom(enn_TrainParam()),
                       "ebs_Object& enn_ActivityScheme::operator=( const ebs_Object& objectA ) : "
                       "cannot convert");
}

TEST(NetGraphTrainParam, ComparesAndStoresEveryMember) {
  egc_NetGraphTrainParam param;
  param.trainDataParamE.gaborParamE = jet_support::SmallBank();
  param.activitySchemeE.positionsE = 5;
  param.learnParamE.momentumFactorE = 0.5f;
  param.rawNodeNetE.addLayer(3);
  const std::string text = TextOf(param);
  EXPECT_THAT(text, HasSubstr("\nraw node net =     enn_MlpNet 1.01\n"));
  for (const std::string& form : {text, BinaryOf(param)}) {
    const auto read = Parse<egc_NetGraphTrainParam>(form);
    EXPECT_EQ(read, param);
    EXPECT_EQ(read.rawNodeNetE.layerCount(), 1);
  }
  egc_NetGraphTrainParam other = param;
  other.trainParamE.shuffleE = false;
  EXPECT_NE(other, param);
}

TEST(NetIntegrator, ScoresWithItsOwnCopyOfANetwork) {
  enn_MlpNet net;
  net.addLayer(2);
  net.addLayer(1);
  const ebs_FloatArr similarities = {0.5f, 0.75f, 0.25f};
  net.recall(similarities);
  egc_NetIntegrator integrator;
  integrator.assignFrom(net);
  const float before = integrator.integrate(similarities);
  EXPECT_EQ(before, net.recallValue(similarities));
  enn_MlpLearnParam param;
  param.learnFactorE = 5;
  for (int i = 0; i < 5; ++i) net.learn(similarities, 0.9f, param);
  EXPECT_NE(net.recallValue(similarities), before);
  EXPECT_EQ(integrator.integrate(similarities), before);
  EXPECT_EQ(Parse<egc_NetIntegrator>(BinaryOf(integrator)).integrate(similarities), before);

  integrator.clear();
  EXPECT_TOOLKIT_ERROR(integrator.integrate(similarities), "the integrator has no network");
  EXPECT_TOOLKIT_ERROR(integrator.assignFrom(egc_TrainDataParam()),
                       "ebs_Object& egc_NetIntegrator::operator=( const ebs_Object& objectA ) : "
                       "cannot convert class 'egc_TrainDataParam&' into 'egc_NetIntegrator&'");
}

}  // namespace
}  // namespace pictor
