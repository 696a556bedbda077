#include "vocalis/network/engine/lstm_layer.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/network/engine/dnn_layer.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

void AddLog(google::protobuf::RepeatedPtrField<InputWeightLog>* list, int id, float weight) {
  InputWeightLog* entry = list->Add();
  entry->set_connection_id(id);
  entry->set_weight(weight);
}

}  // namespace

LstmLayer::LstmLayer(const LstmLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
                     std::vector<std::unique_ptr<Connection>> output_connections, int layer_mode,
                     int sequence_length)
    : StagedNeuralNetworkLayerInference(config.n_inputs, config.n_outputs, max_batch_size,
                                        sequence_length, layer_mode, config.n_outputs,
                                        std::move(output_connections)),
      config_(config),
      arithmetic_(arithmetic),
      cells_(std::max(config.n_cells, 0)),
      gates_(config.n_gates()),
      working_cell_(Eigen::MatrixXf::Zero(cells_, max_batch_size)),
      committed_cell_(Eigen::MatrixXf::Zero(cells_, max_batch_size)),
      gate_values_(Eigen::MatrixXf::Zero(gates_ * cells_, max_batch_size)),
      recurrent_weights_(4),
      peepholes_(3, Eigen::VectorXf::Zero(cells_)) {
  CHECK(0 < max_batch_size);
  CHECK(shadow_.Allocate(int64_t{std::max(n_outputs, 0)} * sequence_length * max_batch_size));
  const LstmInputWeights* inputs[] = {&config.input_to_output, &config.input_to_cell,
                                      &config.input_to_forget, &config.input_to_input};
  const int connections = std::max<int>(config.n_input_connections, 0);
  for (int i = 0; i < connections && size_t(i) < config.input_connection_ids.size(); ++i) {
    const int id = config.input_connection_ids[i];
    NeuralNetworkLayerData::input_ids.push_back(id);
    auto& products = input_weights_[id];
    products.resize(4);
    for (int gate = kOutputGate; gate <= kInputGate; ++gate) {
      const LstmInputWeights& group = *inputs[gate];
      if (i >= int(group.weight_matrices.size())) continue;
      const bool ranged =
          group.dot_input_min.size() > size_t(i) && group.dot_input_max.size() > size_t(i);
      products[gate].emplace(group.weight_matrices[i], cells_, n_inputs, arithmetic, max_batch_size,
                             ranged ? group.dot_input_min[i] : 0,
                             ranged ? group.dot_input_max[i] : 0);
    }
  }
  const LstmWeights* recurrent[] = {&config.recurrent_to_output, &config.recurrent_to_cell,
                                    &config.recurrent_to_forget, &config.recurrent_to_input};
  for (int gate = kOutputGate; gate <= kInputGate; ++gate) {
    const LstmWeights& group = *recurrent[gate];
    if (group.weights_matrix == nullptr || (gate == kForgetGate && gates_ == 3)) continue;
    recurrent_weights_[gate].emplace(*group.weights_matrix, cells_, n_outputs, arithmetic,
                                     max_batch_size, group.dot_min, group.dot_max);
  }
  if (config.has_projection_matrix && config.output.weights_matrix != nullptr) {
    projection_.emplace(*config.output.weights_matrix, n_outputs, cells_, arithmetic,
                        max_batch_size, config.output.dot_min, config.output.dot_max);
    // Only the gates' input and recurrent products skip a practically zero operand.
    projection_->KeepPracticallyZeroInputs();
  }
  // 8-bit peepholes are turned into floats once, here: the weights never change, so the values
  // are those that turning them into floats at every step would give. Likewise each gate's
  // product quantises its operand on its own, with the codes and range that quantising it once
  // for all gates would give.
  const LstmWeights* peepholes[] = {&config.input_gate, &config.forget_gate, &config.output_gate};
  for (int k = 0; k < 3; ++k) {
    const TavMatrix* matrix = peepholes[k]->weights_matrix.get();
    if (matrix == nullptr || matrix->size() != cells_ || !matrix->holds(cells_)) continue;
    if (matrix->storage_type() == TYPE_FLOAT) {
      peepholes_[k] = Eigen::Map<const Eigen::VectorXf>(matrix->floats(), cells_);
    } else {
      Dequantize(matrix->bytes(), cells_, matrix->range_min, matrix->range_max,
                 peepholes_[k].data());
    }
  }
  ResetState();
}

