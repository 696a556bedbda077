// A one-dimensional convolution layer: at each step it sums its inputs into one vector, slides K
// filters of F values over it with stride 1 and no padding (N positions), adds each filter's bias
// and keeps the largest of every P neighbouring responses, never below 0. Output unit j * K + k is
// filter k at pooled position j.
#pragma once

#include <Eigen/Core>
#include <optional>

#include "vocalis/network/engine/layer.h"

namespace tav {

class ConvolutionLayer final : public StagedNeuralNetworkLayerInference {
 public:
  ConvolutionLayer(const ConvolutionLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
                   std::vector<std::unique_ptr<Connection>> output_connections, int layer_mode,
                   int sequence_length);

  bool IsRecurrent() const override { return false; }
  void ResetState() override {}
  void ResetState(int batch_index) override {}
  void ComputeStage(int stage, int batch_size, const int* batch_active, int shard, int num_shards,
                    int time, LayerInferenceLog* log) override;
  int NumStages() const override { return 4; }
  bool IsWellFormed() const override;

 private:
  void SumInputsStage(int batch_size, int shard, int num_shards, int time);
  void ExtractPatchesStage(int batch_size, const int* batch_active, int shard, int num_shards);
  void ApplyFiltersStage(int batch_size, const int* batch_active, int shard, int num_shards,
                         ConvolutionLayerInferenceLog* log);
  void PoolStage(int batch_size, const int* batch_active, int shard, int num_shards, int time);

  const ConvolutionLayerConfig& config_;
  const Arithmetic arithmetic_;
  const int filters_;    // K
  const int window_;     // F
  const int positions_;  // N
  const int pool_;       // P
  Eigen::MatrixXf summed_input_;
  Eigen::MatrixXf patches_;
  Eigen::MatrixXf responses_;
  std::optional<WeightProduct> filter_product_;
};

}  // namespace tav
