// The network runner: one layer object per layer record, chosen by a factory table, run layer by
// layer as soon as each layer's inputs are there, time step by time step, each step's stages split
// into shards on a thread pool.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "vocalis/framework/threads/thread_pool.h"
#include "vocalis/network/engine/inference_runner.h"
#include "vocalis/network/engine/layer.h"

namespace tav {

// Builds a network from its configuration, layer by layer.
class NeuralNetworkData {
 public:
  virtual ~NeuralNetworkData() = default;

  // False for a version other than the current one, or a network that Finalize refuses.
  bool Init(const NeuralNetworkConfig& config);

 protected:
  using Connections = std::vector<std::unique_ptr<Connection>>;

  // One per layer kind: builds the layer, which takes over its outgoing `connections`, and
  // returns its wiring, or null when the layer is refused (with a logged reason).
  virtual NeuralNetworkLayerData* AddLayer(const LstmLayerConfig& config, int id, int layer_mode,
                                           Connections connections) = 0;
  virtual NeuralNetworkLayerData* AddLayer(const ConvolutionLayerConfig& config, int id,
                                           int layer_mode, Connections connections) = 0;
  virtual NeuralNetworkLayerData* AddLayer(const DnnLayerConfig& config, int id, int layer_mode,
                                           Connections connections) = 0;
  virtual NeuralNetworkLayerData* AddLayer(const RecurrentLayerConfig& config, int id,
                                           int layer_mode, Connections connections) = 0;
  virtual bool Finalize() = 0;

  int32_t n_inputs_ = 0;
  int32_t n_outputs_ = 0;
};

// Runs one layer over all time steps, splitting each stage among the calling thread and a pool.
class ShardedLayerComputation {
 public:
  explicit ShardedLayerComputation(int num_threads);
  ~ShardedLayerComputation();

  void Compute(int sequence_length, NeuralNetworkLayerInference* layer, int batch_size,
               const int* batch_active, LayerInferenceLog* log);

 private:
  const int num_threads_;
  std::unique_ptr<sarno::ThreadPool> pool_;
};

class NeuralNetworkInference final : public NeuralNetworkData, public InferenceRunnerWithLogging {
 public:
  NeuralNetworkInference(int max_batch_size, int num_threads, int sequence_length);

  int max_batch_size() const override { return max_batch_size_; }
  bool IsRecurrent() const override;
  void ResetState() override;
  void ResetState(int batch_index) override;
  void ClearBatches() override;
  float* GetInputBuffer(int batch_index) override;
  const float* GetOutputBuffer(int batch_index) const override;
  bool SetSequenceLength(int length, bool reset_state) override;
  bool Run() override;
  void EnableLogging() override { logging_ = true; }
  void DisableLogging() override { logging_ = false; }
  void set_log(NetworkInferenceLog* log) override { log_ = log; }

 private:
  NeuralNetworkLayerData* AddLayer(const LstmLayerConfig& config, int id, int layer_mode,
                                   Connections connections) override;
  NeuralNetworkLayerData* AddLayer(const ConvolutionLayerConfig& config, int id, int layer_mode,
                                   Connections connections) override;
  NeuralNetworkLayerData* AddLayer(const DnnLayerConfig& config, int id, int layer_mode,
                                   Connections connections) override;
  NeuralNetworkLayerData* AddLayer(const RecurrentLayerConfig& config, int id, int layer_mode,
                                   Connections connections) override;
  // The layer of the best compatible factory of `kind`.
  template <typename Layer, typename Config>
  NeuralNetworkLayerData* Build(const Config& config, int32_t kind, int id, int layer_mode,
                                Connections connections);
  bool Finalize() override;
  bool CheckConnections() const;
  void Compute(NeuralNetworkLayerInference* layer, NetworkInferenceStepLog* step_log);

  const int max_batch_size_;
  const int sequence_capacity_;
  int sequence_length_;
  ShardedLayerComputation computation_;
  std::vector<int> batch_active_;
  AlignedArray<float> input_;
  int batch_size_ = 0;
  NetworkInferenceLog* log_ = nullptr;
  bool logging_ = false;
  int step_counter_ = 0;
  std::vector<NeuralNetworkLayerInference*> input_layers_;
  NeuralNetworkLayerInference* output_layer_ = nullptr;
  std::map<int, std::unique_ptr<NeuralNetworkLayerInference>> layers_;
};

// Turns every 8-bit weight matrix of the configuration into floats, so that it builds float layers.
class NetworkQuantizationRecoverer {
 public:
  virtual ~NetworkQuantizationRecoverer() = default;
  virtual void Recover(NeuralNetworkConfig* config);
};

}  // namespace tav
