#include <gmock/gmock.h>
#include "platform/android/host_log.h"

#include <cmath>
#include <random>

#include "vocalis/network/engine/lstm_layer.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

constexpr int kWidth = 3;  // Of the network's input, and of each input of the LSTM.
constexpr int kCells = 4;
constexpr int kSteps = 5;
constexpr float kCellLimit = 1.5f;

struct Shape {
  bool coupled;
  bool projected;
  bool backward;
  bool two_inputs;
};

int Outputs(const Shape& shape) { return shape.projected ? 2 : kCells; }

class Random {
 public:
  explicit Random(unsigned seed) : engine_(seed) {}
  float operator()() { return uniform_(engine_); }

 private:
  std::minstd_rand engine_;
  std::uniform_real_distribution<float> uniform_{-0.8f, 0.8f};
};

void Fill(AlignedArray<float>* array, int64_t count, Random& random) {
  array->Allocate(count);
  for (int64_t i = 0; i < count; ++i) (*array)[i] = random();
}

void FillMatrix(TavMatrix* matrix, int layout, Random& random) {
  matrix->layout = layout;
  matrix->ReallocateValues();
  for (int64_t i = 0; i < matrix->size(); ++i) matrix->floats()[i] = random();
}

std::unique_ptr<LayerConfig> Wrap(std::unique_ptr<LayerRecord> record, int32_t kind, int id,
                                  int mode, std::vector<std::pair<int16_t, int16_t>> outputs) {
  auto layer = std::make_unique<LayerConfig>();
  layer->config = std::move(record);
  layer->config_type = kind;
  layer->id = id;
  layer->layer_mode = mode;
  for (const auto& [connection, to] : outputs) {
    layer->connections.emplace_back();
    layer->connections.back().id = connection;
    layer->connections.back().to = to;
  }
  layer->n_connections = layer->connections.size();
  return layer;
}

// A linear layer that passes the network's input on: x W with W the identity plus a little.
std::unique_ptr<LayerConfig> Feeder(int id, int16_t connection, Random& random) {
  auto dnn = std::make_unique<DnnLayerConfig>();
  dnn->version = 2;
  dnn->n_inputs = dnn->n_outputs = kWidth;
  dnn->activation = 0;
  Fill(&dnn->biases, kWidth, random);
  dnn->n_input_connections = 1;
  dnn->input_connection_ids.Allocate(1);
  dnn->weight_matrices.resize(1);
  dnn->BindWeights(&dnn->weight_matrices[0]);
  FillMatrix(&dnn->weight_matrices[0], 0, random);
  return Wrap(std::move(dnn), kDnnLayer, id, kInputLayer, {{connection, 2}});
}

NeuralNetworkConfig Network(const Shape& shape, unsigned seed) {
  Random random(seed);
  NeuralNetworkConfig config;
  config.n_inputs = kWidth;
  config.n_outputs = Outputs(shape);
  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->version = 2;
  lstm->n_inputs = kWidth;
  lstm->n_cells = kCells;
  lstm->n_outputs = Outputs(shape);
  lstm->cell_limit = kCellLimit;
  lstm->has_projection_matrix = shape.projected;
  lstm->couple_input_forget_gates = shape.coupled;
  const std::vector<int16_t> ids =
      shape.two_inputs ? std::vector<int16_t>{1, 2} : std::vector<int16_t>{0};
  lstm->n_input_connections = ids.size();
  lstm->input_connection_ids.Allocate(ids.size());
  std::copy(ids.begin(), ids.end(), lstm->input_connection_ids.get());
  int layout = 0;
  for (auto* group : {&lstm->input_to_input, &lstm->input_to_forget, &lstm->input_to_cell,
                      &lstm->input_to_output}) {
    if (shape.coupled && group == &lstm->input_to_forget) continue;
    group->weight_matrices.resize(ids.size());
    for (TavMatrix& matrix : group->weight_matrices) {
      lstm->Bind(LstmLayerConfig::Shape::kInput, &matrix);
      FillMatrix(&matrix, layout++ % 2, random);
    }
  }
  const std::pair<LstmWeights*, LstmLayerConfig::Shape> groups[] = {
      {&lstm->recurrent_to_input, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_forget, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_cell, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->recurrent_to_output, LstmLayerConfig::Shape::kRecurrent},
      {&lstm->output, LstmLayerConfig::Shape::kProjection},
      {&lstm->input_gate, LstmLayerConfig::Shape::kPeephole},
      {&lstm->forget_gate, LstmLayerConfig::Shape::kPeephole},
      {&lstm->output_gate, LstmLayerConfig::Shape::kPeephole}};
  for (const auto& [group, kind] : groups) {
    const bool unused =
        (shape.coupled && (group == &lstm->recurrent_to_forget || group == &lstm->forget_gate)) ||
        (!shape.projected && group == &lstm->output);
    if (unused) continue;
    group->weights_matrix = std::make_unique<TavMatrix>();
    lstm->Bind(kind, group->weights_matrix.get());
    FillMatrix(group->weights_matrix.get(), layout++ % 2, random);
  }
  Fill(&lstm->input_biases, lstm->n_gates() * kCells, random);
  Fill(&lstm->output_biases, Outputs(shape), random);
  const int mode = kOutputLayer | (shape.backward ? kBackwardLayer : 0);
  if (shape.two_inputs) {
    config.layers.push_back(Feeder(0, 1, random));
    config.layers.push_back(Feeder(1, 2, random));
    config.layers.push_back(Wrap(std::move(lstm), kLstmLayer, 2, mode, {}));
  } else {
    config.layers.push_back(Wrap(std::move(lstm), kLstmLayer, 0, mode | kInputLayer, {}));
  }
  config.layers_size = config.layers.size();
  return config;
}