int LstmLayer::BlockOf(Gate gate) const {
  if (gate == kInputGate) return (gates_ - 1) * cells_;
  return gate * cells_;
}

bool LstmLayer::IsWellFormed() const {
  const char* kLayer = "LSTM";
  if (config_.version <= 1) {
    LOG(ERROR) << "Check failed: config_.version > 1 ";
    return false;
  }
  const int64_t c = cells_, o = n_outputs, i = n_inputs;
  if (!CheckWiring(config_.n_input_connections, config_.input_connection_ids) ||
      !CheckArray(kLayer, "input biases", config_.input_biases, gates_ * c) ||
      !CheckArray(kLayer, "output biases", config_.output_biases, o)) {
    return false;
  }
  // Without a projection the output is the block output itself, so a width other than the cell
  // count would copy rows of the other gate blocks, or past the gate buffer, into the output.
  if (!config_.has_projection_matrix && o != c) {
    LOG(ERROR) << "An LSTM layer without projection has as many outputs as cells.";
    return false;
  }
  const bool coupled = gates_ == 3;
  for (const LstmInputWeights* group : {&config_.input_to_output, &config_.input_to_cell,
                                        &config_.input_to_forget, &config_.input_to_input}) {
    const bool used = !(coupled && group == &config_.input_to_forget);
    if (int(group->weight_matrices.size()) != (used ? config_.n_input_connections : 0)) {
      LOG(ERROR) << "The LSTM layer has not one input matrix of each gate for each connection.";
      return false;
    }
    for (const TavMatrix& matrix : group->weight_matrices) {
      if (!CheckMatrix(kLayer, "input weights", &matrix, c * i, arithmetic_)) return false;
    }
    if (used && arithmetic_ == Arithmetic::kUint8Optimized &&
        (!CheckArray(kLayer, "input ranges", group->dot_input_min, config_.n_input_connections) ||
         !CheckArray(kLayer, "input ranges", group->dot_input_max, config_.n_input_connections))) {
      return false;
    }
  }
  const std::pair<const LstmWeights*, int64_t> weights[] = {{&config_.recurrent_to_output, c * o},
                                                            {&config_.recurrent_to_cell, c * o},
                                                            {&config_.recurrent_to_forget, c * o},
                                                            {&config_.recurrent_to_input, c * o},
                                                            {&config_.input_gate, c},
                                                            {&config_.forget_gate, c},
                                                            {&config_.output_gate, c},
                                                            {&config_.output, o * c}};
  for (const auto& [group, size] : weights) {
    const bool unused =
        (coupled && (group == &config_.recurrent_to_forget || group == &config_.forget_gate)) ||
        (group == &config_.output && !config_.has_projection_matrix);
    if (!unused &&
        !CheckMatrix(kLayer, "weights", group->weights_matrix.get(), size, arithmetic_)) {
      return false;
    }
  }
  return true;
}

void LstmLayer::ResetState() {
  working_cell_.setZero();
  committed_cell_.setZero();
  const size_t floats = size_t(std::max(n_outputs, 0)) * sequence_length() * max_batch_size();
  std::fill_n(output(), floats, 0.0f);
  std::fill_n(shadow_.get(), floats, 0.0f);
}

void LstmLayer::ResetState(int batch_index) {
  CheckBatchIndex(batch_index, max_batch_size());
  working_cell_.col(batch_index).setZero();
  committed_cell_.col(batch_index).setZero();
  const size_t floats = size_t(std::max(n_outputs, 0)) * sequence_length();
  std::fill_n(output() + batch_index * floats, floats, 0.0f);
  std::fill_n(shadow_.get() + batch_index * floats, floats, 0.0f);
}

bool LstmLayer::ResizeState(int length) {
  // The old shadow stays when the new one cannot be had.
  AlignedArray<float> grown;
  if (!grown.Allocate(int64_t{n_outputs} * std::max(length, sequence_capacity()) *
                      max_batch_size())) {
    return false;
  }
  shadow_ = std::move(grown);
  return true;
}

