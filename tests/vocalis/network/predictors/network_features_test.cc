// Position codes, input columns, frame counts, frames and times.
#include <gmock/gmock.h>

#include <cmath>

#include "platform/android/host_log.h"
#include "tests/support/messages/messages.h"
#include "vocalis/network/predictors/acoustic_frames.h"
#include "vocalis/network/predictors/network_features.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::FloatNear;
using testing::Pointwise;

TEST(CoarseCoding, CentresRaisedCosinesOnEvenlySpacedPoints) {
  struct Case {
    float value, maximum;
    int length;
    std::vector<float> code;
  };
  const Case cases[] = {
      {0, 10, 3, {1.0f, 0.5f, 0.0f}},
      {5, 10, 3, {0.5f, 1.0f, 0.5f}},
      {10, 10, 3, {0.0f, 0.5f, 1.0f}},
      {0, 0, 3, {0.0f, 0.5f, 1.0f}},  // A one-frame specification sits at the top.
      {7, 10, 1, {7.0f}},             // One entry holds the plain value.
      // 1.2 of the points 0..4: the bumps at 0, 1, 2 and 3 reach it, the one at 4 does not.
      {3, 10, 5, {0.3454915f, 0.9755283f, 0.6545085f, 0.0244717f, 0.0f}},
  };
  for (const Case& c : cases) {
    std::vector<float> code(c.length + 1, -7);
    ASSERT_TRUE(NeuralNetworkUtils::CoarseCoding(c.value, c.maximum, c.length, &code));
    code.resize(c.length);
    EXPECT_THAT(code, Pointwise(FloatNear(1e-6), c.code)) << c.value << " " << c.length;
  }
}

TEST(CoarseCoding, RefusesValuesAboveTheMaximumAndShortVectors) {
  std::vector<float> code(3);
  {
    const host::LogCapture log;
    EXPECT_FALSE(NeuralNetworkUtils::CoarseCoding(11, 10, 3, &code));
    EXPECT_TRUE(log.Contains("condition failed: normalized_value (1.1) <= 1.0 (1)."));
  }
  const host::LogCapture log;
  EXPECT_FALSE(NeuralNetworkUtils::CoarseCoding(1, 10, 4, &code));
  EXPECT_TRUE(log.Contains("condition failed: code->size() (3) >= code_length (4)."));
  EXPECT_FALSE(NeuralNetworkUtils::CoarseCoding(1, 10, -1, &code));
  EXPECT_FALSE(NeuralNetworkUtils::CoarseCoding(1, 10, 1, nullptr));
}

TEST(NeuralNetworkUtils, ExtraFeaturesAreThePositionCodeAndTheSquashedDuration) {
  const NeuralNetworkUtils utils(3);
  std::vector<float> extra;
  EXPECT_EQ(utils.NumExtraFeatures(), 4);
  ASSERT_TRUE(utils.SetExtraFeatures(0.25f, 11, 5, &extra));
  EXPECT_THAT(extra, Pointwise(FloatNear(1e-6), {0.5f, 1.0f, 0.5f, 1 / (1 + std::exp(-0.25f))}));

  const host::LogCapture log;
  EXPECT_FALSE(utils.SetExtraFeatures(0, 11, 5, &extra));
  EXPECT_TRUE(log.Contains("condition failed: dur_in_seconds (0) > 0.0 (0)."));
  EXPECT_FALSE(utils.SetExtraFeatures(0.1f, 0, 0, &extra));
  EXPECT_FALSE(utils.SetExtraFeatures(0.1f, 3, 3, &extra));  // Past the last frame.
  // A voice's negative code length fails each frame; it does not size the vector by it.
  EXPECT_FALSE(NeuralNetworkUtils(-2).SetExtraFeatures(0.1f, 3, 1, &extra));
  EXPECT_TRUE(log.Contains("condition failed: code_length (-2) >= 0 (0)."));
}

TEST(NeuralNetworkUtils, FillsOneColumnWithBoolsSquashedIntsFloatsAndExtras) {
  const NeuralNetworkUtils utils(0);
  const auto features = FromText<FeatureData>(
      "bool_features: [true, false] int_features: [0, 2] float_features: [-1.5] "
      "string_features: 'ignored'");
  Eigen::MatrixXf frame = Eigen::MatrixXf::Constant(7, 3, 9);
  ASSERT_TRUE(utils.FeatureToFrame(features, {0.25f, 0.75f}, 1, &frame));
  const std::vector<float> column(frame.col(1).data(), frame.col(1).data() + 7);
  EXPECT_THAT(column, Pointwise(FloatNear(1e-6), {1.0f, 0.0f, 0.5f, 1 / (1 + std::exp(-2.0f)),
                                                  -1.5f, 0.25f, 0.75f}));
  EXPECT_EQ(frame.col(0), Eigen::VectorXf::Constant(7, 9));
  EXPECT_EQ(frame.col(2), Eigen::VectorXf::Constant(7, 9));

  // Too many features, too few, and a column outside the matrix change nothing outside it.
  const host::LogCapture log;
  Eigen::MatrixXf small = Eigen::MatrixXf::Constant(6, 1, 9);
  EXPECT_FALSE(utils.FeatureToFrame(features, {0.25f, 0.75f}, 0, &small));
  EXPECT_TRUE(log.Contains("condition failed: index (7) == frame->rows() (6)."));
  EXPECT_FALSE(utils.FeatureToFrame(features, {0.25f}, 0, &frame));
  EXPECT_FALSE(utils.FeatureToFrame(features, {0.25f, 0.75f}, 3, &frame));
  EXPECT_FALSE(utils.FeatureToFrame(features, {}, 0, nullptr));
}

