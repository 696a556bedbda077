#include "vocalis/network/engine/neural_network_inference.h"

#include <algorithm>
#include <deque>
#include <functional>

#include "base/logging.h"
#include "vocalis/gemm/eight_bit_int_gemm.h"
#include "vocalis/network/engine/convolution_layer.h"
#include "vocalis/network/engine/dnn_layer.h"
#include "vocalis/network/engine/lstm_layer.h"
#include "vocalis/network/engine/recurrent_layer.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

// One shard of one stage, for the pool.
class ShardedLayerCompute final : public sarno::Runnable {
 public:
  explicit ShardedLayerCompute(std::function<void()> compute) : compute_(std::move(compute)) {}

  sarno::Res Run() override {
    compute_();
    return sarno::Res();
  }

 private:
  std::function<void()> compute_;
};

// How each layer kind's records are built into a layer.
struct LayerFactory {
  Arithmetic arithmetic;
  bool (*compatible)(const LayerRecord& config);
  int priority;
};

template <typename Config>
bool IsFloat(const LayerRecord& config) {
  return static_cast<const Config&>(config).weight_type == TYPE_FLOAT;
}

template <typename Config>
bool IsUint8(const LayerRecord& config) {
  return static_cast<const Config&>(config).weight_type == TYPE_UINT8;
}

template <typename Config>
bool IsUint8WithRange(const LayerRecord& record) {
  const auto& config = static_cast<const Config&>(record);
  return IsUint8<Config>(record) &&
         HasValidRange(config.weight_dot_input_min, config.weight_dot_input_max,
                       config.n_input_connections);
}

bool IsLstmUint8WithRange(const LayerRecord& record) {
  const auto& config = static_cast<const LstmLayerConfig&>(record);
  return IsUint8<LstmLayerConfig>(record) &&
         HasValidRange(config.input_to_input.dot_input_min, config.input_to_input.dot_input_max,
                       config.n_input_connections);
}

bool IsConvolutionUint8WithRange(const LayerRecord& record) {
  const auto& config = static_cast<const ConvolutionLayerConfig&>(record);
  return IsUint8<ConvolutionLayerConfig>(record) &&
         config.filters_dot_input_min < config.filters_dot_input_max;
}

// Whether the record is of the kind its layer names. A kind read again after its record could
// otherwise have one kind's record taken for another's.
bool IsOfKind(const LayerRecord& config, int32_t kind) {
  switch (kind) {
    case kDnnLayer:
      return dynamic_cast<const DnnLayerConfig*>(&config) != nullptr;
    case kRecurrentLayer:
      return dynamic_cast<const RecurrentLayerConfig*>(&config) != nullptr;
    case kConvolutionLayer:
      return dynamic_cast<const ConvolutionLayerConfig*>(&config) != nullptr;
    default:
      return dynamic_cast<const LstmLayerConfig*>(&config) != nullptr;
  }
}

// Float weights make float layers; 8-bit ones the optimised layer where the product's range is
// stored, the plain 8-bit one otherwise. The lowest priority among the compatible ones wins.
// Each kind's list is fixed, so it is a constant table rather than a list that registrations fill
// at load; its order is the order in which they would register: float, optimised 8-bit, 8-bit.
const std::vector<LayerFactory>& FactoriesFor(int32_t kind) {
  static const std::vector<LayerFactory> kDense = {
      {Arithmetic::kFloat, IsFloat<DnnLayerConfig>, 10},
      {Arithmetic::kUint8Optimized, IsUint8WithRange<DnnLayerConfig>, 10},
      {Arithmetic::kUint8, IsUint8<DnnLayerConfig>, 11},
  };
  static const std::vector<LayerFactory> kRecurrent = {
      {Arithmetic::kFloat, IsFloat<RecurrentLayerConfig>, 10},
      {Arithmetic::kUint8Optimized, IsUint8WithRange<RecurrentLayerConfig>, 10},
      {Arithmetic::kUint8, IsUint8<RecurrentLayerConfig>, 11},
  };
  static const std::vector<LayerFactory> kLstm = {
      {Arithmetic::kFloat, IsFloat<LstmLayerConfig>, 10},
      {Arithmetic::kUint8Optimized, IsLstmUint8WithRange, 10},
      {Arithmetic::kUint8, IsUint8<LstmLayerConfig>, 11},
  };
  static const std::vector<LayerFactory> kConvolution = {
      {Arithmetic::kFloat, IsFloat<ConvolutionLayerConfig>, 10},
      {Arithmetic::kUint8Optimized, IsConvolutionUint8WithRange, 10},
      {Arithmetic::kUint8, IsUint8<ConvolutionLayerConfig>, 11},
  };
  switch (kind) {
    case kDnnLayer:
      return kDense;
    case kLstmLayer:
      return kLstm;
    case kRecurrentLayer:
      return kRecurrent;
    default:
      return kConvolution;
  }
}