void LstmLayer::CarryOver(const float* old_output, int old_length, float* new_output,
                          int new_length) {
  const int slot = (layer_mode() & kBackwardLayer) != 0 ? 0 : new_length - 1;
  const int batch = max_batch_size();
  std::vector<float> last(size_t(n_outputs) * batch);
  for (int b = 0; b < batch; ++b) {
    std::copy_n(old_output + (ptrdiff_t{b} * old_length + previous_time_) * n_outputs, n_outputs,
                last.data() + b * n_outputs);
  }
  for (int b = 0; b < batch; ++b) {
    std::copy_n(last.data() + b * n_outputs, n_outputs,
                new_output + (ptrdiff_t{b} * new_length + slot) * n_outputs);
  }
  previous_time_ = slot;
}

void LstmLayer::ComputeStage(int stage, int batch_size, const int* batch_active, int shard,
                             int num_shards, int time, LayerInferenceLog* log) {
  LstmLayerInferenceLog* lstm_log = KindRecord<LstmLayerInferenceLog>(log, arithmetic_);
  if (stage == 0) {
    ComputeCellStage(batch_size, batch_active, shard, num_shards, time, lstm_log);
  } else if (stage == 1) {
    ComputeOutputStage(batch_size, batch_active, shard, num_shards, time, lstm_log);
  } else {
    LOG(FATAL) << "Unexpected stage index: " << stage;
  }
}

void LstmLayer::ComputeCellStage(int batch_size, const int* batch_active, int shard, int num_shards,
                                 int time, LstmLayerInferenceLog* log) {
  int first, rows;
  if (!ShareOfShard(arithmetic_, cells_, shard, num_shards, &first, &rows)) return;
  const Columns gates = {gate_values_.data(), gate_values_.rows()};
  for (int b = 0; b < batch_size; ++b) {
    if (batch_active[b] == 0) continue;
    for (int block = 0; block < gates_; ++block) {
      const int at = block * cells_ + first;
      std::copy_n(config_.input_biases.get() + at, rows, gates.at(b) + at);
    }
  }
  const auto block = [&](int gate) {
    return Columns{gates.data + BlockOf(Gate(gate)), gates.stride};
  };
  ProductRange range;
  for (auto& [id, products] : input_weights_) {
    for (int gate = kOutputGate; gate <= kInputGate; ++gate) {
      if (!products[gate]) continue;
      products[gate]->MultiplyAdd(Input(id, time), batch_size, first, rows, block(gate),
                                  log != nullptr ? &range : nullptr);
      if (log == nullptr) continue;
      using List = google::protobuf::RepeatedPtrField<InputWeightLog>;
      List* lists[][2] = {
          {log->mutable_input_to_output_dot_input_min(),
           log->mutable_input_to_output_dot_input_max()},
          {log->mutable_input_to_cell_dot_input_min(), log->mutable_input_to_cell_dot_input_max()},
          {log->mutable_input_to_forget_dot_input_min(),
           log->mutable_input_to_forget_dot_input_max()},
          {log->mutable_input_to_input_dot_input_min(),
           log->mutable_input_to_input_dot_input_max()}};
      AddLog(lists[gate][0], id, range.min);
      AddLog(lists[gate][1], id, range.max);
    }
  }
  const Columns previous = At(output(), n_outputs, previous_time_);
  for (int gate = kOutputGate; gate <= kInputGate; ++gate) {
    if (!recurrent_weights_[gate]) continue;
    recurrent_weights_[gate]->MultiplyAdd(previous, batch_size, first, rows, block(gate),
                                          log != nullptr ? &range : nullptr);
    if (log == nullptr) continue;
    switch (gate) {
      case kOutputGate:
        log->set_recurrent_to_output_dot_input_min(range.min);
        log->set_recurrent_to_output_dot_input_max(range.max);
        break;
      case kCellInput:
        log->set_recurrent_to_cell_dot_input_min(range.min);
        log->set_recurrent_to_cell_dot_input_max(range.max);
        break;
      case kForgetGate:
        log->set_recurrent_to_forget_dot_input_min(range.min);
        log->set_recurrent_to_forget_dot_input_max(range.max);
        break;
      default:
        log->set_recurrent_to_input_dot_input_min(range.min);
        log->set_recurrent_to_input_dot_input_max(range.max);
    }
  }
  UpdateCells(first, rows, batch_size, log);
  for (int b = 0; b < batch_size; ++b) {
    if (batch_active[b] != 0) {
      committed_cell_.col(b).segment(first, rows) = working_cell_.col(b).segment(first, rows);
    } else {
      working_cell_.col(b).segment(first, rows) = committed_cell_.col(b).segment(first, rows);
    }
  }
}

