// The speech-parameter networks of LSTM voices, as the voice's acoustic resource takes them: the
// first byte picks the layout of a frame's parameters, the second the length of the frame
// position code, and the rest is the network file. It is read, its 8-bit weights turned into
// floats, and a speech-parameter predictor over it, with statistics of its widths, fills the
// frames of a phrase of three specifications, whole and step by step.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "vocalis/network/config/model_loader.h"
#include "vocalis/network/encoding/streams.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/network/predictors/lstm_predictors.h"

namespace {

using namespace speech::tts;

// Wider networks than these are not given statistics: no voice's frame takes that many outputs.
constexpr int kMaxInputs = 64;
constexpr int kMaxOutputs = 128;
// The position codes that the voice's resource may be given, 0 to this.
constexpr int kMaxPositionCode = 4;
constexpr size_t kHeaderBytes = 2;

// Each specification's frames and duration in seconds.
struct SpecShape {
  int frames;
  float seconds;
};
constexpr SpecShape kPhrase[] = {{1, 0.05f}, {4, 0.1f}, {2, 0.02f}};

AcousticFrameConfig FrameLayout(uint8_t choice) {
  AcousticFrameConfig config;
  config.set_frame_shift(0.005f);
  switch (choice % 4) {
    case 0:  // The sample voice's: 13 outputs a frame.
      config.mutable_amplitude_spec()->set_dimensionality(6);
      config.mutable_aperiodicity_spec()->set_dimensionality(5);
      config.mutable_log_f0_spec()->set_dimensionality(1);
      config.mutable_voicing_spec()->set_dimensionality(1);
      break;
    case 1:
      config.mutable_log_f0_spec()->set_dimensionality(1);
      config.mutable_voicing_spec()->set_dimensionality(1);
      break;
    case 2:
      config.mutable_amplitude_spec()->set_dimensionality(3);
      break;
    default:
      config.mutable_aperiodicity_spec()->set_dimensionality(1);
      break;
  }
  return config;
}

// The same for every dimension: the reader's checks concern only how many there are.
lstm::MeanStdDev Statistics(int width) {
  lstm::MeanStdDev statistics;
  statistics.mutable_mean()->Resize(width, 0.5f);
  statistics.mutable_std_dev()->Resize(width, 2.0f);
  return statistics;
}

// Each specification has the features that the network's inputs leave beside the position code
// and the duration, and its frames follow those of the one before.
Utterance Phrase(int features) {
  Utterance utterance;
  auto* data = utterance.mutable_parametric_synthesis_data();
  int first_frame = 0;
  for (const SpecShape& shape : kPhrase) {
    Specification* spec = data->mutable_input()->add_target_spec();
    spec->add_durations(shape.seconds);
    spec->mutable_links()->set_first_child(first_frame);
    spec->mutable_links()->set_last_child(first_frame + shape.frames - 1);
    first_frame += shape.frames;
    for (int f = 0; f < features; ++f) {
      spec->mutable_feature_data()->add_float_features(0.25f * f - 0.5f);
    }
  }
  auto* output = data->add_output();
  for (int frame = 0; frame < first_frame; ++frame) output->add_frame();
  return utterance;
}

// As the synthesis stage streams: one step at the last frame of each group of
// frames_per_output(), on one engine whose state carries over.
void PredictStepByStep(const PortableLstmPredictSpeechParams& predictor, const Utterance& phrase) {
  const auto engine = predictor.CreateEngine();
  if (engine == nullptr) return;
  std::vector<AcousticFrame> frames(predictor.frames_per_output());
  const int m = predictor.frames_per_output();
  int frame_index = 0;
  for (const Specification& spec : phrase.parametric_synthesis_data().input().target_spec()) {
    const int num_frames = spec.links().last_child() - spec.links().first_child() + 1;
    for (int t = 0; t < num_frames; ++t, ++frame_index) {
      if (frame_index % m != m - 1) continue;
      if (!predictor.PredictSpeechParams(spec, t, num_frames, spec.durations(0), engine.get(),
                                         &frames)) {
        return;
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kHeaderBytes) return 0;
  const AcousticFrameConfig frames = FrameLayout(data[0]);
  const int position_code = data[1] % (kMaxPositionCode + 1);
  tav::NeuralNetworkConfig network;
  speech_data::BufferInputStream in(std::vector<uint8_t>(data + kHeaderBytes, data + size));
  if (tav::CreateModelLoader(&network)->LoadFromStream(&in) != tav::kLoaded) return 0;
  tav::NetworkQuantizationRecoverer().Recover(&network);
  if (network.n_inputs < 0 || network.n_inputs > kMaxInputs || network.n_outputs < 0 ||
      network.n_outputs > kMaxOutputs) {
    return 0;
  }
  const ParametricSynthesisConfig durations;
  // The predictor borrows the statistics, as the resource keeps them beside it.
  const lstm::MeanStdDev input = Statistics(network.n_inputs);
  const lstm::MeanStdDev output = Statistics(network.n_outputs);
  for (bool voicemod : {false, true}) {
    PortableLstmPredictSpeechParams predictor(&network, input, output, durations, frames, voicemod,
                                              position_code);
    if (!predictor.Init()) return 0;
    const int features = network.n_inputs - position_code - 1;
    Utterance utterance = Phrase(features > 0 ? features : 0);
    predictor.Predict(&utterance);
    PredictStepByStep(predictor, utterance);
  }
  return 0;
}
