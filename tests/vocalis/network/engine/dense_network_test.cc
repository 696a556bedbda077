#include <gmock/gmock.h>

#include <cmath>
#include <random>

#include "platform/android/host_log.h"
#include "vocalis/network/engine/dnn_layer.h"
#include "vocalis/network/engine/neural_network_inference.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

using testing::ElementsAre;

constexpr int kWidth = 3;  // Of the network's input.
constexpr int kHidden = 4;
constexpr int kClasses = 3;
constexpr int kSteps = 3;
constexpr int kBatch = 2;

struct DenseSpec {
  int id;
  int mode;
  int n_inputs;
  int n_outputs;
  int activation;
  std::vector<int16_t> inputs;
  std::vector<std::pair<int16_t, int16_t>> outputs;  // (connection, layer)
  int layout;
};

// Two input layers feeding one softmax layer on two connections, with random weights.
std::vector<DenseSpec> TwoBranches() {
  return {{0, kInputLayer, kWidth, kHidden, RECTIFIED_LINEAR, {0}, {{1, 2}}, 0},
          {1, kInputLayer, kWidth, kHidden, LINEAR, {0}, {{2, 2}}, 1},
          {2, kOutputLayer, kHidden, kClasses, SOFTMAX, {1, 2}, {}, 0}};
}

NeuralNetworkConfig Network(const std::vector<DenseSpec>& specs, unsigned seed) {
  std::minstd_rand random(seed);
  std::uniform_real_distribution<float> uniform(-1, 1);
  NeuralNetworkConfig config;
  config.n_inputs = kWidth;
  config.n_outputs = kClasses;
  for (const DenseSpec& spec : specs) {
    auto dnn = std::make_unique<DnnLayerConfig>();
    dnn->version = 2;
    dnn->n_inputs = spec.n_inputs;
    dnn->n_outputs = spec.n_outputs;
    dnn->activation = spec.activation;
    dnn->biases.Allocate(spec.n_outputs);
    for (int i = 0; i < spec.n_outputs; ++i) dnn->biases[i] = uniform(random);
    dnn->n_input_connections = spec.inputs.size();
    dnn->input_connection_ids.Allocate(spec.inputs.size());
    dnn->weight_matrices = std::vector<TavMatrix>(spec.inputs.size());
    for (size_t c = 0; c < spec.inputs.size(); ++c) {
      dnn->input_connection_ids[c] = spec.inputs[c];
      TavMatrix& matrix = dnn->weight_matrices[c];
      dnn->BindWeights(&matrix);
      matrix.layout = spec.layout;
      matrix.ReallocateValues();
      for (int i = 0; i < matrix.size(); ++i) matrix.floats()[i] = uniform(random);
    }
    auto layer = std::make_unique<LayerConfig>();
    layer->config = std::move(dnn);
    layer->id = spec.id;
    layer->layer_mode = spec.mode;
    for (const auto& [connection, to] : spec.outputs) {
      layer->connections.emplace_back();
      layer->connections.back().id = connection;
      layer->connections.back().to = to;
    }
    layer->n_connections = layer->connections.size();
    config.layers.push_back(std::move(layer));
  }
  config.layers_size = config.layers.size();
  return config;
}

// The network computed in double precision, one column at a time.
std::vector<double> Reference(const NeuralNetworkConfig& config, const std::vector<float>& input) {
  std::map<int, std::vector<double>> inputs_by_connection;  // Of the layer being computed.
  std::vector<std::vector<double>> outputs(config.layers.size());
  std::map<std::pair<int, int>, std::vector<double>> received;  // (layer, connection)
  for (size_t l = 0; l < config.layers.size(); ++l) {
    const LayerConfig& layer = *config.layers[l];
    const DnnLayerConfig& dnn = *layer.dnn();
    std::vector<double> y(dnn.biases.get(), dnn.biases.get() + dnn.n_outputs);
    for (int c = 0; c < dnn.n_input_connections; ++c) {
      const std::vector<double> x = (layer.layer_mode & kInputLayer)
                                        ? std::vector<double>(input.begin(), input.end())
                                        : received[{layer.id, dnn.input_connection_ids[c]}];
      const TavMatrix& w = dnn.weight_matrices[c];
      for (int r = 0; r < dnn.n_outputs; ++r) {
        for (int k = 0; k < dnn.n_inputs; ++k) {
          const int at = w.layout == 1 ? r * dnn.n_inputs + k : k * dnn.n_outputs + r;
          y[r] += double{w.floats()[at]} * x[k];
        }
      }
    }
    if (dnn.activation == RECTIFIED_LINEAR) {
      for (double& v : y) v = std::max(v, 0.0);
    }
    if (dnn.activation == SOFTMAX) {
      double sum = 0;
      for (double v : y) sum += std::exp(v);
      for (double& v : y) v -= std::log(sum);
    }
    for (const Connection& c : layer.connections) received[{c.to, c.id}] = y;
    outputs[l] = y;
  }
  return outputs.back();
}

