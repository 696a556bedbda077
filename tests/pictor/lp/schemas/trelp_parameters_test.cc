#include "pictor/lp/schemas/trelp_parameters.pb.h"

#include <gtest/gtest.h>

namespace optimization::trelp {
namespace {

// Set fields of the source override, and a merge of the parameters into themselves is fatal.
TEST(TrelpParametersTest, MergingIntoItselfEndsTheProcess) {
  TrelpParameters parameters;
  TrelpParameters overrides;
  overrides.set_enable_scaling(false);
  parameters.MergeFrom(overrides);
  EXPECT_TRUE(parameters.has_enable_scaling());
  EXPECT_DEATH(parameters.MergeFrom(parameters),
               "CHECK failed: false: pictor/lp/schemas/trelp_parameters\\.pb\\.cc:[0-9]+");
}

}  // namespace
}  // namespace optimization::trelp
