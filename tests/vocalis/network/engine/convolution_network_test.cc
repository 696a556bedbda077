#include <gmock/gmock.h>

#include "platform/android/host_log.h"

#include "vocalis/network/engine/neural_network_inference.h"

namespace tav {
namespace {

using testing::ElementsAre;

constexpr int kInputs = 6;

// Input (or two feeders of it) into one filter of three taps at four positions, pooled by two.
NeuralNetworkConfig Network(std::vector<float> filter, float bias, bool two_inputs,
                            StorageType type) {
  auto convolution = std::make_unique<ConvolutionLayerConfig>();
  convolution->n_inputs = kInputs;
  convolution->filter_dimension = 3;
  convolution->n_filters = 1;
  convolution->n_convolutions = 4;
  convolution->pooling_dimension = 2;
  convolution->n_outputs = 2;
  convolution->weight_type = type;
  convolution->biases.Allocate(1);
  convolution->biases[0] = bias;
  const int inputs = two_inputs ? 2 : 1;
  convolution->n_input_connections = inputs;
  convolution->input_connection_ids.Allocate(inputs);
  for (int i = 0; i < inputs; ++i) convolution->input_connection_ids[i] = two_inputs ? i + 1 : 0;
  convolution->filter_matrix = std::make_unique<TavMatrix>(type);
  TavMatrix& matrix = *convolution->filter_matrix;
  convolution->BindFilters(&matrix);
  matrix.ReallocateValues();
  if (type == TYPE_FLOAT) {
    std::copy(filter.begin(), filter.end(), matrix.floats());
  } else {
    matrix.range_min = -1;
    matrix.range_max = 1;
    for (int i = 0; i < 3; ++i) matrix.bytes()[i] = filter[i] > 0 ? 255 : filter[i] < 0 ? 0 : 128;
  }
  NeuralNetworkConfig config;
  config.n_inputs = kInputs;
  config.n_outputs = 2;
  const auto wrap = [](std::unique_ptr<LayerRecord> record, int32_t kind, int id, int mode,
                       int16_t connection) {
    auto layer = std::make_unique<LayerConfig>();
    layer->config_type = kind;
    layer->config = std::move(record);
    layer->id = id;
    layer->layer_mode = mode;
    if (connection > 0) {
      layer->connections.resize(1);
      layer->connections[0].id = connection;
      layer->connections[0].to = 2;
      layer->n_connections = 1;
    }
    return layer;
  };
  if (two_inputs) {
    for (int i = 0; i < 2; ++i) {
      auto dnn = std::make_unique<DnnLayerConfig>();
      dnn->version = 2;
      dnn->n_inputs = dnn->n_outputs = kInputs;
      dnn->activation = 0;
      dnn->biases.Allocate(kInputs);
      dnn->n_input_connections = 1;
      dnn->input_connection_ids.Allocate(1);
      dnn->weight_matrices.resize(1);
      dnn->BindWeights(&dnn->weight_matrices[0]);
      dnn->weight_matrices[0].ReallocateValues();
      for (int k = 0; k < kInputs; ++k) dnn->weight_matrices[0].floats()[k * kInputs + k] = 1;
      config.layers.push_back(wrap(std::move(dnn), kDnnLayer, i, kInputLayer, i + 1));
    }
    config.layers.push_back(wrap(std::move(convolution), kConvolutionLayer, 2, kOutputLayer, 0));
  } else {
    config.layers.push_back(
        wrap(std::move(convolution), kConvolutionLayer, 0, kInputLayer | kOutputLayer, 0));
  }
  config.layers_size = config.layers.size();
  return config;
}

std::vector<float> Convolve(const NeuralNetworkConfig& config, std::vector<float> input) {
  auto engine = CreateNeuralNetworkInference(config, 1, 2, 1);
  EXPECT_NE(engine, nullptr);
  if (engine == nullptr) return {};
  std::copy(input.begin(), input.end(), engine->GetInputBuffer(0));
  engine->Run();
  return std::vector(engine->GetOutputBuffer(0), engine->GetOutputBuffer(0) + 2);
}

TEST(ConvolutionNetwork, SlidesFiltersAndPoolsWithAFloorOfZero) {
  const std::vector<float> ramp = {1, 2, 3, 4, 5, 6};
  EXPECT_THAT(Convolve(Network({1, 0, -1}, 0, false, TYPE_FLOAT), ramp), ElementsAre(0, 0));
  EXPECT_THAT(Convolve(Network({-1, 0, 1}, 0, false, TYPE_FLOAT), ramp), ElementsAre(2, 2));
  EXPECT_THAT(Convolve(Network({-1, 0, 1}, 0.5f, true, TYPE_FLOAT), ramp), ElementsAre(4.5f, 4.5f));
  const std::vector<float> rising = {0, 0, 0, 0, 1, 3};
  EXPECT_THAT(Convolve(Network({-1, 0, 1}, 0, false, TYPE_FLOAT), rising), ElementsAre(0, 3));
  EXPECT_THAT(Convolve(Network({-1, 0, 1}, 0, false, TYPE_UINT8), rising),
              testing::Pointwise(testing::FloatNear(0.05f), {0.0f, 3.0f}));
  EXPECT_THAT(Convolve(Network({-1, 0, 1}, 0.25f, false, TYPE_UINT8), std::vector<float>(6, 0)),
              ElementsAre(0.25f, 0.25f));
}

TEST(ConvolutionNetwork, EightBitFiltersWithAStoredProductRangeRunOptimised) {
  NeuralNetworkConfig config = Network({-1, 0, 1}, 0, false, TYPE_UINT8);
  auto& convolution = static_cast<ConvolutionLayerConfig&>(*config.layers.back()->config);
  convolution.filters_dot_input_min = -4;
  convolution.filters_dot_input_max = 4;
  EXPECT_THAT(Convolve(config, {0, 0, 0, 0, 1, 3}),
              testing::Pointwise(testing::FloatNear(0.1f), {0.0f, 3.0f}));
}

// The layer's log holds the record of its kind, which 8-bit products leave empty.
TEST(ConvolutionNetwork, EightBitFiltersLogAnEmptyRecordOfTheirKind) {
  const NeuralNetworkConfig config = Network({-1, 0, 1}, 0, false, TYPE_UINT8);
  auto engine = CreateNeuralNetworkInference(config, 1, 1, 1);
  ASSERT_NE(engine, nullptr);
  NetworkInferenceLog log;
  engine->set_log(&log);
  engine->EnableLogging();
  std::fill_n(engine->GetInputBuffer(0), kInputs, 1.0f);
  ASSERT_TRUE(engine->Run());
  const LayerInferenceLog& layer_log = log.inference_step_log(0).layer_log(0);
  EXPECT_TRUE(layer_log.HasExtension(ConvolutionLayerInferenceLog::ext));
  EXPECT_EQ(layer_log.GetExtension(ConvolutionLayerInferenceLog::ext).ByteSizeLong(), 0u);
}

TEST(ConvolutionNetwork, RefusesWindowsThatLeaveTheInput) {
  NeuralNetworkConfig config = Network({1, 0, -1}, 0, false, TYPE_FLOAT);
  config.layers[0]->convolution()->n_convolutions = 6;
  EXPECT_EQ(CreateNeuralNetworkInference(config, 1, 1, 1), nullptr);
  config.layers[0]->convolution()->n_convolutions = 4;
  config.layers[0]->convolution()->pooling_dimension = 3;
  EXPECT_EQ(CreateNeuralNetworkInference(config, 1, 1, 1), nullptr);
}

// The network's input width passes the width check, but each position keeps a window of the
// input and a response of each filter, so a window that the stored filters do not hold is refused
// before those are built; with no filters at all, the window is still held to one filter's worth.
TEST(ConvolutionNetwork, RefusesAWindowThatTheStoredFiltersDoNotHold) {
  for (const int filters : {1, 0}) {
    NeuralNetworkConfig config = Network({1, 0, -1}, 0, false, TYPE_FLOAT);
    ConvolutionLayerConfig* convolution = config.layers[0]->convolution();
    config.n_inputs = convolution->n_inputs = 1 << 14;
    convolution->filter_dimension = (1 << 14) - 3;
    convolution->n_filters = filters;
    host::LogCapture log;
    EXPECT_EQ(CreateNeuralNetworkInference(config, 2, 1, 1), nullptr);
    EXPECT_TRUE(log.Contains("has filters of 16381 values: a layer's filters hold 0 to 4,"));
  }
}

}  // namespace
}  // namespace tav