// Element (r, c) of a rows x cols matrix as its layout stores it.
double At(const TavMatrix& m, int rows, int cols, int r, int c) {
  return m.floats()[m.layout == 1 ? r * cols + c : c * rows + r];
}

double Sigmoid(double x) { return 1 / (1 + std::exp(-x)); }

// The whole network in double precision, step by step in the layer's direction.
std::vector<double> Reference(const NeuralNetworkConfig& config, const std::vector<float>& input) {
  const LayerConfig& layer = *config.layers.back();
  const LstmLayerConfig& lstm = *layer.lstm();
  const int outputs = lstm.n_outputs;
  std::vector<std::vector<double>> inputs;  // Per connection, [time][unit].
  if (config.layers.size() == 1) {
    inputs.emplace_back(input.begin(), input.end());
  } else {
    for (int l = 0; l < 2; ++l) {
      const DnnLayerConfig& dnn = *config.layers[l]->dnn();
      std::vector<double> fed(kSteps * kWidth);
      for (int t = 0; t < kSteps; ++t) {
        for (int r = 0; r < kWidth; ++r) {
          double sum = dnn.biases[r];
          for (int k = 0; k < kWidth; ++k) {
            sum += At(dnn.weight_matrices[0], kWidth, kWidth, r, k) * input[t * kWidth + k];
          }
          fed[t * kWidth + r] = sum;
        }
      }
      inputs.push_back(fed);
    }
  }
  const bool coupled = lstm.couple_input_forget_gates;
  const LstmInputWeights* input_groups[] = {&lstm.input_to_output, &lstm.input_to_cell,
                                            &lstm.input_to_forget, &lstm.input_to_input};
  const LstmWeights* recurrent[] = {&lstm.recurrent_to_output, &lstm.recurrent_to_cell,
                                    &lstm.recurrent_to_forget, &lstm.recurrent_to_input};
  const int gates = coupled ? 3 : 4;
  const auto block = [&](int gate) { return gate == 3 ? (gates - 1) * kCells : gate * kCells; };
  std::vector<double> h(outputs, 0), c(kCells, 0), y(kSteps * outputs);
  const bool backward = layer.layer_mode & kBackwardLayer;
  for (int k = 0; k < kSteps; ++k) {
    const int t = backward ? kSteps - 1 - k : k;
    double z[4][kCells];
    for (int gate = 0; gate < 4; ++gate) {
      if (coupled && gate == 2) continue;
      for (int r = 0; r < kCells; ++r) {
        double sum = lstm.input_biases[block(gate) + r];
        for (size_t conn = 0; conn < inputs.size(); ++conn) {
          for (int i = 0; i < kWidth; ++i) {
            sum += At(input_groups[gate]->weight_matrices[conn], kCells, kWidth, r, i) *
                   inputs[conn][t * kWidth + i];
          }
        }
        for (int j = 0; j < outputs; ++j) {
          sum += At(*recurrent[gate]->weights_matrix, kCells, outputs, r, j) * h[j];
        }
        z[gate][r] = sum;
      }
    }
    std::vector<double> m(kCells);
    for (int r = 0; r < kCells; ++r) {
      const double i = Sigmoid(z[3][r] + lstm.input_gate.weights_matrix->floats()[r] * c[r]);
      const double f =
          coupled ? 1 - i : Sigmoid(z[2][r] + lstm.forget_gate.weights_matrix->floats()[r] * c[r]);
      c[r] = std::clamp(f * c[r] + i * std::tanh(z[1][r]), double{-kCellLimit}, double{kCellLimit});
      const double o = Sigmoid(z[0][r] + lstm.output_gate.weights_matrix->floats()[r] * c[r]);
      m[r] = o * std::tanh(c[r]);
    }
    for (int j = 0; j < outputs; ++j) {
      if (!lstm.has_projection_matrix) {
        h[j] = m[j];
        continue;
      }
      double sum = lstm.output_biases[j];
      for (int r = 0; r < kCells; ++r)
        sum += At(*lstm.output.weights_matrix, outputs, kCells, j, r) * m[r];
      h[j] = sum;
    }
    std::copy(h.begin(), h.end(), y.begin() + t * outputs);
  }
  return y;
}

