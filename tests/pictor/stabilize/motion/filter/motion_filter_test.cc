#include "pictor/stabilize/motion/filter/motion_filter.h"

#include <gmock/gmock.h>

#include <cmath>

#include "pictor/stabilize/motion/models/camera_motion.h"
#include "tests/support/stabilize/logged.h"

namespace video::stabilization {
namespace {

using Motions = std::vector<CameraMotion>;

// One motion per digit, which is its type.
Motions MotionsOf(const std::string& types) {
  Motions motions;
  for (const char type : types) {
    CameraMotion& motion = motions.emplace_back();
    motion.set_type(static_cast<CameraMotion::Type>(type - '0'));
    motion.set_timestamp_usec(motions.size());
    motion.mutable_linear_similarity();
    motion.mutable_homography()->set_h_20(1e-4);
  }
  return motions;
}

Motions Filtered(const MotionFilterOptions& options, Motions motions) {
  MotionFilter(options, 640, 480).ProcessBatch(&motions);
  return motions;
}

std::string TypesOf(const Motions& motions) {
  std::string types;
  for (const CameraMotion& motion : motions) types += '0' + motion.type();
  return types;
}

// An 'x' for every frame that has the flag.
std::string Flagged(const Motions& motions, CameraMotion::Flags flag) {
  std::string marks;
  for (const CameraMotion& motion : motions) marks += HasFlag(motion, flag) ? 'x' : '.';
  return marks;
}

TEST(MotionFilter, SpreadsCappedTypesAndFillsGaps) {
  const std::pair<std::string, std::string> cases[] = {
      {"", ""},
      {"00000400000", "00222422200"},
      {"100000", "111100"},
      {"3" + std::string(24, '0') + "3", "3" + std::string(24, '2') + "3"},
      {"3" + std::string(25, '0') + "3", "3222" + std::string(19, '0') + "2223"}};
  for (const auto& [before, after] : cases) {
    EXPECT_EQ(TypesOf(Filtered({}, MotionsOf(before))), after);
  }

  MotionFilterOptions options;
  options.mutable_type_propagation_options()->set_adaptive_radius(true);
  EXPECT_EQ(TypesOf(Filtered(options, MotionsOf("20000000"))), "22222220");
}

TEST(MotionFilter, RebuildsTheModelsOfADemotedFrame) {
  const CameraMotion demoted = Filtered({}, MotionsOf("13"))[0];
  EXPECT_EQ(demoted.overridden_type(), CameraMotion::UNSTABLE_HOMOG);
  EXPECT_EQ(demoted.homography().h_20(), 0);
}

TEST(MotionFilter, StreamingOutputsEveryMotionOnceWithContextFromBothSides) {
  MotionFilterOptions options;
  options.set_streaming_overlap(4);
  options.mutable_type_propagation_options()->set_fill_type_gaps(false);
  const Motions all = MotionsOf("0000000000004000000000");
  MotionFilter filter(options, 640, 480);
  Motions output;
  for (const auto& [begin, end] : {std::pair{0, 2}, {2, 12}, {12, 22}}) {
    Motions clip(all.begin() + begin, all.begin() + end);
    filter.ProcessStreaming(end == 22, &clip);
    output.insert(output.end(), clip.begin(), clip.end());
  }
  EXPECT_EQ(TypesOf(output), "0000000002224222000000");
  for (size_t i = 0; i < output.size(); ++i) EXPECT_EQ(output[i].timestamp_usec(), i + 1);

  // A flushed filter holds no count of motions already output: a later stream loses none.
  Motions again = MotionsOf("000000");
  filter.ProcessStreaming(true, &again);
  EXPECT_EQ(again.size(), 6);
}

TEST(MotionFilter, FlagsABlurryFrameOnlyIfItMoved) {
  MotionFilterOptions options;
  options.set_detect_blur(true);
  Motions motions = MotionsOf("00000");
  for (CameraMotion& motion : motions) motion.set_blur_score(10);
  motions[2].set_blur_score(30);
  EXPECT_EQ(Flagged(Filtered(options, motions), CameraMotion::FLAG_BLURRY_FRAME), ".....");

  motions[2].mutable_linear_similarity()->set_dx(64);
  motions = Filtered(options, motions);
  EXPECT_EQ(Flagged(motions, CameraMotion::FLAG_BLURRY_FRAME), "..x..");
  EXPECT_EQ(Flagged(motions, CameraMotion::FLAG_SHARP_FRAME), "...x.");  // It has the same view.
  EXPECT_NEAR(motions[2].blurriness(), 3 * std::exp(-0.5 / 2500), 1e-4);
}

TEST(MotionFilter, FlagsAFadeOfAnyLengthButNotASpike) {
  MotionFilterOptions options;
  options.set_detect_fades(true);
  const std::string rejecting = "..x....xxxxxxxx.....";
  Motions motions = MotionsOf(std::string(rejecting.size(), '0'));
  for (size_t i = 0; i < motions.size(); ++i) {
    motions[i].set_frac_long_features_rejected(rejecting[i] == 'x' ? 0.5 : 0);
  }
  EXPECT_EQ(Flagged(Filtered(options, motions), CameraMotion::FLAG_SHOT_FADE),
            "......xxxxxxxxxx....");
  options.mutable_fade_options()->set_fade_filter_radius(1);
  EXPECT_DEATH(Filtered(options, motions), "at least of size 2");
  // The frames are read, and their missing fields reported, before the radius is checked.
  motions[1].set_match_frame(-1);
  motions[1].clear_frac_long_features_rejected();
  EXPECT_DEATH(Filtered(options, motions), "Fades will not be detected.*at least of size 2");
}

TEST(MotionFilter, InvalidatesFramesUnderALastingOverlay) {
  MotionFilterOptions options;
  options.set_detect_overlays(true);
  options.mutable_overlay_options()->set_filter_radius(1);
  Motions motions = MotionsOf("0000000000");
  for (int bin = 0; bin < 7; ++bin) {
    motions[2].add_overlay_indices(bin);
    motions[7].add_overlay_indices(bin);
  }
  motions[3].add_overlay_indices(-1);
  motions[4].add_overlay_indices(-2);
  EXPECT_EQ(TypesOf(Filtered(options, motions)), "0044400000");

  // A list is checked in its own order: here the bin beyond the grid comes before the negative.
  const int bins = motions[0].overlay_domain() * motions[0].overlay_domain();
  motions[5].add_overlay_indices(bins);
  motions[5].add_overlay_indices(-3);
  EXPECT_DEATH(Filtered(options, motions), "Check failed: index < num_overlay_bins ");
}

// Each cell's presence is filtered and scaled by 1 / (2 r + 1) before the cells are summed. With
// r = 20, one cell present in every frame sums to 41 x (1 / 41) = 0.99999994 inside the sequence,
// short of the 25 x 0.04 = 1 that makes an overlay major; the first 20 frames, whose mirrored
// window counts the first frame twice, reach 42 / 41, and the last 20 only 40 / 41. Two cells
// reach it everywhere.
TEST(MotionFilter, AFramesOverlayShareSumsTheFilteredShareOfEachCell) {
  MotionFilterOptions options;
  options.set_detect_overlays(true);
  options.mutable_overlay_options()->set_filter_radius(20);
  const std::pair<int, std::string> cases[] = {{1, std::string(20, '4') + std::string(40, '0')},
                                               {2, std::string(60, '4')}};
  for (const auto& [cells, types] : cases) {
    Motions motions = MotionsOf(std::string(60, '0'));
    for (CameraMotion& motion : motions) {
      motion.set_overlay_domain(5);
      for (int bin = 0; bin < cells; ++bin) motion.add_overlay_indices(bin);
    }
    EXPECT_EQ(TypesOf(Filtered(options, motions)), types) << cells;
  }
}

TEST(MotionFilter, PicksALowerMixtureLevelForAStrongerRollingShutter) {
  MotionFilterOptions options;
  options.set_detect_rolling_shutter(true);
  options.mutable_rolling_shutter_options()->set_startup_frames(1);
  for (const auto& [guess, level] :
       {std::pair{0.0, -1}, {1.05, -1}, {1.2, 2}, {1.5, 1}, {1.8, 0}}) {
    Motions motions = MotionsOf("0");
    motions[0].set_rolling_shutter_guess(guess);
    motions[0].set_overridden_type(CameraMotion::UNSTABLE_SIM);
    motions[0].mutable_mixture_homography()->add_model();
    for (int i = 0; i < 3; ++i) {
      motions[0].add_mixture_homography_spectrum()->add_model()->set_h_02(i + 1);
    }
    const CameraMotion result = Filtered(options, motions)[0];
    EXPECT_EQ(result.mixture_spectrum_index(), level);
    EXPECT_EQ(result.mixture_homography().model(0).h_02(), level + 1);
    EXPECT_EQ(result.type(), level < 0 ? CameraMotion::UNSTABLE_SIM : CameraMotion::VALID);
  }
  options.set_type_propagation(false);
  EXPECT_DEATH(Filtered(options, {}), "requires type propagation");
}

}  // namespace
}  // namespace video::stabilization