std::vector<TavMatrix*> WeightMatrices(const LayerConfig& layer);

// The values that the network holds, every one read from its file: weights and biases.
int64_t HeldValues(const NeuralNetworkConfig& config) {
  int64_t held = 0;
  for (const auto& layer : config.layers) {
    if (layer == nullptr) continue;
    for (const TavMatrix* matrix : WeightMatrices(*layer)) held += matrix->held_count();
    if (const DnnLayerConfig* dnn = layer->dnn()) held += dnn->biases.size();
    if (const RecurrentLayerConfig* recurrent = layer->recurrent())
      held += recurrent->biases.size();
    if (const ConvolutionLayerConfig* convolution = layer->convolution()) {
      held += convolution->biases.size();
    }
    if (const LstmLayerConfig* lstm = layer->lstm()) {
      held += lstm->input_biases.size() + lstm->output_biases.size();
    }
  }
  return held;
}

// The widths that size a layer's buffers.
std::vector<int64_t> Widths(const LayerConfig& layer) {
  if (const DnnLayerConfig* dnn = layer.dnn()) return {dnn->n_inputs, dnn->n_outputs};
  if (const RecurrentLayerConfig* recurrent = layer.recurrent()) {
    return {recurrent->n_inputs, recurrent->n_outputs};
  }
  if (const ConvolutionLayerConfig* c = layer.convolution()) {
    return {c->n_inputs, c->n_outputs, c->n_filters, c->filter_dimension, c->n_convolutions};
  }
  if (const LstmLayerConfig* lstm = layer.lstm()) {
    return {lstm->n_inputs, lstm->n_outputs, lstm->n_cells};
  }
  return {};
}

// The values a layer's stored filters must hold, where those size its buffers with its other
// widths: each position of a convolution keeps a window of its input and a response of each
// filter, and each filter holds one value for each tap of the window. The other layers hold none.
int64_t FilterValues(const LayerConfig& layer) {
  const ConvolutionLayerConfig* c = layer.convolution();
  return c == nullptr ? 0 : int64_t{std::max(c->n_filters, 1)} * c->filter_dimension;
}

}  // namespace