std::vector<float> Input(unsigned seed) {
  Random random(seed);
  std::vector<float> input(kSteps * kWidth);
  for (float& v : input) v = 2 * random();
  return input;
}

std::vector<float> RunWhole(InferenceRunner* engine, const std::vector<float>& input, int outputs) {
  std::copy(input.begin(), input.end(), engine->GetInputBuffer(0));
  EXPECT_TRUE(engine->Run());
  return std::vector<float>(engine->GetOutputBuffer(0),
                            engine->GetOutputBuffer(0) + kSteps * outputs);
}

const Shape kShapes[] = {{false, false, false, false},
                         {true, false, false, false},
                         {false, true, false, true},
                         {true, true, true, false},
                         {false, false, true, true}};

TEST(LstmNetwork, MatchesADoublePrecisionFormInEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(testing::Message()
                 << shape.coupled << shape.projected << shape.backward << shape.two_inputs);
    const NeuralNetworkConfig config = Network(shape, 7);
    const std::vector<float> input = Input(8);
    const std::vector<double> expected = Reference(config, input);
    for (int threads : {1, 2}) {
      auto engine = CreateNeuralNetworkInference(config, 1, threads, kSteps);
      ASSERT_NE(engine, nullptr);
      EXPECT_THAT(RunWhole(engine.get(), input, Outputs(shape)),
                  testing::Pointwise(testing::DoubleNear(1e-5), expected));
    }
  }
}

TEST(LstmNetwork, StepByStepEqualsTheWholeSequence) {
  const Shape shape = kShapes[2];
  const NeuralNetworkConfig config = Network(shape, 7);
  const std::vector<float> input = Input(8);
  auto whole = CreateNeuralNetworkInference(config, 1, 1, kSteps);
  const std::vector<float> expected = RunWhole(whole.get(), input, Outputs(shape));

  auto stepwise = CreateNeuralNetworkInference(config, 1, 1, kSteps);
  ASSERT_TRUE(stepwise->SetSequenceLength(1, false));
  std::vector<float> output;
  for (int t = 0; t < kSteps; ++t) {
    if (t == 2) {
      // A length without steps is refused, and the sequence goes on.
      host::LogCapture log;
      EXPECT_FALSE(stepwise->SetSequenceLength(0, false));
      EXPECT_FALSE(stepwise->SetSequenceLength(-1, false));
      EXPECT_TRUE(log.Contains("A sequence length of -1 is not a sequence."));
    }
    std::copy_n(input.begin() + t * kWidth, kWidth, stepwise->GetInputBuffer(0));
    ASSERT_TRUE(stepwise->Run());
    output.insert(output.end(), stepwise->GetOutputBuffer(0),
                  stepwise->GetOutputBuffer(0) + Outputs(shape));
  }
  EXPECT_THAT(output, testing::Pointwise(testing::FloatNear(1e-6), expected));

  // After a reset the sequence starts again.
  stepwise->ResetState();
  std::copy_n(input.begin(), kWidth, stepwise->GetInputBuffer(0));
  stepwise->Run();
  EXPECT_THAT(std::vector(stepwise->GetOutputBuffer(0), stepwise->GetOutputBuffer(0) + 2),
              testing::Pointwise(testing::FloatNear(1e-6),
                                 std::vector(expected.begin(), expected.begin() + 2)));
}