std::vector<float> RandomInput(unsigned seed) {
  std::minstd_rand random(seed);
  std::uniform_real_distribution<float> uniform(-2, 2);
  std::vector<float> input(kBatch * kSteps * kWidth);
  for (float& v : input) v = uniform(random);
  return input;
}

// Runs entry 1 only, over all steps, and returns its output.
std::vector<float> RunEntry(InferenceRunner* engine, const std::vector<float>& input) {
  engine->ClearBatches();
  std::copy_n(input.begin() + kSteps * kWidth, kSteps * kWidth, engine->GetInputBuffer(1));
  EXPECT_TRUE(engine->Run());
  const float* output = engine->GetOutputBuffer(1);
  return std::vector<float>(output, output + kSteps * kClasses);
}

void ExpectNearReference(const NeuralNetworkConfig& config, const std::vector<float>& input,
                         const std::vector<float>& output, double tolerance) {
  for (int t = 0; t < kSteps; ++t) {
    const auto first = input.begin() + (kSteps + t) * kWidth;
    const std::vector<double> expected =
        Reference(config, std::vector<float>(first, first + kWidth));
    for (int k = 0; k < kClasses; ++k) {
      EXPECT_NEAR(output[t * kClasses + k], expected[k], tolerance) << "step " << t;
    }
  }
}

TEST(DenseNetwork, MatchesADoublePrecisionFormOnEveryShardCount) {
  const NeuralNetworkConfig config = Network(TwoBranches(), 1);
  const std::vector<float> input = RandomInput(2);
  for (int threads : {1, 3}) {
    auto engine = CreateNeuralNetworkInference(config, kBatch, threads, kSteps);
    ASSERT_NE(engine, nullptr);
    ExpectNearReference(config, input, RunEntry(engine.get(), input), 1e-5);
  }
}

TEST(DenseNetwork, RunsEachLayerOnceThoughAConnectionLeadsBack) {
  const std::vector<float> input = RandomInput(2);
  const std::vector<DenseSpec> chain = {{0, kInputLayer, kWidth, kWidth, LINEAR, {0}, {{1, 1}}, 0},
                                        {1, 0, kWidth, kWidth, LINEAR, {1}, {{2, 2}}, 0},
                                        {2, kOutputLayer, kWidth, kClasses, LINEAR, {2}, {}, 0}};
  std::vector<DenseSpec> looped = chain;
  looped[2].outputs = {{1, 1}};  // The output back into the middle layer, which would run again.
  const NeuralNetworkConfig chain_config = Network(chain, 1);
  const NeuralNetworkConfig looped_config = Network(looped, 1);
  auto plain = CreateNeuralNetworkInference(chain_config, kBatch, 1, kSteps);
  auto engine = CreateNeuralNetworkInference(looped_config, kBatch, 1, kSteps);
  ASSERT_NE(engine, nullptr);
  EXPECT_EQ(RunEntry(engine.get(), input), RunEntry(plain.get(), input));
}