bool NeuralNetworkData::Init(const NeuralNetworkConfig& config) {
  const NeuralNetworkConfig current;
  if (config.version != current.version) {
    LOG(ERROR) << "Invalid version. The model's version is: " << config.version
               << ", whereas the binary expects version: " << current.version;
    return false;
  }
  n_inputs_ = config.n_inputs;
  n_outputs_ = config.n_outputs;
  // Each width of a well-formed layer is that of values that it or the layers around it hold, or
  // the network's own input width; the layers check their own ties once built, but build their
  // buffers first, so a width that nothing in the file backs is refused before.
  const int64_t held = HeldValues(config);
  const int64_t widest = std::max<int64_t>(held, config.n_inputs);
  for (const auto& layer : config.layers) {
    // A config built in code may hold a null layer: there is nothing to build it from.
    if (layer == nullptr || layer->config == nullptr) {
      LOG(ERROR) << "A layer of the network has no description.";
      return false;
    }
    for (const int64_t width : Widths(*layer)) {
      if (width >= 0 && width <= widest) continue;
      LOG(ERROR) << "Layer " << layer->id << " is " << width << " wide: a layer is 0 to " << widest
                 << " wide, as many as the values of the network can fill";
      return false;
    }
    // The input width alone does not back a window: the filters hold every tap of it.
    if (const int64_t filters = FilterValues(*layer); filters > held) {
      LOG(ERROR) << "Layer " << layer->id << " has filters of " << filters
                 << " values: a layer's filters hold 0 to " << held
                 << ", as many as the values of the network";
      return false;
    }
    Connections connections;
    for (const Connection& connection : layer->connections) {
      connections.push_back(std::make_unique<Connection>());
      connections.back()->id = connection.id;
      connections.back()->to = connection.to;
    }
    if (layer->config_type < kLstmLayer || layer->config_type > kConvolutionLayer) {
      LOG(FATAL) << "Invalid layer configuration type: " << layer->config_type;
    }
    if (!IsOfKind(*layer->config, layer->config_type)) {
      LOG(ERROR) << "Layer " << layer->id << " holds a record of another kind than its type "
                 << layer->config_type << ".";
      return false;
    }
    // The layer's own wiring; only a refusal (null) matters here.
    NeuralNetworkLayerData* added = nullptr;
    switch (layer->config_type) {
      case kLstmLayer:
        added = AddLayer(*layer->lstm(), layer->id, layer->layer_mode, std::move(connections));
        break;
      case kDnnLayer:
        added = AddLayer(*layer->dnn(), layer->id, layer->layer_mode, std::move(connections));
        break;
      case kRecurrentLayer:
        added = AddLayer(*layer->recurrent(), layer->id, layer->layer_mode, std::move(connections));
        break;
      default:
        added =
            AddLayer(*layer->convolution(), layer->id, layer->layer_mode, std::move(connections));
    }
    if (added == nullptr) return false;
  }
  return Finalize();
}

ShardedLayerComputation::ShardedLayerComputation(int num_threads) : num_threads_(num_threads) {
  if (num_threads <= 1) return;
  pool_ = std::make_unique<sarno::ThreadPool>(num_threads - 1, /*create_now=*/true);
  CHECK_WITH_TEXT(pool_->Start().ok(), "SUCCESS == pool_->Start()");
}

ShardedLayerComputation::~ShardedLayerComputation() = default;

void ShardedLayerComputation::Compute(int sequence_length, NeuralNetworkLayerInference* layer,
                                      int batch_size, const int* batch_active,
                                      LayerInferenceLog* log) {
  const bool backward = (layer->layer_mode() & kBackwardLayer) != 0;
  const int shards = std::max(num_threads_, 1);
  for (int k = 0; k < sequence_length; ++k) {
    const int time = backward ? sequence_length - 1 - k : k;
    for (int stage = 0; stage < layer->NumStages(); ++stage) {
      std::vector<sarno::Future> futures(shards - 1);
      for (int shard = 0; shard < shards - 1; ++shard) {
        auto compute = [=] {
          layer->ComputeStage(stage, batch_size, batch_active, shard, shards, time, nullptr);
        };
        CHECK_WITH_TEXT(
            pool_->Schedule(std::make_unique<ShardedLayerCompute>(compute), &futures[shard]).ok(),
            "SUCCESS == pool_->ScheduleWithFuture( new ShardedLayerCompute(fn_perform_compute), "
            "futures[i].get())");
      }
      layer->ComputeStage(stage, batch_size, batch_active, shards - 1, shards, time, log);
      for (sarno::Future& future : futures) {
        CHECK_WITH_TEXT(future.Wait().ok(), "SUCCESS == futures[i]->Wait()");
      }
    }
  }
  layer->ClearInputs();
}

NeuralNetworkInference::NeuralNetworkInference(int max_batch_size, int num_threads,
                                               int sequence_length)
    : max_batch_size_(max_batch_size),
      sequence_capacity_(sequence_length),
      sequence_length_(sequence_length),
      computation_(num_threads),
      batch_active_(std::max(max_batch_size, 0)) {
  // The engine's own shards are the only threads.
  vennick::eight_bit_int_gemm::SetMaxNumThreads(1);
  // The flags above are sized from at least 0, so that a negative batch size reaches this check
  // rather than failing its allocation first.
  CHECK(0 < max_batch_size);
}

