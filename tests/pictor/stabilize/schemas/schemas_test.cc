#include <gtest/gtest.h>

#include "pictor/stabilize/schemas/stabilize_images.pb.h"

namespace video::stabilization {
namespace {

TEST(Schemas, NestedFieldsAndExtensionsKeepTheirNumbers) {
  // Field 1 { field 14 = 2 }, field 22 = 3, and a field 22 of 9, which is no selection mode.
  StabilizeImagesOptions options;
  ASSERT_TRUE(options.ParseFromString("\x0a\x02\x70\x02\xb0\x01\x03\xb0\x01\x09"));
  EXPECT_EQ(options.motion_analysis_options().analysis_policy(),
            MotionAnalysisOptions::ANALYSIS_POLICY_LOW_RESOLUTION);
  EXPECT_EQ(options.selection_mode(), StabilizeImagesOptions::SELECTION_FRAMES);

  // Extension 52474131 { field 1 = 1 }.
  PathSolverOptions solver;
  solver.MutableExtension(PathSolverL1Options::ext)->set_lp_solver(PathSolverL1Options::CLP);
  EXPECT_EQ(solver.SerializeAsString(), "\x9a\x91\x96\xc8\x01\x02\x08\x01");
}

TEST(Schemas, MergingOptionsIntoThemselvesEndsTheProcess) {
  StabilizeImagesOptions options;
  options.mutable_motion_analysis_options();
  EXPECT_DEATH(options.MergeFrom(options),
               "CHECK failed: false: pictor/stabilize/schemas/stabilize_images\\.pb\\.cc:[0-9]+");
}

}  // namespace
}  // namespace video::stabilization