// Weights as codes over their range, as an 8-bit network stores them.
void Quantize(NeuralNetworkConfig* config, bool with_ranges) {
  for (auto& layer : config->layers) {
    DnnLayerConfig* dnn = layer->dnn();
    dnn->weight_type = TYPE_UINT8;
    for (TavMatrix& matrix : dnn->weight_matrices) {
      std::vector<float> values(matrix.floats(), matrix.floats() + matrix.size());
      matrix.set_storage_type(TYPE_UINT8);
      matrix.ReallocateValues();
      QuantizeToUint8(values.data(), values.size(), 100, matrix.bytes(), &matrix.range_min,
                      &matrix.range_max);
    }
    if (!with_ranges) continue;
    dnn->weight_dot_input_min.Allocate(dnn->n_input_connections);
    dnn->weight_dot_input_max.Allocate(dnn->n_input_connections);
    for (int c = 0; c < dnn->n_input_connections; ++c) {
      dnn->weight_dot_input_min[c] = -6;
      dnn->weight_dot_input_max[c] = 6;
    }
  }
}

TEST(DenseNetwork, EightBitWeightsStayWithinTheirQuantisationBound) {
  const NeuralNetworkConfig exact = Network(TwoBranches(), 1);
  const std::vector<float> input = RandomInput(2);
  for (bool with_ranges : {false, true}) {
    NeuralNetworkConfig config = Network(TwoBranches(), 1);
    Quantize(&config, with_ranges);
    auto engine = CreateNeuralNetworkInference(config, kBatch, 1, kSteps);
    ASSERT_NE(engine, nullptr);
    // Weights and inputs are off by half a step of 2/255 and 4/255, and the stored product range
    // adds half a step of 12/255, over two layers of a few terms each: about 0.05 at most here,
    // where a wrong offset, range or layout errs by whole units.
    ExpectNearReference(exact, input, RunEntry(engine.get(), input), 0.1);

    // Recovered as floats, the network computes the dequantised weights exactly.
    NetworkQuantizationRecoverer().Recover(&config);
    EXPECT_EQ(config.layers[0]->dnn()->weight_type, TYPE_FLOAT);
    auto recovered = CreateNeuralNetworkInference(config, kBatch, 1, kSteps);
    ASSERT_NE(recovered, nullptr);
    ExpectNearReference(config, input, RunEntry(recovered.get(), input), 1e-5);
  }
}

TEST(DenseNetwork, LogsTheRangeOfEachProduct) {
  const NeuralNetworkConfig config = Network(TwoBranches(), 1);
  auto engine = CreateNeuralNetworkInference(config, kBatch, 1, kSteps);
  NetworkInferenceLog log;
  // A log alone, or logging alone, records nothing.
  engine->set_log(&log);
  RunEntry(engine.get(), RandomInput(1));
  engine->set_log(nullptr);
  engine->EnableLogging();
  RunEntry(engine.get(), RandomInput(1));
  EXPECT_EQ(log.inference_step_log_size(), 0);

  engine->set_log(&log);
  RunEntry(engine.get(), RandomInput(2));
  RunEntry(engine.get(), RandomInput(3));
  ASSERT_EQ(log.inference_step_log_size(), 2);
  EXPECT_EQ(log.inference_step_log(1).inference_step(), 1);
  // Turned off and on again, logging goes on in the same log and counts on from the last step.
  engine->DisableLogging();
  RunEntry(engine.get(), RandomInput(4));
  engine->EnableLogging();
  RunEntry(engine.get(), RandomInput(5));
  ASSERT_EQ(log.inference_step_log_size(), 3);
  EXPECT_EQ(log.inference_step_log(2).inference_step(), 2);
  const NetworkInferenceStepLog& step = log.inference_step_log(0);
  ASSERT_EQ(step.layer_log_size(), 3);
  const auto& last = step.layer_log(2).GetExtension(DnnLayerInferenceLog::ext);
  // One entry per connection and time step.
  ASSERT_EQ(last.weight_dot_input_min_size(), 2 * kSteps);
  EXPECT_EQ(last.weight_dot_input_min(1).connection_id(), 2);
  EXPECT_LE(last.weight_dot_input_min(0).weight(), last.weight_dot_input_max(0).weight());
}

TEST(DenseNetwork, RunsNothingBeforeAnInputIsAskedFor) {
  const NeuralNetworkConfig config = Network(TwoBranches(), 1);
  auto engine = CreateNeuralNetworkInference(config, kBatch, 1, kSteps);
  float* output = const_cast<float*>(engine->GetOutputBuffer(0));
  output[0] = 42;
  EXPECT_TRUE(engine->Run());
  EXPECT_EQ(output[0], 42);
  EXPECT_DEATH(engine->GetInputBuffer(kBatch), "Check failed: max_batch_size_ > index ");
}