void QuantizeMatrix(TavMatrix* matrix) {
  if (matrix == nullptr) return;
  std::vector<float> values(matrix->floats(), matrix->floats() + matrix->size());
  matrix->set_storage_type(TYPE_UINT8);
  matrix->ReallocateValues();
  QuantizeToUint8(values.data(), values.size(), 100, matrix->bytes(), &matrix->range_min,
                  &matrix->range_max);
}

// Stores the LSTM's weights in 8 bits; with `with_ranges`, also the bounds of its products.
void QuantizeLstm(NeuralNetworkConfig* config, bool with_ranges) {
  for (auto& layer : config->layers) {
    if (layer->dnn() != nullptr) continue;  // The feeders stay float.
    LstmLayerConfig* lstm = layer->lstm();
    lstm->weight_type = TYPE_UINT8;
    for (auto* group : {&lstm->input_to_input, &lstm->input_to_forget, &lstm->input_to_cell,
                        &lstm->input_to_output}) {
      for (TavMatrix& matrix : group->weight_matrices) QuantizeMatrix(&matrix);
      if (!with_ranges) continue;
      const int connections = lstm->n_input_connections;
      group->dot_input_min.Allocate(connections);
      group->dot_input_max.Allocate(connections);
      for (int c = 0; c < connections; ++c) {
        group->dot_input_min[c] = -4;
        group->dot_input_max[c] = 4;
      }
    }
    for (auto* group : {&lstm->recurrent_to_input, &lstm->recurrent_to_forget,
                        &lstm->recurrent_to_cell, &lstm->recurrent_to_output, &lstm->output,
                        &lstm->input_gate, &lstm->forget_gate, &lstm->output_gate}) {
      QuantizeMatrix(group->weights_matrix.get());
      group->dot_min = -4;
      group->dot_max = 4;
    }
  }
}

TEST(LstmNetwork, EightBitWeightsStayWithinTheirQuantisationBound) {
  const Shape shape = kShapes[2];
  const NeuralNetworkConfig exact = Network(shape, 7);
  const std::vector<float> input = Input(8);
  const std::vector<double> expected = Reference(exact, input);
  for (bool with_ranges : {false, true}) {
    NeuralNetworkConfig config = Network(shape, 7);
    QuantizeLstm(&config, with_ranges);
    auto engine = CreateNeuralNetworkInference(config, 1, 1, kSteps);
    ASSERT_NE(engine, nullptr);
    NetworkInferenceLog log;
    engine->set_log(&log);
    engine->EnableLogging();
    // Products within a step or two of their 8-bit codes, through the gates' slopes of at most 1.
    EXPECT_THAT(RunWhole(engine.get(), input, Outputs(shape)),
                testing::Pointwise(testing::DoubleNear(0.1), expected));
    // Each layer's log holds the record of its kind, which 8-bit products leave empty.
    const NetworkInferenceStepLog& step = log.inference_step_log(0);
    const LayerInferenceLog& lstm_log = step.layer_log(step.layer_log_size() - 1);
    EXPECT_TRUE(lstm_log.HasExtension(LstmLayerInferenceLog::ext));
    EXPECT_EQ(lstm_log.GetExtension(LstmLayerInferenceLog::ext).ByteSizeLong(), 0u);
  }
}

