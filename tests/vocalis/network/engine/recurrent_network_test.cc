#include <gmock/gmock.h>

#include <random>

#include "vocalis/network/engine/layer.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

constexpr int kInputs = 3;
constexpr int kOutputs = 4;
constexpr int kSteps = 4;

NeuralNetworkConfig Network(int activation, int mode, unsigned seed) {
  std::minstd_rand random(seed);
  std::uniform_real_distribution<float> uniform(-0.7f, 0.7f);
  auto recurrent = std::make_unique<RecurrentLayerConfig>();
  recurrent->version = 2;
  recurrent->n_inputs = kInputs;
  recurrent->n_outputs = kOutputs;
  recurrent->activation = activation;
  recurrent->biases.Allocate(kOutputs);
  for (int i = 0; i < kOutputs; ++i) recurrent->biases[i] = uniform(random);
  recurrent->n_input_connections = 1;
  recurrent->input_connection_ids.Allocate(1);
  recurrent->weight_matrices.resize(1);
  recurrent->BindWeights(&recurrent->weight_matrices[0]);
  recurrent->recurrent_weight_matrix = std::make_unique<TavMatrix>();
  recurrent->BindRecurrentWeights(recurrent->recurrent_weight_matrix.get());
  recurrent->recurrent_weight_matrix->layout = 1;
  for (TavMatrix* matrix :
       {&recurrent->weight_matrices[0], recurrent->recurrent_weight_matrix.get()}) {
    matrix->ReallocateValues();
    for (int i = 0; i < matrix->size(); ++i) matrix->floats()[i] = uniform(random);
  }
  NeuralNetworkConfig config;
  config.n_inputs = kInputs;
  config.n_outputs = kOutputs;
  auto layer = std::make_unique<LayerConfig>();
  layer->config_type = kRecurrentLayer;
  layer->config = std::move(recurrent);
  layer->id = 0;
  layer->layer_mode = mode;
  config.layers.push_back(std::move(layer));
  config.layers_size = 1;
  return config;
}

std::vector<double> Reference(const RecurrentLayerConfig& layer, const std::vector<float>& input,
                              bool backward) {
  std::vector<double> state(kOutputs, 0), output(kSteps * kOutputs);
  const TavMatrix& w = layer.weight_matrices[0];
  const TavMatrix& r = *layer.recurrent_weight_matrix;
  for (int k = 0; k < kSteps; ++k) {
    const int t = backward ? kSteps - 1 - k : k;
    std::vector<double> y(kOutputs);
    for (int j = 0; j < kOutputs; ++j) {
      double sum = layer.biases[j];
      for (int i = 0; i < kInputs; ++i)
        sum += double{w.floats()[i * kOutputs + j]} * input[t * kInputs + i];
      for (int i = 0; i < kOutputs; ++i) sum += double{r.floats()[j * kOutputs + i]} * state[i];
      y[j] = layer.activation == RECTIFIED_LINEAR ? std::max(sum, 0.0) : sum;
    }
    state = y;
    std::copy(y.begin(), y.end(), output.begin() + t * kOutputs);
  }
  return output;
}

TEST(RecurrentNetwork, CarriesItsStateFromStepToStep) {
  std::minstd_rand random(5);
  std::vector<float> input(kSteps * kInputs);
  for (float& v : input) v = std::uniform_real_distribution<float>(-1, 1)(random);
  for (int activation : {LINEAR, RECTIFIED_LINEAR}) {
    for (int mode : {kInputLayer | kOutputLayer, kInputLayer | kOutputLayer | kBackwardLayer}) {
      const NeuralNetworkConfig config = Network(activation, mode, 3);
      auto engine = CreateNeuralNetworkInference(config, 1, 2, kSteps);
      ASSERT_NE(engine, nullptr);
      std::copy(input.begin(), input.end(), engine->GetInputBuffer(0));
      ASSERT_TRUE(engine->Run());
      const float* output = engine->GetOutputBuffer(0);
      EXPECT_THAT(
          std::vector(output, output + kSteps * kOutputs),
          testing::Pointwise(testing::DoubleNear(1e-5), Reference(*config.layers[0]->recurrent(),
                                                                  input, mode & kBackwardLayer)));
    }
  }
}

std::vector<float> RandomInput(unsigned seed) {
  std::minstd_rand random(seed);
  std::vector<float> input(kSteps * kInputs);
  for (float& v : input) v = std::uniform_real_distribution<float>(-1, 1)(random);
  return input;
}

void QuantizeMatrix(TavMatrix* matrix) {
  std::vector<float> values(matrix->floats(), matrix->floats() + matrix->size());
  matrix->set_storage_type(TYPE_UINT8);
  ASSERT_TRUE(matrix->ReallocateValues());
  QuantizeToUint8(values.data(), values.size(), 100, matrix->bytes(), &matrix->range_min,
                  &matrix->range_max);
}

