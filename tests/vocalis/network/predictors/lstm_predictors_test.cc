// The duration and speech-parameter predictors over small networks whose answers are known.
#include "vocalis/network/predictors/lstm_predictors.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "tests/support/messages/messages.h"

namespace speech::tts {
namespace {

using test_support::FromText;
using testing::ElementsAre;
using testing::FloatNear;
using testing::Pointwise;

lstm::MeanStdDev Stats(std::vector<float> means, std::vector<float> std_devs) {
  lstm::MeanStdDev stats;
  for (const float mean : means) stats.add_mean(mean);
  for (const float std_dev : std_devs) stats.add_std_dev(std_dev);
  return stats;
}

std::vector<float> Durations(const Utterance& utterance) {
  std::vector<float> durations;
  for (const Specification& spec : utterance.parametric_synthesis_data().input().target_spec()) {
    durations.insert(durations.end(), spec.durations().begin(), spec.durations().end());
  }
  return durations;
}

// Three words, "sil ka sil", the last silence with a pause of its own and "ka" at half speed.
// Each specification's three float features are given.
Utterance Words(const std::vector<std::vector<float>>& features) {
  auto utterance = FromText<Utterance>(R"(
    linguistic {
      words { id: 'sil' } words { id: 'ka' voice_mod { dur_scale: 2 } }
      words { id: 'sil' pause_length: 0.3 }
      syllables { links { parent: 0 } } syllables { links { parent: 1 } }
      syllables { links { parent: 2 } }
      phonemes { links { parent: 0 } } phonemes { links { parent: 1 } }
      phonemes { links { parent: 1 } } phonemes { links { parent: 2 } } })");
  auto* input = utterance.mutable_parametric_synthesis_data()->mutable_input();
  for (size_t s = 0; s < features.size(); ++s) {
    Specification* spec = input->add_target_spec();
    spec->mutable_links()->set_own_index(s);
    spec->mutable_links()->set_parent(s);
    for (const float value : features[s]) spec->mutable_feature_data()->add_float_features(value);
  }
  return utterance;
}

class DurationPredictor : public testing::Test {
 protected:
  // The network says 0.1 s plus a hundredth of the features' sum.
  PortableLstmPredictDurations Predictor(bool apply_voicemod) {
    return PortableLstmPredictDurations(&network_, input_, output_, silences_, frames_,
                                        apply_voicemod);
  }