template <typename Layer, typename Config>
NeuralNetworkLayerData* NeuralNetworkInference::Build(const Config& config, int32_t kind, int id,
                                                      int layer_mode, Connections connections) {
  const LayerFactory* best = nullptr;
  for (const LayerFactory& factory : FactoriesFor(kind)) {
    if (!factory.compatible(config)) continue;
    if (best != nullptr && factory.priority == best->priority) {
      LOG(FATAL) << "Found multiple factories with equal priority: " << factory.priority
                 << " for layer with id: " << id;
    }
    if (best == nullptr || factory.priority < best->priority) best = &factory;
  }
  // A weight type that no factory takes comes from a file (reading lets none through, but a
  // config may be built otherwise): such a network is refused, as the other broken ones are,
  // rather than ending the process.
  if (best == nullptr) {
    LOG(ERROR) << "Check failed: factory != nullptr "
               << "Unable to find compatible factory for layer with id: " << id;
    return nullptr;
  }
  auto layer = std::make_unique<Layer>(config, best->arithmetic, max_batch_size_,
                                       std::move(connections), layer_mode, sequence_length_);
  if (!layer->IsWellFormed()) return nullptr;
  NeuralNetworkLayerData* data = layer.get();
  if (!layers_.emplace(id, std::move(layer)).second) {
    LOG(ERROR) << "Check failed: emplace_ret.second == true Conflicting layer id exists.";
    return nullptr;
  }
  return data;
}

NeuralNetworkLayerData* NeuralNetworkInference::AddLayer(const LstmLayerConfig& config, int id,
                                                         int layer_mode, Connections connections) {
  return Build<LstmLayer>(config, kLstmLayer, id, layer_mode, std::move(connections));
}

NeuralNetworkLayerData* NeuralNetworkInference::AddLayer(const ConvolutionLayerConfig& config,
                                                         int id, int layer_mode,
                                                         Connections connections) {
  return Build<ConvolutionLayer>(config, kConvolutionLayer, id, layer_mode, std::move(connections));
}

NeuralNetworkLayerData* NeuralNetworkInference::AddLayer(const DnnLayerConfig& config, int id,
                                                         int layer_mode, Connections connections) {
  return Build<DnnLayer>(config, kDnnLayer, id, layer_mode, std::move(connections));
}

NeuralNetworkLayerData* NeuralNetworkInference::AddLayer(const RecurrentLayerConfig& config, int id,
                                                         int layer_mode, Connections connections) {
  return Build<RecurrentLayer>(config, kRecurrentLayer, id, layer_mode, std::move(connections));
}

bool NeuralNetworkInference::Finalize() {
  if (layers_.empty()) {
    LOG(ERROR) << "Check failed: !layers_.empty() ";
    return false;
  }
  for (const auto& [id, layer] : layers_) {
    const int mode = layer->layer_mode();
    if ((mode & kInputLayer) != 0) input_layers_.push_back(layer.get());
    if ((mode & kOutputLayer) == 0) continue;
    if (output_layer_ != nullptr) {
      LOG(ERROR) << "Check failed: output_layer_ == nullptr ";
      return false;
    }
    output_layer_ = layer.get();
  }
  if (input_layers_.empty() || output_layer_ == nullptr) {
    LOG(ERROR) << "A network needs an input layer and an output layer.";
    return false;
  }
  if (!CheckConnections()) return false;
  return input_.Allocate(int64_t{n_inputs_} * max_batch_size_ * sequence_length_);
}

// Every layer reads as many units as reach it: the network's inputs, or its producers' outputs.
// A layer wider than what reaches it would read past that buffer, and a connection on an id that
// its target does not read would count as one of the target's inputs while a real one is missing.
bool NeuralNetworkInference::CheckConnections() const {
  const auto width = [](const NeuralNetworkLayerInference* layer, bool inputs) {
    const auto* data = dynamic_cast<const NeuralNetworkLayerData*>(layer);
    return inputs ? data->n_inputs : data->n_outputs;
  };
  for (const NeuralNetworkLayerInference* layer : input_layers_) {
    if (width(layer, true) != n_inputs_) {
      LOG(ERROR) << "An input layer does not take the network's " << n_inputs_ << " inputs.";
      return false;
    }
  }
  if (width(output_layer_, false) != n_outputs_) {
    LOG(ERROR) << "The output layer does not give the network's " << n_outputs_ << " outputs.";
    return false;
  }
  for (const auto& [id, layer] : layers_) {
    for (const auto& connection : layer->output_connections()) {
      const auto target = layers_.find(connection->to);
      if (target == layers_.end() ||
          width(target->second.get(), true) != width(layer.get(), false)) {
        LOG(ERROR) << "Layer " << id << " feeds layer " << connection->to
                   << ", which does not take its " << width(layer.get(), false) << " outputs.";
        return false;
      }
      const std::vector<int32_t>& read = target->second->input_ids();
      if (std::find(read.begin(), read.end(), connection->id) == read.end()) {
        LOG(ERROR) << "Layer " << id << " feeds layer " << connection->to << " on connection "
                   << connection->id << ", which that layer does not read.";
        return false;
      }
    }
  }
  return true;
}