TEST(LstmNetwork, RecoveredEightBitWeightsRunAsTheirDequantisedFloats) {
  // Coupled gates have no forget weights to recover.
  for (const Shape& shape : {kShapes[2], kShapes[3]}) {
    NeuralNetworkConfig config = Network(shape, 7);
    QuantizeLstm(&config, false);
    NetworkQuantizationRecoverer().Recover(&config);
    const LstmLayerConfig& lstm = *config.layers.back()->lstm();
    EXPECT_EQ(lstm.weight_type, TYPE_FLOAT);
    EXPECT_EQ(lstm.recurrent_to_cell.weights_matrix->storage_type(), TYPE_FLOAT);
    EXPECT_EQ(lstm.recurrent_to_forget.weights_matrix == nullptr, shape.coupled);
    const std::vector<float> input = Input(8);
    auto engine = CreateNeuralNetworkInference(config, 1, 1, kSteps);
    ASSERT_NE(engine, nullptr);
    EXPECT_THAT(RunWhole(engine.get(), input, Outputs(shape)),
                testing::Pointwise(testing::DoubleNear(1e-5), Reference(config, input)));
  }
}

TEST(LstmNetwork, EightBitProjectionMultipliesAPracticallyZeroBlockOutput) {
  for (bool with_ranges : {false, true}) {
    NeuralNetworkConfig config = Network(kShapes[2], 7);
    config.layers.back()->lstm()->cell_limit = 1e-6f;  // Every block output within 1e-6 of 0.
    QuantizeLstm(&config, with_ranges);
    if (with_ranges) {
      config.layers.back()->lstm()->output.dot_min = -1e-5f;
      config.layers.back()->lstm()->output.dot_max = 1e-5f;
    }
    auto engine = CreateNeuralNetworkInference(config, 1, 1, kSteps);
    ASSERT_NE(engine, nullptr);
    const std::vector<float> output = RunWhole(engine.get(), Input(8), 2);
    // The projection's share is tiny but there: no output is the bias alone.
    const AlignedArray<float>& biases = config.layers.back()->lstm()->output_biases;
    for (int t = 0; t < kSteps; ++t) {
      for (int k = 0; k < 2; ++k) {
        EXPECT_NE(output[t * 2 + k], biases[k]) << "step " << t << ", output " << k;
        EXPECT_NEAR(output[t * 2 + k], biases[k], 1e-4);
      }
    }
  }
}

TEST(LstmNetwork, RefusesWeightsOfTheWrongShape) {
  NeuralNetworkConfig projected = Network(kShapes[2], 7);
  projected.layers[2]->lstm()->n_cells = kCells + 1;
  EXPECT_EQ(CreateNeuralNetworkInference(projected, 1, 1, kSteps), nullptr);

  NeuralNetworkConfig unprojected = Network(kShapes[0], 7);
  unprojected.layers[0]->lstm()->n_outputs = 2;
  unprojected.n_outputs = 2;
  EXPECT_EQ(CreateNeuralNetworkInference(unprojected, 1, 1, kSteps), nullptr);

  NeuralNetworkConfig coupled = Network(kShapes[1], 7);
  coupled.layers[0]->lstm()->couple_input_forget_gates = false;
  EXPECT_EQ(CreateNeuralNetworkInference(coupled, 1, 1, kSteps), nullptr);
}

// A width sizes the layer's buffers as the layer is built, before its weights are checked, so one
// that no stored value backs is refused first.
TEST(LstmNetwork, RefusesAWidthThatNoStoredValueBacks) {
  for (int32_t LstmLayerConfig::*width :
       {&LstmLayerConfig::n_inputs, &LstmLayerConfig::n_outputs, &LstmLayerConfig::n_cells}) {
    for (const int32_t value : {1 << 30, -3}) {
      NeuralNetworkConfig config = Network(kShapes[0], 7);
      config.layers[0]->lstm()->*width = value;
      host::LogCapture log;
      EXPECT_EQ(CreateNeuralNetworkInference(config, 2, 1, kSteps), nullptr);
      EXPECT_TRUE(log.Contains("is " + std::to_string(value) + " wide: a layer is 0 to"));
    }
  }
}

TEST(LstmNetwork, ACellLimitOfZeroHoldsEveryCellAtZero) {
  NeuralNetworkConfig config = Network(kShapes[0], 7);
  LstmLayerConfig* lstm = config.layers[0]->lstm();
  lstm->cell_limit = 0;  // Holds every cell at 0.
  auto engine = CreateNeuralNetworkInference(config, 1, 1, kSteps);
  const std::vector<float> output = RunWhole(engine.get(), Input(8), kCells);
  EXPECT_THAT(output, testing::Each(0.0f));
}

}  // namespace
}  // namespace tav
