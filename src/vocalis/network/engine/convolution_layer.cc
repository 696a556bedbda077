#include "vocalis/network/engine/convolution_layer.h"

#include <algorithm>

#include "base/logging.h"

namespace tav {

ConvolutionLayer::ConvolutionLayer(const ConvolutionLayerConfig& config, Arithmetic arithmetic,
                                   int max_batch_size,
                                   std::vector<std::unique_ptr<Connection>> output_connections,
                                   int layer_mode, int sequence_length)
    : StagedNeuralNetworkLayerInference(config.n_inputs, config.n_outputs, max_batch_size,
                                        sequence_length, layer_mode, config.n_outputs,
                                        std::move(output_connections)),
      config_(config),
      arithmetic_(arithmetic),
      filters_(std::max(config.n_filters, 0)),
      window_(std::max(config.filter_dimension, 0)),
      positions_(std::max(config.n_convolutions, 0)),
      pool_(std::max(config.pooling_dimension, 1)),
      summed_input_(Eigen::MatrixXf::Zero(std::max(config.n_inputs, 0), max_batch_size)),
      patches_(Eigen::MatrixXf::Zero(window_, int64_t{max_batch_size} * positions_)),
      responses_(Eigen::MatrixXf::Zero(filters_, int64_t{max_batch_size} * positions_)) {
  const int connections = std::max<int>(config.n_input_connections, 0);
  for (int i = 0; i < connections && size_t(i) < config.input_connection_ids.size(); ++i) {
    NeuralNetworkLayerData::input_ids.push_back(config.input_connection_ids[i]);
  }
  if (config.filter_matrix != nullptr) {
    filter_product_.emplace(*config.filter_matrix, filters_, window_, arithmetic,
                            max_batch_size * positions_, config.filters_dot_input_min,
                            config.filters_dot_input_max);
  }
}

bool ConvolutionLayer::IsWellFormed() const {
  const char* kLayer = "convolution";
  if (!CheckWiring(config_.n_input_connections, config_.input_connection_ids) ||
      !CheckArray(kLayer, "biases", config_.biases, filters_) ||
      !CheckMatrix(kLayer, "filters", config_.filter_matrix.get(), int64_t{filters_} * window_,
                   arithmetic_)) {
    return false;
  }
  // The windows must lie in the input, and the pools tile the positions into the outputs: a
  // network whose widths disagree would read past its input and write past its output buffer.
  const bool fits = config_.pooling_dimension > 0 && positions_ % pool_ == 0 &&
                    int64_t{positions_} + window_ - 1 <= n_inputs &&
                    int64_t{n_outputs} == int64_t{filters_} * (positions_ / pool_);
  if (!fits) LOG(ERROR) << "The convolution layer's windows and pools do not fit its widths.";
  return fits;
}

void ConvolutionLayer::ComputeStage(int stage, int batch_size, const int* batch_active, int shard,
                                    int num_shards, int time, LayerInferenceLog* log) {
  switch (stage) {
    case 0:
      return SumInputsStage(batch_size, shard, num_shards, time);
    case 1:
      return ExtractPatchesStage(batch_size, batch_active, shard, num_shards);
    case 2:
      return ApplyFiltersStage(batch_size, batch_active, shard, num_shards,
                               KindRecord<ConvolutionLayerInferenceLog>(log, arithmetic_));
    case 3:
      return PoolStage(batch_size, batch_active, shard, num_shards, time);
    default:
      LOG(FATAL) << "Unexpected stage index: " << stage;
  }
}

void ConvolutionLayer::SumInputsStage(int batch_size, int shard, int num_shards, int time) {
  int first, rows;
  if (!ShardRange(n_inputs, shard, num_shards, &first, &rows)) return;
  summed_input_.block(first, 0, rows, batch_size).setZero();
  for (const auto& [id, data] : inputs) {
    const Columns x = Input(id, time);
    for (int b = 0; b < batch_size; ++b) {
      summed_input_.col(b).segment(first, rows) +=
          Eigen::Map<const Eigen::VectorXf>(x.at(b) + first, rows);
    }
  }
}

void ConvolutionLayer::ExtractPatchesStage(int batch_size, const int* batch_active, int shard,
                                           int num_shards) {
  int first, count;
  if (!ShardRange(positions_, shard, num_shards, &first, &count)) return;
  for (int b = 0; b < batch_size; ++b) {
    if (batch_active[b] == 0) continue;
    for (int j = first; j < first + count; ++j) {
      patches_.col(int64_t{b} * positions_ + j) = summed_input_.col(b).segment(j, window_);
    }
  }
}

void ConvolutionLayer::ApplyFiltersStage(int batch_size, const int* batch_active, int shard,
                                         int num_shards, ConvolutionLayerInferenceLog* log) {
  int first, columns;
  if (!ShareOfShard(arithmetic_, batch_size * positions_, shard, num_shards, &first, &columns)) {
    return;
  }
  responses_.middleCols(first, columns).setZero();
  ProductRange range;
  filter_product_->MultiplyAdd({patches_.col(first).data(), window_}, columns, 0, filters_,
                               {responses_.col(first).data(), filters_},
                               log != nullptr ? &range : nullptr);
  if (log != nullptr) {
    log->set_filters_dot_input_min(range.min);
    log->set_filters_dot_input_max(range.max);
  }
  const Eigen::Map<const Eigen::VectorXf> biases(config_.biases.get(), filters_);
  for (int c = first; c < first + columns; ++c) {
    if (batch_active[c / positions_] != 0) responses_.col(c) += biases;
  }
}

void ConvolutionLayer::PoolStage(int batch_size, const int* batch_active, int shard, int num_shards,
                                 int time) {
  const int pooled = positions_ / pool_;
  int first, count;
  if (!ShardRange(batch_size * pooled, shard, num_shards, &first, &count)) return;
  const Columns y = Output(time);
  for (int q = first; q < first + count; ++q) {
    const int b = q / pooled;
    Eigen::Map<Eigen::VectorXf> out(y.at(b) + (q % pooled) * filters_, filters_);
    out.setZero();
    if (batch_active[b] == 0) continue;
    for (int i = 0; i < pool_; ++i) out = out.cwiseMax(responses_.col(int64_t{q} * pool_ + i));
  }
}

}  // namespace tav