TEST(RecurrentNetwork, EightBitWeightsStayWithinTheirQuantisationBound) {
  const std::vector<float> input = RandomInput(6);
  const NeuralNetworkConfig exact = Network(LINEAR, kInputLayer | kOutputLayer, 3);
  const std::vector<double> expected = Reference(*exact.layers[0]->recurrent(), input, false);
  for (const bool with_ranges : {false, true}) {
    NeuralNetworkConfig config = Network(LINEAR, kInputLayer | kOutputLayer, 3);
    RecurrentLayerConfig& layer = *config.layers[0]->recurrent();
    layer.weight_type = TYPE_UINT8;
    QuantizeMatrix(&layer.weight_matrices[0]);
    QuantizeMatrix(layer.recurrent_weight_matrix.get());
    if (with_ranges) {
      layer.weight_dot_input_min.Allocate(1);
      layer.weight_dot_input_max.Allocate(1);
      layer.weight_dot_input_min[0] = -4;
      layer.weight_dot_input_max[0] = 4;
      layer.recurrent_dot_hidden_min = -4;
      layer.recurrent_dot_hidden_max = 4;
    }
    auto engine = CreateNeuralNetworkInference(config, 1, 2, kSteps);
    ASSERT_NE(engine, nullptr);
    NetworkInferenceLog log;
    engine->set_log(&log);
    engine->EnableLogging();
    std::copy(input.begin(), input.end(), engine->GetInputBuffer(0));
    ASSERT_TRUE(engine->Run());
    // The layer's log holds the record of its kind, which 8-bit products leave empty.
    const LayerInferenceLog& layer_log = log.inference_step_log(0).layer_log(0);
    EXPECT_TRUE(layer_log.HasExtension(RecurrentLayerInferenceLog::ext));
    EXPECT_EQ(layer_log.GetExtension(RecurrentLayerInferenceLog::ext).ByteSizeLong(), 0u);
    const float* output = engine->GetOutputBuffer(0);
    // Weights, inputs and state each off by half a code over ranges of about 1.4, 2 and 3, and an
    // 8-bit product result by half a code of 8, over sums of seven terms carried for four steps.
    EXPECT_THAT(std::vector(output, output + kSteps * kOutputs),
                testing::Pointwise(testing::DoubleNear(with_ranges ? 0.2 : 0.1), expected))
        << with_ranges;
  }
}

TEST(RecurrentNetwork, AnEntryLeftOutOfARunKeepsItsState) {
  const NeuralNetworkConfig config = Network(RECTIFIED_LINEAR, kInputLayer | kOutputLayer, 4);
  const std::vector<float> input = RandomInput(7);
  const auto step = [&](int t) { return input.begin() + t * kInputs; };
  // Entry 0 takes every step; entry 1 skips the second, and starts again after a reset.
  auto engine = CreateNeuralNetworkInference(config, 2, 1, 1);
  ASSERT_NE(engine, nullptr);
  std::vector<float> outputs[2];
  for (int t = 0; t < kSteps; ++t) {
    engine->ClearBatches();
    std::copy(step(t), step(t + 1), engine->GetInputBuffer(0));
    if (t != 1) std::copy(step(t), step(t + 1), engine->GetInputBuffer(1));
    ASSERT_TRUE(engine->Run());
    for (int b = 0; b < 2; ++b) {
      if (b == 1 && t == 1) continue;
      outputs[b].insert(outputs[b].end(), engine->GetOutputBuffer(b),
                        engine->GetOutputBuffer(b) + kOutputs);
    }
  }
  const RecurrentLayerConfig& layer = *config.layers[0]->recurrent();
  EXPECT_THAT(outputs[0],
              testing::Pointwise(testing::DoubleNear(1e-5), Reference(layer, input, false)));
  std::vector<float> skipping = input;
  skipping.erase(skipping.begin() + kInputs, skipping.begin() + 2 * kInputs);
  skipping.resize(input.size());
  std::vector<double> expected = Reference(layer, skipping, false);
  expected.resize(3 * kOutputs);
  EXPECT_THAT(outputs[1], testing::Pointwise(testing::DoubleNear(1e-5), expected));

  engine->ResetState(1);
  engine->ClearBatches();
  std::copy(step(0), step(1), engine->GetInputBuffer(1));
  ASSERT_TRUE(engine->Run());
  EXPECT_THAT(std::vector(engine->GetOutputBuffer(1), engine->GetOutputBuffer(1) + kOutputs),
              testing::Pointwise(testing::DoubleNear(1e-5),
                                 std::vector(outputs[0].begin(), outputs[0].begin() + kOutputs)));
  EXPECT_DEATH(engine->ResetState(2), "Check failed: max_batch_size_ > index ");
}

TEST(RecurrentNetwork, RefusesASoftmax) {
  EXPECT_EQ(
      CreateNeuralNetworkInference(Network(SOFTMAX, kInputLayer | kOutputLayer, 3), 1, 1, kSteps),
      nullptr);
  NeuralNetworkConfig config = Network(LINEAR, kInputLayer | kOutputLayer, 3);
  config.layers[0]->recurrent()->recurrent_weight_matrix.reset();
  EXPECT_EQ(CreateNeuralNetworkInference(config, 1, 1, kSteps), nullptr);
}

}  // namespace
}  // namespace tav
