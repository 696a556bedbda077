#include "vocalis/network/engine/dnn_layer.h"

#include <Eigen/Core>
#include <algorithm>
#include <cmath>

#include "base/logging.h"

namespace tav {

void LogSoftmax(float* y, int count) {
  if (count <= 0) return;  // A layer without outputs has nothing to normalise.
  Eigen::Map<Eigen::ArrayXf> values(y, count);
  const float largest = values.maxCoeff();
  const float log_sum = largest + std::log((values - largest).exp().sum());
  values -= log_sum;
}

bool HasValidRange(const AlignedArray<float>& dot_min, const AlignedArray<float>& dot_max,
                   int16_t n_input_connections) {
  return n_input_connections > 0 && dot_min.size() > 0 && dot_max.size() > 0 &&
         dot_min[0] < dot_max[0];
}

DnnLayer::DnnLayer(const DnnLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
                   std::vector<std::unique_ptr<Connection>> output_connections, int layer_mode,
                   int sequence_length)
    : StagedNeuralNetworkLayerInference(
          config.n_inputs, config.n_outputs, max_batch_size, sequence_length, layer_mode,
          std::max(config.n_inputs, config.n_outputs), std::move(output_connections)),
      config_(config),
      arithmetic_(arithmetic) {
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
}

bool DnnLayer::IsWellFormed() const {
  if (config_.version <= 1) {
    LOG(ERROR) << "Check failed: config_.version > 1 ";
    return false;
  }
  if (!CheckWiring(config_.n_input_connections, config_.input_connection_ids) ||
      !CheckArray("dense", "biases", config_.biases, n_outputs) ||
      !CheckInputWeights("dense", config_.weight_matrices, config_.n_input_connections,
                         arithmetic_)) {
    return false;
  }
  return arithmetic_ != Arithmetic::kUint8Optimized ||
         (CheckArray("dense", "product ranges", config_.weight_dot_input_min,
                     config_.n_input_connections) &&
          CheckArray("dense", "product ranges", config_.weight_dot_input_max,
                     config_.n_input_connections));
}

void DnnLayer::ComputeStage(int stage, int batch_size, const int* batch_active, int shard,
                            int num_shards, int time, LayerInferenceLog* log) {
  if (stage == 0) {
    DnnLayerInferenceLog* dnn_log = KindRecord<DnnLayerInferenceLog>(log, arithmetic_);
    ComputeAffineStage(batch_size, batch_active, shard, num_shards, time, dnn_log);
  } else if (stage == 1) {
    if (config_.activation == SOFTMAX) {
      ComputeSoftmaxStage(batch_size, batch_active, shard, num_shards, time);
    }
  } else {
    LOG(FATAL) << "Unexpected stage index: " << stage;
  }
}

void DnnLayer::ComputeAffineStage(int batch_size, const int* batch_active, int shard,
                                  int num_shards, int time, DnnLayerInferenceLog* log) {
  int first, rows;
  if (!ShareOfShard(arithmetic_, n_outputs, shard, num_shards, &first, &rows)) return;
  const Columns y = Output(time);
  ComputeAffineRows(config_.biases, &weights_, batch_size, batch_active, first, rows, time, y,
                    log != nullptr ? log->mutable_weight_dot_input_min() : nullptr,
                    log != nullptr ? log->mutable_weight_dot_input_max() : nullptr);
  if (config_.activation == RECTIFIED_LINEAR) Rectify(y, first, rows, batch_size);
}

void DnnLayer::ComputeSoftmaxStage(int batch_size, const int* batch_active, int shard,
                                   int num_shards, int time) {
  CHECK_WITH_TEXT(config_.activation == SOFTMAX,
                  "ActivationFunctionType::SOFTMAX == config_.activation");
  int first, count;
  if (!ShardRange(batch_size, shard, num_shards, &first, &count)) return;
  const Columns y = Output(time);
  for (int b = first; b < first + count; ++b) {
    if (batch_active[b] != 0) LogSoftmax(y.at(b), n_outputs);
  }
}

}  // namespace tav
