#include "samples/vocalis/lstm_voice/lstm_voice_networks.h"

#include <memory>
#include <random>
#include <utility>

#include "base/logging.h"
#include "vocalis/network/encoding/streams.h"
#include "vocalis/network/engine/layer.h"

namespace samples {
namespace {

using tav::LayerConfig;
using tav::LstmLayerConfig;
using tav::TavMatrix;

void Fill(TavMatrix* matrix, float scale, std::minstd_rand& random) {
  CHECK(matrix->ReallocateValues());
  std::uniform_real_distribution<float> uniform(-scale, scale);
  for (int64_t i = 0; i < matrix->size(); ++i) matrix->floats()[i] = uniform(random);
}

void FillArray(tav::AlignedArray<float>* array, int64_t count, float scale,
               std::minstd_rand& random) {
  array->Allocate(count);
  std::uniform_real_distribution<float> uniform(-scale, scale);
  for (int64_t i = 0; i < count; ++i) (*array)[i] = uniform(random);
}

void ReadsConnection(int16_t id, int16_t* count, tav::AlignedArray<int16_t>* ids) {
  *count = 1;
  ids->Allocate(1);
  (*ids)[0] = id;
}

// The bounds of a float layer's products, which only 8-bit layers use: none known.
void NoBounds(tav::AlignedArray<float>* min, tav::AlignedArray<float>* max) {
  min->Allocate(1);
  max->Allocate(1);
  (*min)[0] = 1;
  (*max)[0] = 0;
}

std::unique_ptr<LayerConfig> Layer(std::unique_ptr<tav::LayerRecord> record, int32_t kind,
                                   int16_t id, int32_t mode) {
  auto layer = std::make_unique<LayerConfig>();
  layer->config = std::move(record);
  layer->config_type = kind;
  layer->id = id;
  layer->layer_mode = mode;
  return layer;
}

std::unique_ptr<tav::DnnLayerConfig> LinearLayer(int inputs, const std::vector<float>& biases) {
  auto dnn = std::make_unique<tav::DnnLayerConfig>();
  dnn->version = 2;
  dnn->n_inputs = inputs;
  dnn->n_outputs = biases.size();
  dnn->activation = tav::LINEAR;
  dnn->biases.Allocate(biases.size());
  for (size_t i = 0; i < biases.size(); ++i) dnn->biases[i] = biases[i];
  ReadsConnection(0, &dnn->n_input_connections, &dnn->input_connection_ids);
  dnn->weight_matrices.resize(1);
  dnn->BindWeights(&dnn->weight_matrices[0]);
  CHECK(dnn->weight_matrices[0].ReallocateValues());
  NoBounds(&dnn->weight_dot_input_min, &dnn->weight_dot_input_max);
  return dnn;
}

}  // namespace

tav::NeuralNetworkConfig LstmVoiceNetwork(const LstmVoiceNetworkShape& shape) {
  constexpr float kLstmWeightScale = 0.5f;
  std::minstd_rand random(shape.seed);
  tav::NeuralNetworkConfig config;
  config.n_inputs = shape.inputs;
  config.n_outputs = shape.output_biases.size();

  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->version = 2;
  lstm->n_inputs = shape.inputs;
  lstm->n_cells = lstm->n_outputs = shape.cells;
  ReadsConnection(0, &lstm->n_input_connections, &lstm->input_connection_ids);
  for (tav::LstmInputWeights* group : {&lstm->input_to_input, &lstm->input_to_forget,
                                       &lstm->input_to_cell, &lstm->input_to_output}) {
    group->weight_matrices.resize(1);
    lstm->Bind(LstmLayerConfig::Shape::kInput, &group->weight_matrices[0]);
    Fill(&group->weight_matrices[0], kLstmWeightScale, random);
    NoBounds(&group->dot_input_min, &group->dot_input_max);
  }
  const std::pair<tav::LstmWeights*, LstmLayerConfig::Shape> groups[] = {
      {&lstm->recurrent_to_input, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_forget, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_cell, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_output, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->input_gate, LstmLayerConfig::Shape::kPeephole},
      {&lstm->forget_gate, LstmLayerConfig::Shape::kPeephole},
      {&lstm->output_gate, LstmLayerConfig::Shape::kPeephole}};
  for (const auto& [group, kind] : groups) {
    group->weights_matrix = std::make_unique<TavMatrix>();
    lstm->Bind(kind, group->weights_matrix.get());
    Fill(group->weights_matrix.get(), kLstmWeightScale, random);
  }
  FillArray(&lstm->input_biases, lstm->n_gates() * shape.cells, kLstmWeightScale, random);
  FillArray(&lstm->output_biases, shape.cells, 0, random);

  auto output = LinearLayer(shape.cells, shape.output_biases);
  Fill(&output->weight_matrices[0], shape.output_weight_scale, random);

  config.layers.push_back(Layer(std::move(lstm), tav::kLstmLayer, 0, tav::kInputLayer));
  config.layers.back()->connections.push_back({});
  config.layers.back()->connections.back().id = 0;
  config.layers.back()->connections.back().to = 1;
  config.layers.back()->n_connections = 1;
  config.layers.push_back(Layer(std::move(output), tav::kDnnLayer, 1, tav::kOutputLayer));
  config.layers_size = config.layers.size();
  return config;
}

tav::NeuralNetworkConfig SummingNetwork(int inputs, const std::vector<float>& biases) {
  tav::NeuralNetworkConfig config;
  config.n_inputs = inputs;
  config.n_outputs = biases.size();
  auto dnn = LinearLayer(inputs, biases);
  TavMatrix& weights = dnn->weight_matrices[0];
  for (int64_t i = 0; i < weights.size(); ++i) weights.floats()[i] = 1;
  config.layers.push_back(
      Layer(std::move(dnn), tav::kDnnLayer, 0, tav::kInputLayer | tav::kOutputLayer));
  config.layers_size = 1;
  return config;
}

std::string NetworkFileBytes(const tav::NeuralNetworkConfig& config) {
  speech_data::BufferOutputStream out;
  CHECK(config.Write(&out));
  return std::string(out.bytes().begin(), out.bytes().end());
}

}  // namespace samples
