// A fully connected layer: biases plus the weights of each input connection times its input, then
// the activation. A softmax leaves log-probabilities, in a stage of its own because it needs every
// row of a column.
#pragma once

#include <map>

#include "vocalis/network/engine/layer.h"

namespace tav {

// y = log(softmax(y)) over `count` values.
void LogSoftmax(float* y, int count);

// One class serves the float, 8-bit and optimised 8-bit dense layers: the arithmetic given at
// construction selects the affine stage's product (see Arithmetic), and the softmax stage is
// shared by all three.
class DnnLayer final : public StagedNeuralNetworkLayerInference {
 public:
  // The configuration must outlive the layer, whose weights stay in it.
  DnnLayer(const DnnLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
           std::vector<std::unique_ptr<Connection>> output_connections, int layer_mode,
           int sequence_length);

  bool IsRecurrent() const override { return false; }
  void ResetState() override {}
  void ResetState(int batch_index) override {}
  void ComputeStage(int stage, int batch_size, const int* batch_active, int shard, int num_shards,
                    int time, LayerInferenceLog* log) override;
  int NumStages() const override { return config_.activation == SOFTMAX ? 2 : 1; }
  bool IsWellFormed() const override;

 private:
  void ComputeAffineStage(int batch_size, const int* batch_active, int shard, int num_shards,
                          int time, DnnLayerInferenceLog* log);
  void ComputeSoftmaxStage(int batch_size, const int* batch_active, int shard, int num_shards,
                           int time);

  const DnnLayerConfig& config_;
  const Arithmetic arithmetic_;
  std::map<int, WeightProduct> weights_;  // By input connection id.
};

// Whether an 8-bit layer stores the range of its first product, which the optimised form needs.
bool HasValidRange(const AlignedArray<float>& dot_min, const AlignedArray<float>& dot_max,
                   int16_t n_input_connections);

}  // namespace tav