TEST(ParametricSynthesisUtils, CarriesTheRoundingResidualFromFrameCountToFrameCount) {
  const ParametricSynthesisUtils utils(0.005f);
  float residual = 0;
  EXPECT_EQ(utils.NumFramesForDuration(0.012f, &residual), 2);
  EXPECT_NEAR(residual, 0.002, 1e-6);
  EXPECT_EQ(utils.NumFramesForDuration(0.012f, &residual), 3);
  EXPECT_NEAR(residual, -0.001, 1e-6);

  const host::LogCapture log;
  EXPECT_EQ(utils.NumFramesForDuration(0, &residual), 1);
  EXPECT_TRUE(log.Contains(
      "Overwriting num frames to minimum required=1 (ignoring duration=0, frame_shift=0.005)"));
  EXPECT_NEAR(residual, -0.001, 1e-6);
  residual = -0.004f;
  EXPECT_EQ(utils.NumFramesForDuration(0.001f, &residual), 1);  // Never fewer than one.
  EXPECT_EQ(ParametricSynthesisUtils(0).NumFramesForDuration(0.1f, &residual), 1);
}

// Two words of one syllable each, the second at half speed: "sil" and "ka" of two phonemes.
Utterance TwoWords() {
  return FromText<Utterance>(R"(
    linguistic {
      words { links { first_child: 0 last_child: 0 } }
      words { links { first_child: 1 last_child: 1 } voice_mod { dur_scale: 2 } }
      syllables { links { parent: 0 first_child: 0 last_child: 0 } }
      syllables { links { parent: 1 first_child: 1 last_child: 2 } }
      phonemes { links { parent: 0 } } phonemes { links { parent: 1 } }
      phonemes { links { parent: 1 } } }
    parametric_synthesis_data { input {
      target_spec { links { parent: 0 } durations: 0.012 }
      target_spec { links { parent: 1 } durations: [0.012, 0.004] }
      target_spec { links { parent: 2 } durations: 0.02 } } })");
}

TEST(ParametricSynthesisUtils, LaysOutFramesForEveryDurationOfEverySpecification) {
  Utterance utterance = TwoWords();
  ASSERT_TRUE(ParametricSynthesisUtils(0.005f).AddAcousticFrames(&utterance));
  // 0.012 -> 2 (+0.002), 0.012 -> 3 (-0.001), 0.004 -> 1 (-0.002), 0.02 -> 4 (-0.002).
  const auto& input = utterance.parametric_synthesis_data().input();
  const std::pair<int, int> ranges[] = {{0, 1}, {2, 5}, {6, 9}};
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(input.target_spec(s).links().first_child(), ranges[s].first);
    EXPECT_EQ(input.target_spec(s).links().last_child(), ranges[s].second);
  }
  std::vector<int> parents;
  for (const auto& frame : utterance.parametric_synthesis_data().output(0).frame()) {
    parents.push_back(frame.links().parent());
  }
  EXPECT_THAT(parents, ElementsAre(0, 0, 1, 1, 1, 1, 2, 2, 2, 2));

  const host::LogCapture log;
  EXPECT_FALSE(ParametricSynthesisUtils(0.005f).AddAcousticFrames(&utterance));
  EXPECT_TRUE(log.Contains("output_size() (1) == 0 (0)."));
  Utterance without = TwoWords();
  without.mutable_parametric_synthesis_data()
      ->mutable_input()
      ->mutable_target_spec(1)
      ->clear_durations();
  EXPECT_FALSE(ParametricSynthesisUtils(0.005f).AddAcousticFrames(&without));
  EXPECT_TRUE(log.Contains("spec_helper.Get(s).durations_size() (0) > 0 (0)."));
}

TEST(ParametricSynthesisUtils, TimesScaleByTheWordOnlyWhenThePredictorDidNot) {
  for (const bool apply_voicemod : {false, true}) {
    Utterance utterance = TwoWords();
    ASSERT_TRUE(ParametricSynthesisUtils(0.005f).AddAcousticFrames(&utterance));
    ASSERT_TRUE(ParametricSynthesisUtils(0.005f).AddTimingInfo(apply_voicemod, &utterance));
    std::vector<float> ends;
    for (const auto& timing : utterance.parametric_synthesis_data().output(0).timing()) {
      ends.push_back(timing.end_seconds());
    }
    const float scale = apply_voicemod ? 1 : 2;
    EXPECT_THAT(ends, Pointwise(FloatNear(1e-6),
                                {0.012f, 0.012f + scale * 0.012f, 0.012f + scale * 0.032f}));
    EXPECT_FLOAT_EQ(utterance.parametric_synthesis_data().output(0).timing(1).start_seconds(),
                    0.012f);
  }
  const host::LogCapture log;
  Utterance no_output = TwoWords();
  EXPECT_FALSE(ParametricSynthesisUtils(0.005f).AddTimingInfo(false, &no_output));
  // A specification whose phoneme is not in the utterance has no word to scale by.
  Utterance broken = TwoWords();
  ASSERT_TRUE(ParametricSynthesisUtils(0.005f).AddAcousticFrames(&broken));
  broken.mutable_parametric_synthesis_data()
      ->mutable_input()
      ->mutable_target_spec(2)
      ->mutable_links()
      ->set_parent(5);
  EXPECT_FALSE(ParametricSynthesisUtils(0.005f).AddTimingInfo(false, &broken));
  EXPECT_TRUE(ParametricSynthesisUtils(0.005f).AddTimingInfo(true, &broken));
}

}  // namespace
}  // namespace speech::tts