bool NeuralNetworkInference::IsRecurrent() const {
  return std::any_of(layers_.begin(), layers_.end(),
                     [](const auto& entry) { return entry.second->IsRecurrent(); });
}

void NeuralNetworkInference::ResetState() {
  for (auto& [id, layer] : layers_) layer->ResetState();
}

void NeuralNetworkInference::ResetState(int batch_index) {
  CheckBatchIndex(batch_index, max_batch_size_);
  for (auto& [id, layer] : layers_) layer->ResetState(batch_index);
}

void NeuralNetworkInference::ClearBatches() {
  std::fill(batch_active_.begin(), batch_active_.end(), 0);
  batch_size_ = 0;
}

// A negative index is refused here too, as ResetState refuses it, rather than left to the caller:
// it would mark a flag and hand out a buffer before the start of the arrays.
float* NeuralNetworkInference::GetInputBuffer(int batch_index) {
  CheckBatchIndex(batch_index, max_batch_size_);
  batch_size_ = std::max(batch_size_, batch_index + 1);
  batch_active_[batch_index] = 1;
  return input_.get() + ptrdiff_t{batch_index} * sequence_length_ * n_inputs_;
}

const float* NeuralNetworkInference::GetOutputBuffer(int batch_index) const {
  CheckBatchIndex(batch_index, max_batch_size_);
  return output_layer_->output() + ptrdiff_t{batch_index} * sequence_length_ * n_outputs_;
}

bool NeuralNetworkInference::SetSequenceLength(int length, bool reset_state) {
  // A sequence has at least one step: the recurrent layers keep their state in its last one.
  if (length < 1) {
    LOG(ERROR) << "A sequence length of " << length << " is not a sequence.";
    return false;
  }
  if (length != sequence_length_ &&
      (length > sequence_capacity_ || sequence_length_ > sequence_capacity_)) {
    AlignedArray<float> grown;
    if (!grown.Allocate(int64_t{n_inputs_} * std::max(length, sequence_capacity_) *
                        max_batch_size_)) {
      LOG(WARNING) << "Not able to allocate buffers for the sequence length value of " << length;
      return false;
    }
    input_ = std::move(grown);
  }
  sequence_length_ = length;
  for (auto& [id, layer] : layers_) {
    if (!layer->SetSequenceLength(sequence_length_, reset_state)) return false;
  }
  return true;
}

void NeuralNetworkInference::Compute(NeuralNetworkLayerInference* layer,
                                     NetworkInferenceStepLog* step_log) {
  LayerInferenceLog* log = step_log != nullptr ? step_log->add_layer_log() : nullptr;
  computation_.Compute(sequence_length_, layer, batch_size_, batch_active_.data(), log);
}

bool NeuralNetworkInference::Run() {
  if (batch_size_ == 0) return true;
  NetworkInferenceStepLog* step_log = nullptr;
  if (logging_ && log_ != nullptr) {
    step_log = log_->add_inference_step_log();
    step_log->set_inference_step(step_counter_++);
  }
  // Each layer runs once, as soon as its last input is there; connections that lead back to a
  // layer that has run feed it nothing more.
  std::deque<NeuralNetworkLayerInference*> ready;
  std::vector<NeuralNetworkLayerInference*> computed;
  for (NeuralNetworkLayerInference* layer : input_layers_) {
    layer->SetInput(input_.get(), layer->input_ids().front());
    Compute(layer, step_log);
    ready.push_back(layer);
    computed.push_back(layer);
  }
  for (; !ready.empty(); ready.pop_front()) {
    for (const auto& connection : ready.front()->output_connections()) {
      NeuralNetworkLayerInference* target = layers_.at(connection->to).get();
      if (std::find(computed.begin(), computed.end(), target) != computed.end()) continue;
      target->SetInput(ready.front()->output(), connection->id);
      if (!target->HasAllInputs()) continue;
      Compute(target, step_log);
      ready.push_back(target);
      computed.push_back(target);
    }
  }
  return true;
}

