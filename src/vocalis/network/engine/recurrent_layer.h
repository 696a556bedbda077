// A simple recurrent layer: y(t) = act(b + sum over inputs of W x(t) + R s), where the state s is
// the output of the step computed before. Its activation is linear or rectified.
#pragma once

#include <Eigen/Core>
#include <map>
#include <optional>

#include "vocalis/network/engine/layer.h"

namespace tav {

class RecurrentLayer final : public StagedNeuralNetworkLayerInference {
 public:
  RecurrentLayer(const RecurrentLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
                 std::vector<std::unique_ptr<Connection>> output_connections, int layer_mode,
                 int sequence_length);

  bool IsRecurrent() const override { return true; }
  void ResetState() override;
  void ResetState(int batch_index) override;
  void ComputeStage(int stage, int batch_size, const int* batch_active, int shard, int num_shards,
                    int time, LayerInferenceLog* log) override;
  int NumStages() const override { return 2; }
  bool IsWellFormed() const override;

 private:
  void ComputeAffineStage(int batch_size, const int* batch_active, int shard, int num_shards,
                          int time, RecurrentLayerInferenceLog* log);
  void UpdateStateStage(int batch_size, const int* batch_active, int shard, int num_shards,
                        int time);

  const RecurrentLayerConfig& config_;
  const Arithmetic arithmetic_;
  Eigen::MatrixXf state_;
  std::map<int, WeightProduct> weights_;  // By input connection id.
  std::optional<WeightProduct> recurrent_weights_;
};

}  // namespace tav