void LstmLayer::UpdateCells(int first, int rows, int batch_size, LstmLayerInferenceLog* log) {
  const bool coupled = gates_ == 3;
  const float limit = config_.cell_limit;
  const Eigen::VectorXf& input_peephole = peepholes_[0];
  const Eigen::VectorXf& forget_peephole = peepholes_[1];
  const Eigen::VectorXf& output_peephole = peepholes_[2];
  float low[3] = {}, high[3] = {};
  bool seen = false;
  const auto note = [&](int k, float value) {
    low[k] = seen ? std::min(low[k], value) : value;
    high[k] = seen ? std::max(high[k], value) : value;
  };
  for (int b = 0; b < batch_size; ++b) {
    float* z = gate_values_.col(b).data();
    for (int r = first; r < first + rows; ++r) {
      const float previous = committed_cell_(r, b);
      const float input_peep = input_peephole[r] * previous;
      const float input = Sigmoid(z[BlockOf(kInputGate) + r] + input_peep);
      float forget = 1 - input;
      float forget_peep = 0;
      if (!coupled) {
        forget_peep = forget_peephole[r] * previous;
        forget = Sigmoid(z[BlockOf(kForgetGate) + r] + forget_peep);
      }
      float cell = forget * previous + input * Tanh(z[BlockOf(kCellInput) + r]);
      cell = std::max(std::min(cell, limit), -limit);
      const float output_peep = output_peephole[r] * cell;
      const float output = Sigmoid(z[BlockOf(kOutputGate) + r] + output_peep);
      z[BlockOf(kOutputGate) + r] = output * Tanh(cell);
      working_cell_(r, b) = cell;
      note(0, input_peep);
      note(1, forget_peep);
      note(2, output_peep);
      seen = true;
    }
  }
  if (log == nullptr || !seen) return;
  log->set_input_gate_dot_cell_min(low[0]);
  log->set_input_gate_dot_cell_max(high[0]);
  if (!coupled) {
    log->set_forget_gate_dot_cell_min(low[1]);
    log->set_forget_gate_dot_cell_max(high[1]);
  }
  log->set_output_gate_dot_cell_min(low[2]);
  log->set_output_gate_dot_cell_max(high[2]);
}

void LstmLayer::ComputeOutputStage(int batch_size, const int* batch_active, int shard,
                                   int num_shards, int time, LstmLayerInferenceLog* log) {
  // The next step's recurrent input; the last shard is the engine's calling thread.
  if (shard == num_shards - 1) previous_time_ = time;
  int first, rows;
  if (!ShareOfShard(arithmetic_, n_outputs, shard, num_shards, &first, &rows)) return;
  const Columns y = Output(time);
  const Columns block_output = {gate_values_.data(), gate_values_.rows()};
  if (projection_) {
    for (int b = 0; b < batch_size; ++b) std::fill_n(y.at(b) + first, rows, 0.0f);
    ProductRange range;
    projection_->MultiplyAdd(block_output, batch_size, first, rows, y,
                             log != nullptr ? &range : nullptr);
    if (log != nullptr) {
      log->set_output_weights_dot_block_output_min(range.min);
      log->set_output_weights_dot_block_output_max(range.max);
    }
    for (int b = 0; b < batch_size; ++b) {
      if (batch_active[b] == 0) continue;
      for (int r = first; r < first + rows; ++r) y.at(b)[r] += config_.output_biases[r];
    }
  } else {
    for (int b = 0; b < batch_size; ++b) {
      std::copy_n(block_output.at(b) + first, rows, y.at(b) + first);
    }
  }
  const Columns shadow = At(shadow_.get(), n_outputs, time);
  for (int b = 0; b < batch_size; ++b) {
    if (batch_active[b] != 0) {
      std::copy_n(y.at(b) + first, rows, shadow.at(b) + first);
    } else {
      std::copy_n(shadow.at(b) + first, rows, y.at(b) + first);
    }
  }
}

}  // namespace tav
