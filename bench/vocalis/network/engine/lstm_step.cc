// One step of an LSTM layer the size of a voice's against its eight bare Eigen products.

#include <Eigen/Core>
#include <random>

#include "bench/support/ratio.h"
#include "vocalis/network/engine/neural_network_inference.h"

namespace {

constexpr int kInputs = 300;
constexpr int kCells = 256;
constexpr int kSteps = 200;

void Randomize(tav::TavMatrix* matrix, std::minstd_rand* random) {
  matrix->ReallocateValues();
  std::uniform_real_distribution<float> uniform(-0.1f, 0.1f);
  for (int64_t i = 0; i < matrix->size(); ++i) matrix->floats()[i] = uniform(*random);
}

tav::NeuralNetworkConfig Network() {
  using tav::LstmLayerConfig;
  std::minstd_rand random(1);
  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->version = 2;
  lstm->n_inputs = kInputs;
  lstm->n_cells = lstm->n_outputs = kCells;
  lstm->cell_limit = 50;
  lstm->n_input_connections = 1;
  lstm->input_connection_ids.Allocate(1);
  for (auto* group : {&lstm->input_to_input, &lstm->input_to_forget, &lstm->input_to_cell,
                      &lstm->input_to_output}) {
    group->weight_matrices.resize(1);
    lstm->Bind(LstmLayerConfig::Shape::kInput, &group->weight_matrices[0]);
    Randomize(&group->weight_matrices[0], &random);
  }
  for (auto* group : {&lstm->recurrent_to_input, &lstm->recurrent_to_forget,
                      &lstm->recurrent_to_cell, &lstm->recurrent_to_output}) {
    group->weights_matrix = std::make_unique<tav::TavMatrix>();
    lstm->Bind(LstmLayerConfig::Shape::kRecurrent, group->weights_matrix.get());
    Randomize(group->weights_matrix.get(), &random);
  }
  for (auto* gate : {&lstm->input_gate, &lstm->forget_gate, &lstm->output_gate}) {
    gate->weights_matrix = std::make_unique<tav::TavMatrix>();
    lstm->Bind(LstmLayerConfig::Shape::kPeephole, gate->weights_matrix.get());
    Randomize(gate->weights_matrix.get(), &random);
  }
  lstm->input_biases.Allocate(4 * kCells);
  lstm->output_biases.Allocate(kCells);
  tav::NeuralNetworkConfig config;
  config.n_inputs = kInputs;
  config.n_outputs = kCells;
  auto layer = std::make_unique<tav::LayerConfig>();
  layer->config_type = tav::kLstmLayer;
  layer->config = std::move(lstm);
  layer->id = 0;
  layer->layer_mode = tav::kInputLayer | tav::kOutputLayer;
  config.layers.push_back(std::move(layer));
  config.layers_size = 1;
  return config;
}

}  // namespace

int main() {
  const tav::NeuralNetworkConfig config = Network();
  auto engine = tav::CreateNeuralNetworkInference(config, 1, 1, 1);
  float* input = engine->GetInputBuffer(0);
  for (int i = 0; i < kInputs; ++i) input[i] = 0.01f * (i % 17);
  const double ours = bench::Seconds([&] {
    for (int step = 0; step < kSteps; ++step) engine->Run();
    bench::KeepAlive(*engine->GetOutputBuffer(0));
  });

  std::vector<Eigen::MatrixXf> inputs(4, Eigen::MatrixXf::Random(kCells, kInputs));
  std::vector<Eigen::MatrixXf> recurrent(4, Eigen::MatrixXf::Random(kCells, kCells));
  const Eigen::VectorXf x = Eigen::VectorXf::Random(kInputs);
  Eigen::VectorXf h = Eigen::VectorXf::Random(kCells);
  Eigen::VectorXf z(kCells);
  const double theirs = bench::Seconds([&] {
    for (int step = 0; step < kSteps; ++step) {
      for (int gate = 0; gate < 4; ++gate) {
        z.noalias() = inputs[gate] * x;
        z.noalias() += recurrent[gate] * h;
      }
      h = z * 1e-3f;
    }
    bench::KeepAlive(h);
  });
  bench::PrintRatio("LSTM step / its bare Eigen products", ours, theirs, "<= 1.5");
}
