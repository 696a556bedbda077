#include <gmock/gmock.h>

#include <random>

#include "vocalis/network/engine/layer.h"
#include "vocalis/network/engine/neural_network_inference.h"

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
