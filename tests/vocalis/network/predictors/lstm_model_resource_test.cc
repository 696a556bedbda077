// Building the two model resources of an LSTM voice from a folder of files.
#include "vocalis/network/predictors/lstm_model_resource.h"

#include <gmock/gmock.h>

#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"
#include "tests/support/messages/messages.h"
#include "tests/support/voice_folder/voice_folder.h"

namespace speech::tts {
namespace {

using test_support::FailsWith;
using test_support::IsOk;

constexpr int kInvalidParams = -79202;

// Amplitude 2, log F0 1 and voicing: 4 outputs a frame.
constexpr char kFrames[] =
    "frame_shift: 0.01 amplitude_spec { dimensionality: 2 } log_f0_spec { dimensionality: 1 } "
    "voicing_spec { dimensionality: 1 }";

std::string Statistics(int size, float std_dev = 1) {
  lstm::MeanStdDev statistics;
  for (int i = 0; i < size; ++i) {
    statistics.add_mean(0);
    statistics.add_std_dev(std_dev);
  }
  return statistics.SerializeAsString();
}

class LstmModelResource : public testing::Test {
 protected:
  void SetUp() override {
    voice_.Write("engine.txt", "parametric_synthesis { duration { initial_silence_seconds: 1 } }");
    voice_.Write("bare_engine.txt", "");
    voice_.Write("frames.txt", kFrames);
    ASSERT_THAT(voice_.Build("EngineConfig", Path("engine.txt"), "engine"), IsOk());
    ASSERT_THAT(voice_.Build("EngineConfig", Path("bare_engine.txt"), "bare_engine"), IsOk());
    ASSERT_THAT(voice_.Build("AcousticFrameConfig", Path("frames.txt"), "frames"), IsOk());
    voice_.Write("in", Statistics(3));
    voice_.Write("in.txt", "mean: [0, 0, 0] std_dev: [1, 2, 3]");
    voice_.Write("zero.txt", "mean: [0, 0, 0] std_dev: [1, 0, 3]");
    voice_.Write("one", Statistics(1));
    voice_.Write("two", Statistics(2));
    voice_.Write("eight", Statistics(8));
    voice_.Write("nine", Statistics(9));
    for (const int outputs : {1, 2, 8, 9}) {
      voice_.Write(
          "net" + std::to_string(outputs),
          samples::NetworkFileBytes(samples::SummingNetwork(3, std::vector<float>(outputs))));
    }
  }

  static std::string Path(const std::string& path) {
    return "[speech.tts.DataSourceParams.id] { path: '" + path + "' }";
  }

  sarno::Res Build(const std::string& classname, const std::string& params,
                   const std::string& engine = "engine") {
    return voice_.Build(classname,
                        "[speech.tts.LstmModelResourceParams.id] { engine_config_ref: '" + engine +
                            "' acoustic_frame_config_ref: 'frames' " + params + " }",
                        "model");
  }

  test_support::VoiceFolder voice_;
};

TEST_F(LstmModelResource, BuildsBothPredictorsOverTheirFiles) {
  ASSERT_THAT(Build("PortableLstmPredictDurationsResource",
                    "nn_config: 'net1' input_mean_std_dev { path: 'in.txt' } "
                    "output_mean_std_dev { path: 'one' } frame_position_code_length: 5"),
              IsOk());
  const LstmDurationModel& durations = voice_.Get<LstmDurationModel>("model");
  EXPECT_FLOAT_EQ(durations.frame_config().frame_shift(), 0.01f);
  EXPECT_EQ(durations.network_config().n_outputs, 1);
  EXPECT_FLOAT_EQ(durations.algo()->initial_silence_seconds(), 1);
  EXPECT_NE(durations.algo()->CreateEngine(), nullptr);
}

TEST_F(LstmModelResource, TheSpeechModelPredictsWholeFramesPerStep) {
  ASSERT_THAT(Build("PortableLstmPredictSpeechParamsResource",
                    "nn_config: 'net8' input_mean_std_dev { path: 'in' } "
                    "output_mean_std_dev { path: 'eight' } frame_position_code_length: 1"),
              IsOk());
  EXPECT_EQ(voice_.Get<LstmSpeechModel>("model").algo()->frames_per_output(), 2);
}

TEST_F(LstmModelResource, RefusesEachMissingOrUnfitPartWithItsReason) {
  struct Case {
    const char* classname;
    std::string params;
    const char* message;
    const char* engine = "engine";
  };
  const std::string good = "input_mean_std_dev { path: 'in' } output_mean_std_dev { path: 'one' }";
  const Case cases[] = {
      {"PortableLstmPredictDurationsResource", "nn_config: 'net1' " + good,
       "No parametric_synthesis config found in engine config.", "bare_engine"},
      {"PortableLstmPredictDurationsResource", "nn_config: 'net1' " + good,
       "Resource 'none' not defined", "none"},
      {"PortableLstmPredictDurationsResource",
       "nn_config: 'net1' input_mean_std_dev { path: 'absent' } output_mean_std_dev { path: 'one' "
       "}",
       "Failed to read input mean/std dev file."},
      {"PortableLstmPredictDurationsResource",
       "nn_config: 'net1' input_mean_std_dev { path: 'in' } output_mean_std_dev { path: "
       "'frames.txt' }",
       "Failed to read output mean/std dev file."},
      {"PortableLstmPredictDurationsResource", "nn_config: 'absent' " + good,
       "Failed to read NeuralNetworkConfig."},
      {"PortableLstmPredictDurationsResource", "nn_config: 'in' " + good,
       "Failed to read NeuralNetworkConfig."},
      {"PortableLstmPredictDurationsResource",
       "nn_config: 'net1' input_mean_std_dev { path: 'zero.txt' } output_mean_std_dev { path: "
       "'one' }",
       "Failed to initialize LstmModelResourece"},
      {"PortableLstmPredictDurationsResource",
       "nn_config: 'net2' input_mean_std_dev { path: 'in' } output_mean_std_dev { path: 'two' }",
       "Failed to initialize LstmModelResourece"},
      {"PortableLstmPredictSpeechParamsResource",
       "nn_config: 'net9' input_mean_std_dev { path: 'in' } output_mean_std_dev { path: 'nine' } "
       "frame_position_code_length: 1",
       "Failed to initialize LstmModelResourece"},
  };
  for (const Case& c : cases) {
    const sarno::Res status = Build(c.classname, c.params, c.engine);
    EXPECT_EQ(status.message(), c.message) << c.params;
    EXPECT_LT(status.code(), 0);
    const LstmDurationModel* stored = nullptr;
    EXPECT_FALSE(voice_.manager().GetResource("model", &stored).ok());
  }
  EXPECT_THAT(voice_.Build("PortableLstmPredictDurationsResource", Path("in"), "model"),
              FailsWith(kInvalidParams, "Invalid resource params!"));
}

}  // namespace
}  // namespace speech::tts
