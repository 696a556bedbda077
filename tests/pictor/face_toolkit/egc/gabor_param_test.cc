#include <gtest/gtest.h>

#include <cmath>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/gabor_param.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace ::test_support;

egc_GaborParam Bank(float factor) {
  egc_GaborParam bank;
  bank.createKArr(5, 8, M_PI / 2, factor, 2 * M_PI, 2);
  return bank;
}

TEST(GaborParamTest, GeneratesLevelsOfDirectionsOverHalfATurn) {
  const egc_GaborParam bank = Bank(0.5f);
  ASSERT_EQ(bank.size(), 40);
  EXPECT_TRUE(bank.parametric());
  EXPECT_TRUE(bank.sorted());
  EXPECT_FLOAT_EQ(bank.kArr()[8].x, static_cast<float>(M_PI / 4));
  EXPECT_EQ(bank.kArr()[8].y, 0);
  // cos(pi/2) rounds to a tiny non-zero x.
  EXPECT_NE(bank.kArr()[12].x, 0);
  EXPECT_FLOAT_EQ(bank.kArr()[12].y, static_cast<float>(M_PI / 4));
  EXPECT_FLOAT_EQ(bank.kLengthArr()[39], static_cast<float>(M_PI / 2 / 16));
}

TEST(GaborParamTest, FindsLevelBoundariesOfSortedBanks) {
  const egc_GaborParam bank = Bank(0.7f);
  EXPECT_EQ(bank.highLevelBeginIndex(0), 0);
  EXPECT_EQ(bank.highLevelBeginIndex(2), 16);
  EXPECT_EQ(bank.lowLevelEndIndex(1), 32);
  EXPECT_EQ(bank.lowLevelEndIndex(0), 40);

  const egc_GaborParam single = Bank(1);
  EXPECT_EQ(single.highLevelBeginIndex(1), 40);
  EXPECT_EQ(single.lowLevelEndIndex(1), 0);

  const egc_GaborParam rising = Bank(1.25f);
  EXPECT_FALSE(rising.sorted());
  EXPECT_TOOLKIT_ERROR(rising.highLevelBeginIndex(1), "parameters are not sorted");
  EXPECT_TOOLKIT_ERROR(rising.lowLevelEndIndex(1), "parameter are not sorted");
}

TEST(GaborParamTest, ComparesParametricBanksWithinARelativeTenThousandth) {
  egc_GaborParam a;
  egc_GaborParam b;
  egc_GaborParam c;
  a.createKArr(2, 4, 1.0, 0.5, 3, 2);
  b.createKArr(2, 4, 1.00005, 0.5, 3, 2);
  c.createKArr(2, 4, 1.0002, 0.5, 3, 2);
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);
  egc_GaborParam otherPrecision;
  otherPrecision.createKArr(2, 4, 1.0, 0.5, 3, 5);
  EXPECT_FALSE(a == otherPrecision);
  EXPECT_TRUE(a.isCompatible(otherPrecision));

  // Banks given entry by entry compare their wave vectors too.
  egc_GaborParam first;
  first.size(1);
  first.setKernel(0, ets_Float2DVec(1, 0), 2, 1);
  egc_GaborParam turned = first;
  turned.setKernel(0, ets_Float2DVec(0, 1), 2, 1);
  EXPECT_TRUE(first == egc_GaborParam(first));
  EXPECT_FALSE(first == turned);
  EXPECT_FALSE(first.isCompatible(turned));
}

TEST(GaborParamTest, StoresTheShorterFormAndRecomputesWhatIsDerived) {
  egc_initLib();
  const egc_GaborParam bank = Bank(0.5f);
  EXPECT_EQ(TextOf(bank),
            "egc_GaborParam 1.00\nlevels =     5\ndirections = 8\nmaximum =    1.5708\n"
            "factor =     0.5\nsigma =      6.28319\nprecision =  2\n");
  for (const std::string& bytes : {TextOf(bank), BinaryOf(bank)}) {
    const auto read = Parse<egc_GaborParam>(bytes);
    EXPECT_TRUE(read == bank);
    EXPECT_EQ(read.size(), 40);
  }

  // Any kernel set by hand turns the bank into its array form; text recomputes the sorted flag,
  // which tolerates a rise below 0.1%.
  egc_GaborParam arrays;
  arrays.size(2);
  arrays.setKernel(0, ets_Float2DVec(1, 0), 2, 1);
  arrays.setKernel(1, ets_Float2DVec(1.0005f, 0), 2, 1);
  EXPECT_FALSE(arrays.parametric());
  const auto read = Parse<egc_GaborParam>(TextOf(arrays));
  EXPECT_FALSE(read.parametric());
  EXPECT_TRUE(read.sorted());
  EXPECT_FLOAT_EQ(read.kLengthArr()[1], 1.0005f);

  // A cleared parametric bank still writes its six numbers.
  egc_GaborParam cleared = bank;
  cleared.clear();
  EXPECT_EQ(Parse<egc_GaborParam>(TextOf(cleared)).size(), 40);
}

TEST(GaborParamTest, RefusesArraysOfDifferentSizes) {
  egc_initLib();
  egc_GaborParam arrays;
  arrays.size(1);
  arrays.setKernel(0, ets_Float2DVec(1, 0), 2, 1);
  std::string text = TextOf(arrays);
  const std::string sigmas = TextOf(arrays.sigmaArr());
  text.replace(text.find(sigmas), sigmas.size(), TextOf(ebs_FloatArr()));
  EXPECT_TOOLKIT_ERROR(Parse<egc_GaborParam>(text), "1 wave vectors, 0 sigmas");
}

}  // namespace
}  // namespace pictor