std::unique_ptr<InferenceRunnerWithLogging> CreateNeuralNetworkInference(
    const NeuralNetworkConfig& config, int max_batch_size, int num_threads, int sequence_length) {
  auto engine =
      std::make_unique<NeuralNetworkInference>(max_batch_size, num_threads, sequence_length);
  if (!engine->Init(config)) return nullptr;
  return engine;
}

namespace {

// The weight type of the layer's record; null for a layer without one.
int32_t* WeightType(const LayerConfig& layer) {
  if (DnnLayerConfig* dnn = layer.dnn()) return &dnn->weight_type;
  if (RecurrentLayerConfig* recurrent = layer.recurrent()) return &recurrent->weight_type;
  if (ConvolutionLayerConfig* convolution = layer.convolution()) return &convolution->weight_type;
  if (LstmLayerConfig* lstm = layer.lstm()) return &lstm->weight_type;
  return nullptr;
}

// The weight matrices that the layer computes with: a coupled LSTM has no forget weights, and one
// without projection no projection. Absent optional matrices are left out.
std::vector<TavMatrix*> WeightMatrices(const LayerConfig& layer) {
  std::vector<TavMatrix*> matrices;
  const auto add = [&matrices](TavMatrix* matrix) {
    if (matrix != nullptr) matrices.push_back(matrix);
  };
  if (DnnLayerConfig* dnn = layer.dnn()) {
    for (TavMatrix& matrix : dnn->weight_matrices) add(&matrix);
  } else if (RecurrentLayerConfig* recurrent = layer.recurrent()) {
    for (TavMatrix& matrix : recurrent->weight_matrices) add(&matrix);
    add(recurrent->recurrent_weight_matrix.get());
  } else if (ConvolutionLayerConfig* convolution = layer.convolution()) {
    add(convolution->filter_matrix.get());
  } else if (LstmLayerConfig* lstm = layer.lstm()) {
    const bool coupled = lstm->couple_input_forget_gates;
    for (LstmInputWeights* group : {&lstm->input_to_output, &lstm->input_to_forget,
                                    &lstm->input_to_cell, &lstm->input_to_input}) {
      if (group == &lstm->input_to_forget && coupled) continue;
      for (TavMatrix& matrix : group->weight_matrices) add(&matrix);
    }
    for (LstmWeights* group : {&lstm->recurrent_to_output, &lstm->recurrent_to_cell,
                               &lstm->recurrent_to_forget, &lstm->recurrent_to_input, &lstm->output,
                               &lstm->input_gate, &lstm->forget_gate, &lstm->output_gate}) {
      const bool unused =
          (coupled && (group == &lstm->recurrent_to_forget || group == &lstm->forget_gate)) ||
          (group == &lstm->output && !lstm->has_projection_matrix);
      if (!unused) add(group->weights_matrix.get());
    }
  }
  return matrices;
}

}  // namespace

void NetworkQuantizationRecoverer::Recover(NeuralNetworkConfig* config) {
  for (const auto& layer : config->layers) {
    // A null layer (of a config built in code) holds no weights; building the network refuses it.
    if (layer == nullptr) continue;
    if (layer->config_type >= 4) LOG(FATAL) << "Invalid layer type: " << layer->config_type;
    int32_t* weight_type = WeightType(*layer);
    if (weight_type == nullptr || *weight_type != TYPE_UINT8) continue;
    *weight_type = TYPE_FLOAT;
    for (TavMatrix* matrix : WeightMatrices(*layer)) matrix->ConvertToFloat(DequantizeToFloat);
  }
}

}  // namespace tav
