// Sequence selection: thresholds from the burst's median motion, and the runs it keeps.

#include "pictor/stabilize/selection/sequence_selection.h"

#include <gmock/gmock.h>

#include "pictor/stabilize/motion/models/motion_models.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

CameraMotion Motion(float magnitude, CameraMotion::Type type = CameraMotion::VALID) {
  CameraMotion motion;
  motion.set_type(type);
  motion.set_average_magnitude(magnitude);
  *motion.mutable_linear_similarity() = LinearSimilarityAdapter::FromParameters(0, 0, 1, 0);
  return motion;
}

TEST(SequenceSelection, ValidMotionsAreBoundedByTheDiagonalOrTheMedian) {
  SequenceSelectionOptions options;
  options.set_check_discontinuities(true);
  SequenceSelection selection(options, 1920, 1080);
  // D = 2202, so the fixed bound is 0.11 * 2202 = 242.2; the median 6 gives only 24.
  ASSERT_TRUE(selection.Initialize({Motion(0), Motion(2), Motion(8), Motion(4), Motion(6)}, false));
  EXPECT_TRUE(selection.IsContinuous(Motion(242), 1));
  EXPECT_FALSE(selection.IsContinuous(Motion(243), 1));
  EXPECT_TRUE(selection.IsContinuous(Motion(480), 2));
  EXPECT_FALSE(selection.IsContinuous(Motion(0, CameraMotion::INVALID), 1));

  // A large median raises the bound: magnitudes 100 .. 400 have median 300, bound 1200.
  ASSERT_TRUE(
      selection.Initialize({Motion(0), Motion(100), Motion(400), Motion(200), Motion(300)}, false));
  EXPECT_TRUE(selection.IsContinuous(Motion(1200), 1));
  EXPECT_FALSE(selection.IsContinuous(Motion(1201), 1));
}

TEST(SequenceSelection, TheLongestRunGrowsByItsLongerNeighbourUntilLongEnough) {
  SequenceSelectionOptions options;
  options.set_min_sequence_fraction(0.5f);
  SequenceSelection selection(options, 640, 480);
  std::vector<CameraMotion> motions(10, Motion(1));
  motions[3] = Motion(1000);
  motions[7] = Motion(1000);
  ASSERT_TRUE(selection.Initialize(motions, false));
  std::vector<int> kept;
  EXPECT_EQ(selection.SelectContinuousSequence(motions, &kept), SELECTION_OK);
  EXPECT_THAT(kept, ElementsAre(3, 4, 5, 6, 7, 8, 9));
}

TEST(SequenceSelection, RefusesWhatItCannotJudge) {
  SequenceSelectionOptions options;
  options.set_only_accept_zero_motion(true);
  SequenceSelection selection(options, 640, 480);
  std::string log = Logged([&] { EXPECT_FALSE(selection.IsContinuous(Motion(0), 1)); });
  EXPECT_THAT(log, HasSubstr("SequenceSelection needs to be initialized."));
  log = Logged([&] { EXPECT_FALSE(selection.Initialize({Motion(0)}, true)); });
  EXPECT_THAT(log, HasSubstr("only_accept_zero_motion and close_loop are incompatible."));
  ASSERT_TRUE(selection.Initialize({Motion(0)}, false));
  std::vector<int> kept;
  EXPECT_EQ(selection.SelectZeroMotionSequence({Motion(0)}, {}, &kept), SELECTION_ERROR);
}

CropTransform Crop(float dx, float dy) {
  CropTransform crop;
  *crop.mutable_transform() = HomographyAdapter::From(TranslationAdapter::FromParameters(dx, dy));
  return crop;
}

TEST(SequenceSelection, ResidualDriftOpensALoopAndRejectsABurst) {
  SequenceSelectionOptions options;
  options.set_check_residual_drift(true);
  SequenceSelection selection(options, 300, 400);  // Diagonal 500.
  std::vector<CameraMotion> motions(3, Motion(0));
  ASSERT_TRUE(selection.Initialize(motions, true));
  // The crops move right but the camera holds still: residuals of 100 and 100 pixels.
  const std::vector<CropTransform> drifting = {Crop(0, 0), Crop(100, 0), Crop(200, 0)};
  EXPECT_EQ(selection.JudgeResidualMotion(motions, drifting, true),
            SELECTION_OK | SELECTION_OPEN_LOOP);
  EXPECT_EQ(selection.JudgeResidualMotion(motions, {Crop(0, 0), Crop(200, 0), Crop(400, 0)}, false),
            SELECTION_OK | SELECTION_REJECT);
  EXPECT_EQ(selection.JudgeResidualMotion(motions, {Crop(0, 0), Crop(1, 0), Crop(2, 0)}, true),
            SELECTION_OK);
}

}  // namespace
}  // namespace video::stabilization
