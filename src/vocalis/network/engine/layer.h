// What the engine asks of a layer, and the state that every layer shares: its widths, the
// connections it reads and feeds, and its output buffer.
//
// Activation buffers are laid out [batch entry][time step][unit]: unit k of entry b at time t lies
// at (b * L + t) * width + k, for the current sequence length L.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vocalis/network/config/network_config.h"
#include "vocalis/network/engine/weight_product.h"
#include "vocalis/schemas/network/network_inference_log.pb.h"

namespace tav {

enum ActivationFunctionType : int32_t {
  LINEAR = 0,
  RECTIFIED_LINEAR = 1,
  SOFTMAX = 2,
};

// The kind's record in a layer's log: there is one whenever the layer is given a log, but only the
// float kernels fill it, so the 8-bit arithmetic gets none to write to.
template <typename Record>
Record* KindRecord(LayerInferenceLog* log, Arithmetic arithmetic) {
  if (log == nullptr) return nullptr;
  Record* record = log->MutableExtension(Record::ext);
  return arithmetic == Arithmetic::kFloat ? record : nullptr;
}

// Both clamp their argument to [-30, 30].
float Sigmoid(float x);
float Tanh(float x);

// The `count` work items of one shard: the first count % num_shards shards take one more. False
// when the shard has nothing to do.
bool ShardRange(int count, int shard, int num_shards, int* first, int* length);

// Fatal unless 0 <= index < max_batch_size: a batch entry that the engine does not have.
void CheckBatchIndex(int index, int max_batch_size);

// The wiring of a layer.
struct NeuralNetworkLayerData {
  virtual ~NeuralNetworkLayerData() = default;

  int32_t n_inputs = 0;
  int32_t n_outputs = 0;
  std::vector<int32_t> input_ids;
  std::map<int32_t, const float*> inputs;
  std::vector<std::unique_ptr<Connection>> output_connections;
};

class NeuralNetworkLayerInference {
 public:
  virtual ~NeuralNetworkLayerInference() = default;

  virtual bool IsRecurrent() const = 0;
  virtual void ResetState() = 0;
  virtual void ResetState(int batch_index) = 0;

  // This shard's share of one stage of time step `time`, for the entries whose `batch_active`
  // flag is set. Only one shard gets the log.
  virtual void ComputeStage(int stage, int batch_size, const int* batch_active, int shard,
                            int num_shards, int time, LayerInferenceLog* log) = 0;
  virtual int NumStages() const = 0;

  virtual float* output() = 0;
  virtual const std::vector<int32_t>& input_ids() const = 0;
  virtual const std::vector<std::unique_ptr<Connection>>& output_connections() const = 0;

  // Resizes the buffers, and clears the state when asked; false when memory runs out.
  virtual bool SetSequenceLength(int length, bool reset_state) = 0;

  virtual void SetInput(const float* data, int id) = 0;
  virtual bool HasAllInputs() const = 0;
  virtual void ClearInputs() = 0;
  virtual int layer_mode() const = 0;

  // Whether the layer's records hold what its computation reads, with the widths that its inputs
  // and outputs have in the network. Logs the reason when not.
  //
  // Besides the version and activation rules of each kind, the counts, shapes and storage types
  // of the weights, biases and product ranges are checked here, the projection of an LSTM layer
  // included: a record shorter than the widths it is used with would have the products read past
  // its array, and one of another storage type would be read as the wrong numbers. Such a network
  // is refused, as the other broken ones are, instead of being computed from memory outside the
  // model file's arrays.
  virtual bool IsWellFormed() const = 0;
};

class StagedNeuralNetworkLayerInference : public NeuralNetworkLayerInference,
                                          public NeuralNetworkLayerData {
 public:
  // The output buffer first holds `initial_width` units per entry and step.
  StagedNeuralNetworkLayerInference(int n_inputs, int n_outputs, int max_batch_size,
                                    int sequence_length, int layer_mode, int initial_width,
                                    std::vector<std::unique_ptr<Connection>> output_connections);

  float* output() override { return output_.get(); }
  const std::vector<int32_t>& input_ids() const override {
    return NeuralNetworkLayerData::input_ids;
  }
  const std::vector<std::unique_ptr<Connection>>& output_connections() const override {
    return NeuralNetworkLayerData::output_connections;
  }
  bool SetSequenceLength(int length, bool reset_state) override;
  void SetInput(const float* data, int id) override { inputs[id] = data; }
  bool HasAllInputs() const override {
    return inputs.size() == NeuralNetworkLayerData::input_ids.size();
  }
  void ClearInputs() override { inputs.clear(); }
  int layer_mode() const override { return layer_mode_; }

 protected:
  // Resizes the layer's own buffers for a longer sequence; false when memory runs out.
  virtual bool ResizeState(int length) { return true; }

  // Called when the length changes, before the new output buffer (which may be the old one)
  // replaces the old: a layer that keeps state moves its last output there.
  virtual void CarryOver(const float* old_output, int old_length, float* new_output,
                         int new_length) {}

  int max_batch_size() const { return max_batch_size_; }
  int sequence_length() const { return sequence_length_; }
  int sequence_capacity() const { return sequence_capacity_; }

  // One time step of a [batch][time][unit] buffer of `width` units.
  Columns At(float* buffer, int width, int time) const {
    return {buffer + ptrdiff_t{time} * width, ptrdiff_t{sequence_length_} * width};
  }
  Columns Output(int time) { return At(output_.get(), n_outputs, time); }
  Columns Input(int id, int time) const {
    return At(const_cast<float*>(inputs.at(id)), n_inputs, time);
  }

  // The share of `count` rows or columns that a shard computes: float arithmetic splits them, the
  // 8-bit forms compute all on the last shard. False when the shard has nothing to do.
  static bool ShareOfShard(Arithmetic arithmetic, int count, int shard, int num_shards, int* first,
                           int* length);

  using WeightLogs = google::protobuf::RepeatedPtrField<InputWeightLog>;

  // Rows [first, first + rows) of y: the biases for the active entries, plus each input
  // connection's weights times its input, whose range is appended to the logs when given.
  void ComputeAffineRows(const AlignedArray<float>& biases, std::map<int, WeightProduct>* weights,
                         int batch_size, const int* batch_active, int first, int rows, int time,
                         Columns y, WeightLogs* min_log, WeightLogs* max_log);

  // max(0, y) over the rows; a NaN stays NaN.
  static void Rectify(Columns y, int first, int rows, int batch_size);

  // Each connection's weights, their count and shape, for IsWellFormed.
  bool CheckWiring(int16_t n_input_connections, const AlignedArray<int16_t>& ids) const;
  template <typename T>
  static bool CheckArray(const char* layer, const char* name, const AlignedArray<T>& array,
                         int64_t count) {
    return CheckCount(layer, name, array.size(), count);
  }
  static bool CheckCount(const char* layer, const char* name, size_t held, int64_t count);
  static bool CheckMatrix(const char* layer, const char* name, const TavMatrix* matrix,
                          int64_t size, Arithmetic arithmetic);
  // One weight matrix of n_inputs x n_outputs for each input connection.
  bool CheckInputWeights(const char* layer, const std::vector<TavMatrix>& matrices,
                         int16_t n_input_connections, Arithmetic arithmetic) const;

 private:
  int max_batch_size_;
  int sequence_capacity_;
  int sequence_length_;
  int layer_mode_;
  int64_t output_floats_ = 0;
  AlignedArray<float> output_;
};

// The arithmetic that a layer's weights call for.
Arithmetic ArithmeticOf(int32_t weight_type, bool has_valid_range);

}  // namespace tav