  tav::NeuralNetworkConfig network_ = samples::SummingNetwork(3, {0});
  lstm::MeanStdDev input_ = Stats({0, 0, 0}, {1, 1, 1});
  lstm::MeanStdDev output_ = Stats({0.1f}, {0.01f});
  ParametricSynthesisConfig silences_ = FromText<ParametricSynthesisConfig>(
      "duration { initial_silence_seconds: 0.2 final_silence_seconds: 0.4 }");
  AcousticFrameConfig frames_;  // A frame shift of 5 ms.
  std::vector<std::vector<float>> features_ = {{1, 0, 0}, {-9.95f, 0, 0}, {2, 3, 0}, {0, 0, 0}};
};

TEST_F(DurationPredictor, PausesSilencesScalesAndOneFrameOverrideTheNetwork) {
  struct Case {
    bool apply_voicemod;
    std::vector<float> durations;
  };
  // The leading silence takes the initial 0.2 s; the trailing one keeps its own pause; the
  // network's 0.0005 s for "k" is raised to a frame.
  const Case cases[] = {{false, {0.2f, 0.005f, 0.15f, 0.3f}}, {true, {0.2f, 0.005f, 0.3f, 0.3f}}};
  for (const Case& c : cases) {
    PortableLstmPredictDurations predictor = Predictor(c.apply_voicemod);
    ASSERT_TRUE(predictor.Init());
    Utterance utterance = Words(features_);
    const host::LogCapture log;
    ASSERT_TRUE(predictor.Predict(&utterance));
    EXPECT_TRUE(log.Contains(c.apply_voicemod ? "Overwriting duration from 0.001"
                                              : "Overwriting duration from 0.0005"));
    EXPECT_THAT(Durations(utterance), Pointwise(FloatNear(1e-6), c.durations));
    const ParametricSynthesisOutput& output = utterance.parametric_synthesis_data().output(0);
    EXPECT_EQ(output.frame_size(), c.apply_voicemod ? 40 + 1 + 60 + 60 : 40 + 1 + 30 + 60);
    ASSERT_EQ(output.timing_size(), 4);
    // Times scale by the word unless the durations already did.
    EXPECT_NEAR(output.timing(3).start_seconds(), c.apply_voicemod ? 0.505 : 0.51, 1e-6);
  }
}

TEST_F(DurationPredictor, StepByStepCarriesTheNetworksStateAsTheWholeUtteranceDoes) {
  samples::LstmVoiceNetworkShape shape;
  shape.inputs = 3;
  shape.output_biases = {0};
  shape.output_weight_scale = 2;
  shape.seed = 7;
  const tav::NeuralNetworkConfig lstm = samples::LstmVoiceNetwork(shape);
  PortableLstmPredictDurations predictor(&lstm, input_, output_, silences_, frames_, false);
  ASSERT_TRUE(predictor.Init());
  const std::vector<std::vector<float>> features = {{1, 2, 3}, {0, 1, 0}, {-1, 0, 2}, {3, 3, 3}};
  Utterance whole = Words(features);
  const auto batch_engine = predictor.CreateEngine();
  ASSERT_TRUE(predictor.RunBatch(batch_engine.get(), &whole));

  Utterance stepwise = Words(features);
  const auto engine = predictor.CreateEngine();
  for (int s = 0; s < 4; ++s) {
    Specification* spec =
        stepwise.mutable_parametric_synthesis_data()->mutable_input()->mutable_target_spec(s);
    ASSERT_TRUE(predictor.PredictDuration(engine.get(), &stepwise, spec));
  }
  EXPECT_EQ(Durations(stepwise), Durations(whole));
  EXPECT_FLOAT_EQ(Durations(whole)[0], 0.2f);  // The silence of the first step.
  // The middle durations are the network's, and its state makes them differ from a fresh run.
  Utterance fresh = Words({features[2]});
  ASSERT_TRUE(predictor.PredictDuration(
      predictor.CreateEngine().get(), &fresh,
      fresh.mutable_parametric_synthesis_data()->mutable_input()->mutable_target_spec(0)));
  EXPECT_NE(Durations(fresh)[0], Durations(whole)[2]);
}

TEST_F(DurationPredictor, InitRefusesStatisticsThatDoNotFitEachOtherOrTheNetwork) {
  struct Case {
    lstm::MeanStdDev input, output;
    const char* line;
  };
  const Case cases[] = {
      {Stats({0, 0, 0}, {1, 1, 1}), Stats({0, 0}, {1, 1}),
       "condition failed: output_size_ (2) == 1 (1)."},
      {Stats({0, 0, 0}, {1, 0, 1}), Stats({0}, {1}),
       "condition failed: input_std_devs_(i) (0) > 0.0 (0)."},
      {Stats({0, 0, 0}, {1, 1, 1}), Stats({0}, {-1}),
       "condition failed: output_std_devs_(i) (-1) > 0.0 (0)."},
      {Stats({0, 0, 0}, {1, 1}), Stats({0}, {1}),
       "condition failed: input_means_.size() (3) == input_std_devs_.size() (2)."},
      {Stats({0}, {1}), Stats({0}, {1, 2}),
       "condition failed: output_means_.size() (1) == output_std_devs_.size() (2)."},
      // Four inputs would be copied into the network's three.
      {Stats({0, 0, 0, 0}, {1, 1, 1, 1}), Stats({0}, {1}),
       "condition failed: input_size_ (4) == network n_inputs (3)."},
  };
  for (const Case& c : cases) {
    PortableLstmPredictDurations predictor(&network_, c.input, c.output, silences_, frames_, false);
    const host::LogCapture log;
    EXPECT_FALSE(predictor.Init()) << c.line;
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

TEST_F(DurationPredictor, RefusesWhatItCannotRead) {
  PortableLstmPredictDurations predictor = Predictor(false);
  ASSERT_TRUE(predictor.Init());
  const host::LogCapture log;
  Utterance empty;
  EXPECT_FALSE(predictor.Predict(&empty));
  EXPECT_TRUE(log.Contains("condition failed: specification_size (0) != 0 (0)."));
  Utterance short_features = Words({{1, 0}});
  EXPECT_FALSE(predictor.Predict(&short_features));
  EXPECT_TRUE(log.Contains("Error: !(RunBatch(neural_network.get(), utt))"));
  // A network that the engine refuses, with no output layer, gives no engine to run on.
  tav::NeuralNetworkConfig refused = samples::SummingNetwork(3, {0});
  refused.layers[0]->layer_mode = tav::kInputLayer;
  PortableLstmPredictDurations unusable(&refused, input_, output_, silences_, frames_, false);
  ASSERT_TRUE(unusable.Init());
  Utterance utterance = Words(features_);
  EXPECT_FALSE(unusable.Predict(&utterance));
  EXPECT_TRUE(log.Contains("condition failed: neural_network (0) != NULL (0)."));
  Utterance orphan = Words({{1, 0, 0}});
  orphan.mutable_parametric_synthesis_data()
      ->mutable_input()
      ->mutable_target_spec(0)
      ->mutable_links()
      ->set_parent(9);
  EXPECT_FALSE(predictor.Predict(&orphan));
  EXPECT_FALSE(predictor.RunBatch(nullptr, &orphan));
  EXPECT_FALSE(predictor.PredictDuration(predictor.CreateEngine().get(), &orphan, nullptr));
}

// Specifications of 1, 3 and 1 frames, each with one float feature; the middle one lasts 0.05 s.
Utterance FiveFrames() {
  Utterance utterance = Words({{0}, {0.25f}, {0}});
  auto* input = utterance.mutable_parametric_synthesis_data()->mutable_input();
  const std::pair<int, int> ranges[] = {{0, 0}, {1, 3}, {4, 4}};
  for (int s = 0; s < 3; ++s) {
    input->mutable_target_spec(s)->add_durations(0.05f);
    input->mutable_target_spec(s)->mutable_links()->set_first_child(ranges[s].first);
    input->mutable_target_spec(s)->mutable_links()->set_last_child(ranges[s].second);
  }
  auto* output = utterance.mutable_parametric_synthesis_data()->add_output();
  for (int f = 0; f < 5; ++f) output->add_frame();
  return utterance;
}

class SpeechPredictor : public testing::Test {
 protected:
  // Two frames of log F0 and voicing a step. The inputs are the feature, a three-point position
  // code with its last point counted twice, and the duration, normalised to 0. The sums are
  // exact: 0.25 + 1 + 0.5 at the middle specification's first frame, 0.25 + 0.5 + 2 at its last.
  SpeechPredictor()
      : network_(samples::SummingNetwork(5, {0, 0, 0, 0})),
        input_(Stats({0, 0, 0, 0, Logistic(0.05f)}, {1, 1, 1, 0.5f, 1})),
        output_(Stats({5, -1.75f, 6, -2.75f}, {0.5f, 1, 0.5f, 1})),
        predictor_(&network_, input_, output_, {}, Frames(), false, 3) {}

  static AcousticFrameConfig Frames() {
    return FromText<AcousticFrameConfig>(
        "log_f0_spec { dimensionality: 1 } voicing_spec { dimensionality: 1 }");
  }

  tav::NeuralNetworkConfig network_;
  lstm::MeanStdDev input_, output_;
  PortableLstmPredictSpeechParams predictor_;
};

TEST_F(SpeechPredictor, RunsOnTheLastFrameOfEachStepAndRepeatsTheLastFrameAfterThem) {
  ASSERT_TRUE(predictor_.Init());
  EXPECT_EQ(predictor_.frames_per_output(), 2);
  Utterance utterance = FiveFrames();
  ASSERT_TRUE(predictor_.Predict(&utterance));
  std::vector<std::string> frames;
  for (const AcousticFrame& frame : utterance.parametric_synthesis_data().output(0).frame()) {
    frames.push_back(frame.vocoder_param().ShortDebugString());
  }
  // A voicing output of exactly 0 is voiced.
  EXPECT_THAT(frames, ElementsAre("voiced: true log_f0: 5.875", "voiced: false log_f0: 6.875",
                                  "voiced: true log_f0: 6.375", "voiced: true log_f0: 7.375",
                                  "voiced: true log_f0: 7.375"));

  // One streaming step at the middle specification's first frame gives the first two frames.
  std::vector<AcousticFrame> step(2);
  const Specification& middle = utterance.parametric_synthesis_data().input().target_spec(1);
  ASSERT_TRUE(
      predictor_.PredictSpeechParams(middle, 0, 3, 0.05f, predictor_.CreateEngine().get(), &step));
  EXPECT_EQ(step[0].vocoder_param().ShortDebugString(), frames[0]);
  EXPECT_EQ(step[1].vocoder_param().ShortDebugString(), frames[1]);
}

TEST_F(SpeechPredictor, FillsAmplitudesAndAperiodicitiesInOrder) {
  const tav::NeuralNetworkConfig network = samples::SummingNetwork(2, {1, 2, 3, 4});
  const lstm::MeanStdDev input = Stats({0, 0}, {1, 1});
  const lstm::MeanStdDev output = Stats({0, 0, 0, 0}, {1, 1, 1, 1});
  const auto frames = FromText<AcousticFrameConfig>(
      "amplitude_spec { dimensionality: 2 } aperiodicity_spec { dimensionality: 1 } "
      "log_f0_spec { dimensionality: 1 }");
  PortableLstmPredictSpeechParams predictor(&network, input, output, {}, frames, false, 1);
  ASSERT_TRUE(predictor.Init());
  Specification spec;
  std::vector<AcousticFrame> step(1);
  // The inputs: the frame's position 0, and the squashed duration, 1/2 for 0+.
  ASSERT_TRUE(
      predictor.PredictSpeechParams(spec, 0, 1, 1e-30f, predictor.CreateEngine().get(), &step));
  EXPECT_THAT(step[0].vocoder_param(),
              test_support::EqualsText("amplitude: [1.5, 2.5] aperiodicity: 3.5 log_f0: 4.5"));
  std::vector<AcousticFrame> none;
  EXPECT_FALSE(
      predictor.PredictSpeechParams(spec, 0, 1, 0.1f, predictor.CreateEngine().get(), &none));
  EXPECT_FALSE(predictor.PredictSpeechParams(spec, 0, 1, 0.1f, nullptr, &step));
}

TEST(SpeechPredictorInit, NeedsTheOutputsToBeAWholeNumberOfFrames) {
  const auto frames = FromText<AcousticFrameConfig>(
      "amplitude_spec { dimensionality: 40 } aperiodicity_spec { dimensionality: 5 } "
      "log_f0_spec { dimensionality: 1 } voicing_spec { dimensionality: 1 }");
  const lstm::MeanStdDev input = Stats({0}, {1});
  for (const int outputs : {47, 94, 95}) {
    const tav::NeuralNetworkConfig network =
        samples::SummingNetwork(1, std::vector<float>(outputs));
    const lstm::MeanStdDev output =
        Stats(std::vector<float>(outputs), std::vector<float>(outputs, 1));
    PortableLstmPredictSpeechParams predictor(&network, input, output, {}, frames, false, 3);
    const host::LogCapture log;
    EXPECT_EQ(predictor.Init(), outputs != 95);
    EXPECT_EQ(predictor.frames_per_output(), outputs == 95 ? 1 : outputs / 47);
    if (outputs != 95) {
      EXPECT_EQ(predictor.frame_size(), 47);
    } else {
      EXPECT_TRUE(
          log.Contains("Inconsistent output size: output_means=95 frame_config=47 "
                       "(amplitude=40, ap=5, f0=1, voicing=1)"));
    }
  }
  // Without any parameter, or without any output, a step would predict no frame; a negative
  // dimensionality would make a frame read more outputs than it takes.
  const tav::NeuralNetworkConfig network = samples::SummingNetwork(1, {0});
  const lstm::MeanStdDev one = Stats({0}, {1});
  const tav::NeuralNetworkConfig silent = samples::SummingNetwork(1, {});
  const auto voiced = FromText<AcousticFrameConfig>("voicing_spec { dimensionality: 1 }");
  const auto negative = FromText<AcousticFrameConfig>(
      "amplitude_spec { dimensionality: 3 } aperiodicity_spec { dimensionality: -2 }");
  struct Case {
    const tav::NeuralNetworkConfig* network;
    lstm::MeanStdDev output;
    AcousticFrameConfig frames;
    const char* line;
  };
  const Case cases[] = {
      {&network, one, {}, "condition failed: frame_size (0) > 0 (0)."},
      {&silent, Stats({}, {}), voiced, "condition failed: frames_per_output_ (0) > 0 (0)."},
      {&network, one, negative, "condition failed: dimensionality (-2) >= 0 (0)."},
  };
  for (const Case& c : cases) {
    PortableLstmPredictSpeechParams predictor(c.network, input, c.output, {}, c.frames, false, 3);
    const host::LogCapture log;
    EXPECT_FALSE(predictor.Init()) << c.line;
    EXPECT_TRUE(log.Contains(c.line)) << c.line;
  }
}

TEST_F(SpeechPredictor, RefusesUtterancesWithoutFramesToFill) {
  ASSERT_TRUE(predictor_.Init());
  const host::LogCapture log;
  Utterance no_output = Words({{0}});
  EXPECT_FALSE(predictor_.Predict(&no_output));
  Utterance no_frames = Words({{0}});
  no_frames.mutable_parametric_synthesis_data()->add_output();
  EXPECT_TRUE(predictor_.Predict(&no_frames));
  // One frame is fewer than a step predicts.
  Utterance one = FiveFrames();
  auto* output = one.mutable_parametric_synthesis_data()->mutable_output(0);
  output->mutable_frame()->DeleteSubrange(1, 4);
  EXPECT_FALSE(predictor_.Predict(&one));
  // Frames beyond the utterance's.
  Utterance long_spec = FiveFrames();
  long_spec.mutable_parametric_synthesis_data()
      ->mutable_input()
      ->mutable_target_spec(2)
      ->mutable_links()
      ->set_last_child(5);
  EXPECT_FALSE(predictor_.Predict(&long_spec));
  EXPECT_TRUE(log.Contains("condition failed: frame_index (5) < num_frames_in_utterance (5)."));
}

}  // namespace
}  // namespace speech::tts
