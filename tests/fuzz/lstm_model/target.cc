// The networks of LSTM voices, as the voice's duration resource takes them: read, their 8-bit
// weights turned into floats, then a duration predictor over them with statistics of their widths
// that predicts the durations of a phrase of four phonemes, step by step and, when they are not
// too long, whole with its frames.
#include <cstddef>
#include <cstdint>
#include <vector>

#include <google/protobuf/text_format.h>

#include "vocalis/network/config/model_loader.h"
#include "vocalis/network/encoding/streams.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/network/predictors/lstm_predictors.h"

namespace {

using namespace speech::tts;

// Wider networks than this are not given statistics: their predictor refuses them.
constexpr int kMaxWidth = 64;
// Of the phrase, for which the frames are made.
constexpr float kMaxSeconds = 60;

lstm::MeanStdDev Statistics(int width) {
  lstm::MeanStdDev statistics;
  for (int i = 0; i < width; ++i) {
    statistics.add_mean(0.1f * i);
    statistics.add_std_dev(1 + 0.5f * (i % 3));
  }
  return statistics;
}

Utterance Phrase(int features) {
  Utterance utterance;
  google::protobuf::TextFormat::ParseFromString(R"(
    linguistic {
      words { id: 'sil' } words { id: 'ka' voice_mod { dur_scale: 2 } }
      words { id: 'sil' pause_length: 0.3 }
      syllables { links { parent: 0 } } syllables { links { parent: 1 } }
      syllables { links { parent: 2 } }
      phonemes { links { parent: 0 } } phonemes { links { parent: 1 } }
      phonemes { links { parent: 1 } } phonemes { links { parent: 2 } } })",
                                                &utterance);
  auto* input = utterance.mutable_parametric_synthesis_data()->mutable_input();
  for (int s = 0; s < 4; ++s) {
    Specification* spec = input->add_target_spec();
    spec->mutable_links()->set_own_index(s);
    spec->mutable_links()->set_parent(s);
    for (int f = 0; f < features; ++f) {
      spec->mutable_feature_data()->add_float_features(0.25f * (s + f) - 0.5f);
    }
  }
  return utterance;
}

float Seconds(const Utterance& utterance) {
  float seconds = 0;
  for (const Specification& spec : utterance.parametric_synthesis_data().input().target_spec()) {
    for (const float duration : spec.durations()) seconds += duration;
  }
  return seconds;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tav::NeuralNetworkConfig network;
  speech_data::BufferInputStream in(std::vector<uint8_t>(data, data + size));
  if (tav::CreateModelLoader(&network)->LoadFromStream(&in) != tav::kLoaded) return 0;
  tav::NetworkQuantizationRecoverer().Recover(&network);
  if (network.n_inputs < 0 || network.n_inputs > kMaxWidth || network.n_outputs < 0 ||
      network.n_outputs > kMaxWidth) {
    return 0;
  }
  ParametricSynthesisConfig silences;
  silences.mutable_duration()->set_initial_silence_seconds(0.2f);
  silences.mutable_duration()->set_final_silence_seconds(0.4f);
  const AcousticFrameConfig frames;
  // The predictor borrows the statistics, as the resource keeps them beside it.
  const lstm::MeanStdDev input = Statistics(network.n_inputs);
  const lstm::MeanStdDev output = Statistics(network.n_outputs);
  for (bool voicemod : {false, true}) {
    PortableLstmPredictDurations predictor(&network, input, output, silences, frames, voicemod);
    if (!predictor.Init()) return 0;
    const auto engine = predictor.CreateEngine();
    Utterance stepped = Phrase(network.n_inputs);
    if (engine == nullptr || !predictor.RunBatch(engine.get(), &stepped)) continue;
    // The frames follow the durations: a network that says a phoneme lasts a day makes a day of
    // them, which is what it says, not a fault of the reader.
    if (Seconds(stepped) > kMaxSeconds) continue;
    Utterance utterance = Phrase(network.n_inputs);
    predictor.Predict(&utterance);
  }
  return 0;
}
