#include "pictor/face_toolkit/vde/module_commands.h"

#include <gtest/gtest.h>

#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

TEST(ModuleCommandsTest, ReadsTheArgumentBlocks) {
  EXPECT_EQ(vde_moduleCommand("set scale range"), vde_ModuleCommand::kRange);
  EXPECT_EQ(vde_moduleCommand("set Range"), vde_ModuleCommand::kNone);

  const float inverted[] = {40, 20};
  const vde_Range raised = vde_readRange(inverted);
  EXPECT_EQ(raised.min, 40);
  EXPECT_EQ(raised.max, 40);

  const vde_Range roll = vde_rollRange(30);
  EXPECT_EQ(roll.min, -30);
  EXPECT_EQ(roll.max, 60);

  const int32_t line[] = {10, 10, 10, 50};
  EXPECT_EQ(vde_readRegion(line, "f").y2(), 50);
  const int32_t crossed[] = {11, 10, 10, 50};
  EXPECT_TOOLKIT_ERROR(vde_readRegion(crossed, "f"),
                       "f:\nInvalid scan region: xMin = 11, yMin = 10, xMax = 10, yMax = 50");
}

}  // namespace
}  // namespace pictor
