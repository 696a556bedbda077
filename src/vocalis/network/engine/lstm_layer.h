// A peephole LSTM layer, with optional coupled input and forget gates, cell clipping and a
// projection of its block output:
//
//   z_k = bias_k + sum over inputs of W_k x + R_k h   (k: output, cell, forget, input)
//   i = sigmoid(z_input + w_i c_prev)
//   f = 1 - i when coupled, else sigmoid(z_forget + w_f c_prev)
//   c = clip(f c_prev + i tanh(z_cell), cell_limit)   (a limit of 0 holds every cell at 0)
//   o = sigmoid(z_output + w_o c)
//   m = o tanh(c)
//   y = P m + output_bias, or y = m without a projection
//
// A step has two stages: the cells, sharded by cell rows, then the output, by output rows. The
// state carries over from step to step and run to run until it is reset.
#pragma once

#include <Eigen/Core>
#include <map>
#include <optional>

#include "vocalis/network/engine/layer.h"

namespace tav {

class LstmLayer final : public StagedNeuralNetworkLayerInference {
 public:
  LstmLayer(const LstmLayerConfig& config, Arithmetic arithmetic, int max_batch_size,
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
  // The gates in the order of their blocks in the gate buffer and the biases.
  enum Gate { kOutputGate, kCellInput, kForgetGate, kInputGate };

  bool ResizeState(int length) override;
  void CarryOver(const float* old_output, int old_length, float* new_output,
                 int new_length) override;

  int BlockOf(Gate gate) const;
  void ComputeCellStage(int batch_size, const int* batch_active, int shard, int num_shards,
                        int time, LstmLayerInferenceLog* log);
  void ComputeOutputStage(int batch_size, const int* batch_active, int shard, int num_shards,
                          int time, LstmLayerInferenceLog* log);
  void UpdateCells(int first, int rows, int batch_size, LstmLayerInferenceLog* log);

  const LstmLayerConfig& config_;
  const Arithmetic arithmetic_;
  const int cells_;
  const int gates_;
  Eigen::MatrixXf working_cell_;
  Eigen::MatrixXf committed_cell_;
  Eigen::MatrixXf gate_values_;
  AlignedArray<float> shadow_;
  int previous_time_ = 0;  // The slot of the output computed last.

  // By gate, and for the input weights by connection id too.
  std::map<int, std::vector<std::optional<WeightProduct>>> input_weights_;
  std::vector<std::optional<WeightProduct>> recurrent_weights_;
  std::optional<WeightProduct> projection_;
  std::vector<Eigen::VectorXf> peepholes_;  // Input, forget and output gate; as floats.
};

}  // namespace tav
