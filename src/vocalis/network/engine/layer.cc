#include "vocalis/network/engine/layer.h"

#include <algorithm>
#include <cmath>

#include "base/logging.h"

namespace tav {
namespace {

constexpr float kActivationLimit = 30;

float Clamped(float x) { return std::clamp(x, -kActivationLimit, kActivationLimit); }

}  // namespace

float Sigmoid(float x) { return 1.0f / (1.0f + std::exp(-Clamped(x))); }

float Tanh(float x) {
  const float e = std::exp(2 * Clamped(x));
  return (e - 1) / (e + 1);
}

// The checks read as the engine's own: "Check failed: 0 <= index ". The buffer accessors check
// a negative index too, though callers never pass one: it would address memory before the buffer.
void CheckBatchIndex(int index, int max_batch_size_) {
  CHECK(0 <= index);
  CHECK(max_batch_size_ > index);
}

bool ShardRange(int count, int shard, int num_shards, int* first, int* length) {
  const int extra = count % num_shards;
  if (shard < extra) {
    *length = count / num_shards + 1;
    *first = shard * *length;
  } else {
    *length = count / num_shards;
    *first = extra + shard * *length;
  }
  return *length > 0;
}

StagedNeuralNetworkLayerInference::StagedNeuralNetworkLayerInference(
    int n_inputs, int n_outputs, int max_batch_size, int sequence_length, int layer_mode,
    int initial_width, std::vector<std::unique_ptr<Connection>> output_connections)
    : max_batch_size_(max_batch_size),
      sequence_capacity_(sequence_length),
      sequence_length_(sequence_length),
      layer_mode_(layer_mode) {
  this->n_inputs = n_inputs;
  this->n_outputs = n_outputs;
  NeuralNetworkLayerData::output_connections = std::move(output_connections);
  output_floats_ = int64_t{std::max(initial_width, 0)} * sequence_length * max_batch_size;
  CHECK(output_.Allocate(output_floats_));
}

bool StagedNeuralNetworkLayerInference::SetSequenceLength(int length, bool reset_state) {
  if (length != sequence_length_) {
    AlignedArray<float> grown;
    if (length > sequence_capacity_ || sequence_length_ > sequence_capacity_) {
      const int64_t floats =
          int64_t{n_outputs} * std::max(length, sequence_capacity_) * max_batch_size_;
      if (!grown.Allocate(floats) || !ResizeState(length)) {
        LOG(WARNING) << "Not able to allocate buffers for the sequence length value of " << length;
        return false;
      }
      output_floats_ = floats;
    }
    float* target = grown ? grown.get() : output_.get();
    CarryOver(output_.get(), sequence_length_, target, length);
    if (grown) output_ = std::move(grown);
  }
  sequence_length_ = length;
  if (reset_state) ResetState();
  return true;
}

bool StagedNeuralNetworkLayerInference::ShareOfShard(Arithmetic arithmetic, int count, int shard,
                                                     int num_shards, int* first, int* length) {
  if (arithmetic == Arithmetic::kFloat) return ShardRange(count, shard, num_shards, first, length);
  *first = 0;
  *length = count;
  return shard == num_shards - 1;
}

void StagedNeuralNetworkLayerInference::ComputeAffineRows(const AlignedArray<float>& biases,
                                                          std::map<int, WeightProduct>* weights,
                                                          int batch_size, const int* batch_active,
                                                          int first, int rows, int time, Columns y,
                                                          WeightLogs* min_log,
                                                          WeightLogs* max_log) {
  for (int b = 0; b < batch_size; ++b) {
    if (batch_active[b] != 0) std::copy_n(biases.get() + first, rows, y.at(b) + first);
  }
  const bool logged = min_log != nullptr && max_log != nullptr;
  for (auto& [id, product] : *weights) {
    ProductRange range;
    product.MultiplyAdd(Input(id, time), batch_size, first, rows, y, logged ? &range : nullptr);
    if (!logged) continue;
    InputWeightLog* low = min_log->Add();
    low->set_connection_id(id);
    low->set_weight(range.min);
    InputWeightLog* high = max_log->Add();
    high->set_connection_id(id);
    high->set_weight(range.max);
  }
}

void StagedNeuralNetworkLayerInference::Rectify(Columns y, int first, int rows, int batch_size) {
  for (int b = 0; b < batch_size; ++b) {
    float* column = y.at(b) + first;
    std::transform(column, column + rows, column, [](float v) { return 0 > v ? 0.0f : v; });
  }
}

bool StagedNeuralNetworkLayerInference::CheckCount(const char* layer, const char* name, size_t held,
                                                   int64_t count) {
  if (count >= 0 && held >= uint64_t(count)) return true;
  LOG(ERROR) << "The " << layer << " layer has no " << name << ".";
  return false;
}

bool StagedNeuralNetworkLayerInference::CheckMatrix(const char* layer, const char* name,
                                                    const TavMatrix* matrix, int64_t size,
                                                    Arithmetic arithmetic) {
  const StorageType type = arithmetic == Arithmetic::kFloat ? TYPE_FLOAT : TYPE_UINT8;
  if (matrix != nullptr && matrix->size() == size && matrix->storage_type() == type &&
      matrix->holds(size)) {
    return true;
  }
  LOG(ERROR) << "The " << layer << " layer's " << name << " do not have its shape and type.";
  return false;
}

bool StagedNeuralNetworkLayerInference::CheckInputWeights(const char* layer,
                                                          const std::vector<TavMatrix>& matrices,
                                                          int16_t n_input_connections,
                                                          Arithmetic arithmetic) const {
  if (int(matrices.size()) != n_input_connections) {
    LOG(ERROR) << "The " << layer << " layer has not one weight matrix for each input connection.";
    return false;
  }
  for (const TavMatrix& matrix : matrices) {
    if (!CheckMatrix(layer, "weights", &matrix, int64_t{n_inputs} * n_outputs, arithmetic)) {
      return false;
    }
  }
  return true;
}

bool StagedNeuralNetworkLayerInference::CheckWiring(int16_t n_input_connections,
                                                    const AlignedArray<int16_t>& ids) const {
  if (n_inputs < 0 || n_outputs < 0 || n_input_connections < 1 ||
      ids.size() < size_t(n_input_connections)) {
    LOG(ERROR) << "A layer needs its widths and at least one input connection.";
    return false;
  }
  // A layer runs once it has an input on each of its ids, which a repeated id would never give.
  std::vector<int16_t> sorted(ids.get(), ids.get() + n_input_connections);
  std::sort(sorted.begin(), sorted.end());
  if (std::adjacent_find(sorted.begin(), sorted.end()) != sorted.end()) {
    LOG(ERROR) << "A layer reads one input connection twice.";
    return false;
  }
  return true;
}

Arithmetic ArithmeticOf(int32_t weight_type, bool has_valid_range) {
  if (weight_type == TYPE_FLOAT) return Arithmetic::kFloat;
  return has_valid_range ? Arithmetic::kUint8Optimized : Arithmetic::kUint8;
}

}  // namespace tav
