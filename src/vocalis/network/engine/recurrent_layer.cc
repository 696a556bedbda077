#include "vocalis/network/engine/recurrent_layer.h"

#include <algorithm>

#include "base/logging.h"

namespace tav {

RecurrentLayer::RecurrentLayer(const RecurrentLayerConfig& config, Arithmetic arithmetic,
                               int max_batch_size,
                               std::vector<std::unique_ptr<Connection>> output_connections,
                               int layer_mode, int sequence_length)
    : StagedNeuralNetworkLayerInference(
          config.n_inputs, config.n_outputs, max_batch_size, sequence_length, layer_mode,
          std::max(config.n_inputs, config.n_outputs), std::move(output_connections)),
      config_(config),
      arithmetic_(arithmetic),
      state_(Eigen::MatrixXf::Zero(std::max(config.n_outputs, 0), max_batch_size)) {
  const int connections = std::max<int>(config.n_input_connections, 0);
  for (int i = 0; i < connections && size_t(i) < config.input_connection_ids.size(); ++i) {
    const int id = config.input_connection_ids[i];
    NeuralNetworkLayerData::input_ids.push_back(id);
    if (i >= int(config.weight_matrices.size())) continue;
    const bool ranged = config.weight_dot_input_min.size() > size_t(i) &&
                        config.weight_dot_input_max.size() > size_t(i);
    weights_.try_emplace(id, config.weight_matrices[i], n_outputs, n_inputs, arithmetic,
                         max_batch_size, ranged ? config.weight_dot_input_min[i] : 0,
                         ranged ? config.weight_dot_input_max[i] : 0);
  }
  if (config.recurrent_weight_matrix != nullptr) {
    recurrent_weights_.emplace(*config.recurrent_weight_matrix, n_outputs, n_outputs, arithmetic,
                               max_batch_size, config.recurrent_dot_hidden_min,
                               config.recurrent_dot_hidden_max);
  }
  ResetState();
}

bool RecurrentLayer::IsWellFormed() const {
  if (config_.version <= 1) {
    LOG(ERROR) << "Check failed: config_.version > 1 ";
    return false;
  }
  if (config_.activation != LINEAR && config_.activation != RECTIFIED_LINEAR) {
    LOG(ERROR) << "Check failed: config_.activation == ActivationFunctionType::LINEAR || "
                  "config_.activation == ActivationFunctionType::RECTIFIED_LINEAR ";
    return false;
  }
  if (!CheckWiring(config_.n_input_connections, config_.input_connection_ids) ||
      !CheckArray("recurrent", "biases", config_.biases, n_outputs) ||
      !CheckInputWeights("recurrent", config_.weight_matrices, config_.n_input_connections,
                         arithmetic_)) {
    return false;
  }
  if (!CheckMatrix("recurrent", "recurrent weights", config_.recurrent_weight_matrix.get(),
                   int64_t{n_outputs} * n_outputs, arithmetic_)) {
    return false;
  }
  return arithmetic_ != Arithmetic::kUint8Optimized ||
         (CheckArray("recurrent", "product ranges", config_.weight_dot_input_min,
                     config_.n_input_connections) &&
          CheckArray("recurrent", "product ranges", config_.weight_dot_input_max,
                     config_.n_input_connections));
}

void RecurrentLayer::ResetState() {
  state_.setZero();
  std::fill_n(output(), size_t(state_.size()), 0.0f);
}

void RecurrentLayer::ResetState(int batch_index) {
  CheckBatchIndex(batch_index, max_batch_size());
  state_.col(batch_index).setZero();
  std::fill_n(output() + ptrdiff_t{batch_index} * sequence_length() * n_outputs, n_outputs, 0.0f);
}

void RecurrentLayer::ComputeStage(int stage, int batch_size, const int* batch_active, int shard,
                                  int num_shards, int time, LayerInferenceLog* log) {
  if (stage == 0) {
    RecurrentLayerInferenceLog* recurrent_log =
        KindRecord<RecurrentLayerInferenceLog>(log, arithmetic_);
    ComputeAffineStage(batch_size, batch_active, shard, num_shards, time, recurrent_log);
  } else if (stage == 1) {
    UpdateStateStage(batch_size, batch_active, shard, num_shards, time);
  } else {
    LOG(FATAL) << "Unexpected stage index: " << stage;
  }
}

void RecurrentLayer::ComputeAffineStage(int batch_size, const int* batch_active, int shard,
                                        int num_shards, int time, RecurrentLayerInferenceLog* log) {
  int first, rows;
  if (!ShareOfShard(arithmetic_, n_outputs, shard, num_shards, &first, &rows)) return;
  const Columns y = Output(time);
  ComputeAffineRows(config_.biases, &weights_, batch_size, batch_active, first, rows, time, y,
                    log != nullptr ? log->mutable_weight_dot_input_min() : nullptr,
                    log != nullptr ? log->mutable_weight_dot_input_max() : nullptr);
  ProductRange range;
  recurrent_weights_->MultiplyAdd({state_.data(), state_.rows()}, batch_size, first, rows, y,
                                  log != nullptr ? &range : nullptr);
  if (log != nullptr) {
    log->set_recurrent_dot_hidden_min(range.min);
    log->set_recurrent_dot_hidden_max(range.max);
  }
  if (config_.activation == RECTIFIED_LINEAR) Rectify(y, first, rows, batch_size);
}

void RecurrentLayer::UpdateStateStage(int batch_size, const int* batch_active, int shard,
                                      int num_shards, int time) {
  int first, count;
  if (!ShardRange(batch_size, shard, num_shards, &first, &count)) return;
  const Columns y = Output(time);
  for (int b = first; b < first + count; ++b) {
    if (batch_active[b] != 0) state_.col(b) = Eigen::Map<const Eigen::VectorXf>(y.at(b), n_outputs);
  }
}

}  // namespace tav