TEST(DenseNetwork, GrowsItsBuffersForLongerSequences) {
  const NeuralNetworkConfig config = Network(TwoBranches(), 1);
  auto engine = CreateNeuralNetworkInference(config, kBatch, 1, 1);
  ASSERT_TRUE(engine->SetSequenceLength(kSteps, false));
  const std::vector<float> input = RandomInput(4);
  ExpectNearReference(config, input, RunEntry(engine.get(), input), 1e-5);
}

TEST(DenseNetwork, RefusesNetworksThatBreakTheirShape) {
  struct Case {
    const char* what;
    std::function<void(NeuralNetworkConfig*)> change;
  } cases[] = {
      {"no layers", [](NeuralNetworkConfig* c) { c->layers.clear(); }},
      {"version", [](NeuralNetworkConfig* c) { c->version = 1; }},
      {"layer version", [](NeuralNetworkConfig* c) { c->layers[0]->dnn()->version = 1; }},
      {"no output layer", [](NeuralNetworkConfig* c) { c->layers[2]->layer_mode = 0; }},
      {"second output", [](NeuralNetworkConfig* c) { c->layers[1]->layer_mode |= kOutputLayer; }},
      {"duplicate id", [](NeuralNetworkConfig* c) { c->layers[1]->id = 0; }},
      {"network width", [](NeuralNetworkConfig* c) { c->n_inputs = kWidth + 1; }},
      {"output width", [](NeuralNetworkConfig* c) { c->n_outputs = kClasses + 1; }},
      {"unknown target", [](NeuralNetworkConfig* c) { c->layers[0]->connections[0].to = 7; }},
      {"narrow target",
       [](NeuralNetworkConfig* c) { c->layers[2]->dnn()->n_inputs = kHidden - 1; }},
      {"no biases", [](NeuralNetworkConfig* c) { c->layers[1]->dnn()->biases.reset(); }},
      {"missing matrix",
       [](NeuralNetworkConfig* c) { c->layers[2]->dnn()->weight_matrices.pop_back(); }},
      {"matrix type",
       [](NeuralNetworkConfig* c) {
         c->layers[0]->dnn()->weight_matrices[0].set_storage_type(TYPE_UINT8);
       }},
      {"no weight type", [](NeuralNetworkConfig* c) { c->layers[0]->dnn()->weight_type = 5; }},
      {"input read twice",
       [](NeuralNetworkConfig* c) {
         c->layers[2]->dnn()->input_connection_ids[1] = 1;
         c->layers[1]->connections[0].id = 1;
       }},
      {"unread connection", [](NeuralNetworkConfig* c) { c->layers[0]->connections[0].id = 9; }},
      {"record of another kind",
       [](NeuralNetworkConfig* c) { c->layers[1]->config_type = kLstmLayer; }},
      {"empty LSTM record",
       [](NeuralNetworkConfig* c) {
         c->layers[0]->config = std::make_unique<LstmLayerConfig>();
         c->layers[0]->config_type = kLstmLayer;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    NeuralNetworkConfig config = Network(TwoBranches(), 1);
    c.change(&config);
    EXPECT_EQ(CreateNeuralNetworkInference(config, kBatch, 1, kSteps), nullptr);
  }
}

TEST(DenseNetwork, RefusesAnotherFormatVersionBeforeBuildingAnyLayer) {
  for (const uint16_t version : {1, 3}) {
    NeuralNetworkConfig config = Network(TwoBranches(), 1);
    config.version = version;
    config.layers[0]->config_type = kLstmLayer;  // Would be refused, were it looked at.
    const host::LogCapture log;
    EXPECT_EQ(CreateNeuralNetworkInference(config, kBatch, 1, kSteps), nullptr);
    ASSERT_EQ(log.entries().size(), 1u);
    EXPECT_TRUE(log.Contains("Invalid version. The model's version is: " + std::to_string(version) +
                             ", whereas the binary expects version: 2"));
  }
}

// Records the layers that Init hands over, one operation per layer kind.
class RecordingNetwork : public NeuralNetworkData {
 public:
  std::vector<std::string> added;
  bool refuse = false;
  bool finalized = false;

 protected:
  NeuralNetworkLayerData* AddLayer(const LstmLayerConfig&, int id, int mode,
                                   Connections connections) override {
    return Note("lstm", id, mode, connections);
  }
  NeuralNetworkLayerData* AddLayer(const ConvolutionLayerConfig&, int id, int mode,
                                   Connections connections) override {
    return Note("convolution", id, mode, connections);
  }
  NeuralNetworkLayerData* AddLayer(const DnnLayerConfig&, int id, int mode,
                                   Connections connections) override {
    return Note("dnn", id, mode, connections);
  }
  NeuralNetworkLayerData* AddLayer(const RecurrentLayerConfig&, int id, int mode,
                                   Connections connections) override {
    return Note("recurrent", id, mode, connections);
  }
  bool Finalize() override {
    finalized = true;
    return true;
  }

 private:
  NeuralNetworkLayerData* Note(const char* kind, int id, int mode, const Connections& connections) {
    std::string line = std::string(kind) + " " + std::to_string(id) + " " + std::to_string(mode);
    for (const auto& c : connections)
      line += " " + std::to_string(c->id) + ">" + std::to_string(c->to);
    added.push_back(line);
    return refuse ? nullptr : &data_;
  }

  NeuralNetworkLayerData data_;
};

TEST(NeuralNetworkData, HandsEachLayerToTheOperationOfItsKind) {
  NeuralNetworkConfig config;
  const auto add = [&](int32_t kind, std::unique_ptr<LayerRecord> record, int16_t id, int mode) {
    auto layer = std::make_unique<LayerConfig>();
    layer->config_type = kind;
    layer->config = std::move(record);
    layer->id = id;
    layer->layer_mode = mode;
    config.layers.push_back(std::move(layer));
  };
  add(kLstmLayer, std::make_unique<LstmLayerConfig>(), 3, kInputLayer);
  config.layers.back()->connections.resize(2);
  config.layers.back()->connections[0].id = 1;
  config.layers.back()->connections[0].to = 2;
  config.layers.back()->connections[1].id = 4;
  config.layers.back()->connections[1].to = 0;
  add(kDnnLayer, std::make_unique<DnnLayerConfig>(), 2, 0);
  add(kRecurrentLayer, std::make_unique<RecurrentLayerConfig>(), 1, 0);
  add(kConvolutionLayer, std::make_unique<ConvolutionLayerConfig>(), 0, kOutputLayer);
  config.layers_size = config.layers.size();

  RecordingNetwork network;
  ASSERT_TRUE(network.Init(config));
  EXPECT_THAT(network.added,
              ElementsAre("lstm 3 1 1>2 4>0", "dnn 2 0", "recurrent 1 0", "convolution 0 2"));
  EXPECT_TRUE(network.finalized);

  // A refused layer ends the build before the next one and before Finalize.
  RecordingNetwork refusing;
  refusing.refuse = true;
  EXPECT_FALSE(refusing.Init(config));
  EXPECT_THAT(refusing.added, ElementsAre("lstm 3 1 1>2 4>0"));
  EXPECT_FALSE(refusing.finalized);
}

TEST(Layers, ShareTheirWorkAndActivate) {
  std::vector<std::pair<int, int>> shards;
  for (int shard = 0; shard < 3; ++shard) {
    int first, length;
    EXPECT_TRUE(ShardRange(10, shard, 3, &first, &length));
    shards.emplace_back(first, length);
  }
  EXPECT_THAT(shards, ElementsAre(std::pair(0, 4), std::pair(4, 3), std::pair(7, 3)));

  float values[] = {1, 2, 3};
  LogSoftmax(values, 3);
  EXPECT_THAT(values, testing::Pointwise(testing::FloatNear(1e-4), {-2.4076f, -1.4076f, -0.4076f}));
  EXPECT_EQ(Sigmoid(40), Sigmoid(30));
  EXPECT_EQ(Tanh(-50), Tanh(-30));
}

}  // namespace
}  // namespace tav
