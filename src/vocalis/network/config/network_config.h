// The records of a network file: the network, its layers and their wiring, and each layer kind's
// sizes, weights, biases and quantisation bounds.
//
// Format version 1 kept each weight set in one flat array per layer (the OBSOLETE_ fields) and had
// no wiring; version 2 keeps one TavMatrix per input connection and wires layers by ids. Every
// table still carries the obsolete fields; they hold data only in version-1 layers. The loader
// upgrades a version-1 description after reading it.
//
// Reading fails, with a line under "DazedIdid", for any record that breaks its table; the caller
// discards the partly read record.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "vocalis/network/config/tav_matrix.h"
#include "vocalis/network/encoding/record.h"

namespace tav {

using speech_data::AlignedArray;

enum LayerMode : int32_t {
  kInputLayer = 1 << 0,
  kOutputLayer = 1 << 1,
  kBackwardLayer = 1 << 3,  // Runs backwards in time.
};

// The discriminator of LayerConfig's union.
enum LayerKind : int32_t {
  kLstmLayer = 0,
  kDnnLayer = 1,
  kRecurrentLayer = 2,
  kConvolutionLayer = 3,
};

// An edge of the layer graph: layer `to` files the data under connection `id`.
struct Connection final : speech_data::DataStruct {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  int16_t id = -1;
  int16_t to = -1;
};

// Layer records are bound to by their matrices, so they stay where they were made.
struct LayerRecord : speech_data::DataStruct {
  LayerRecord() = default;
  LayerRecord(const LayerRecord&) = delete;
  LayerRecord& operator=(const LayerRecord&) = delete;
};

struct DnnLayerConfig final : LayerRecord {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  // Binds a weight matrix of one input connection.
  void BindWeights(TavMatrix* matrix) const;

  int32_t n_inputs = 0;
  int32_t n_outputs = 0;
  int32_t activation = 1;
  uint16_t version = 1;
  AlignedArray<float> OBSOLETE_weights;
  AlignedArray<uint8_t> OBSOLETE_weights_uint8;
  float OBSOLETE_weights_range_min = 0;
  float OBSOLETE_weights_range_max = 0;
  float OBSOLETE_weight_dot_input_min = 1;
  float OBSOLETE_weight_dot_input_max = 0;
  AlignedArray<float> biases;
  int32_t weight_type = TYPE_FLOAT;
  int16_t n_input_connections = 0;
  AlignedArray<int16_t> input_connection_ids;
  std::vector<TavMatrix> weight_matrices;  // n_inputs x n_outputs each.
  AlignedArray<float> weight_dot_input_min;
  AlignedArray<float> weight_dot_input_max;
};

struct RecurrentLayerConfig final : LayerRecord {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  void BindWeights(TavMatrix* matrix) const;
  void BindRecurrentWeights(TavMatrix* matrix) const;

  int32_t n_inputs = 0;
  int32_t n_outputs = 0;
  int32_t activation = 1;
  uint16_t version = 1;
  AlignedArray<float> OBSOLETE_weights;
  AlignedArray<uint8_t> OBSOLETE_weights_uint8;
  float OBSOLETE_weights_range_min = 0;
  float OBSOLETE_weights_range_max = 0;
  float OBSOLETE_weight_dot_input_min = 1;
  float OBSOLETE_weight_dot_input_max = 0;
  AlignedArray<float> biases;
  AlignedArray<float> OBSOLETE_recurrent_weights;
  AlignedArray<uint8_t> OBSOLETE_recurrent_weights_uint8;
  float OBSOLETE_recurrent_weights_range_min = 0;
  float OBSOLETE_recurrent_weights_range_max = 0;
  float recurrent_dot_hidden_min = 1;
  float recurrent_dot_hidden_max = 0;
  int32_t weight_type = TYPE_FLOAT;
  int16_t n_input_connections = 0;
  AlignedArray<int16_t> input_connection_ids;
  std::vector<TavMatrix> weight_matrices;  // n_inputs x n_outputs each.
  AlignedArray<float> weight_dot_input_min;
  AlignedArray<float> weight_dot_input_max;
  std::unique_ptr<TavMatrix> recurrent_weight_matrix;  // n_outputs x n_outputs.
};

struct ConvolutionLayerConfig final : LayerRecord {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  void BindFilters(TavMatrix* matrix) const;

  int32_t n_inputs = 0;
  int32_t n_outputs = 0;
  uint16_t version = 1;
  int32_t filter_dimension = 0;
  int32_t n_filters = 0;
  int32_t n_convolutions = 0;
  int32_t pooling_dimension = 0;
  AlignedArray<float> OBSOLETE_filters;
  AlignedArray<uint8_t> OBSOLETE_filters_uint8;
  float OBSOLETE_filters_range_min = 0;
  float OBSOLETE_filters_range_max = 0;
  std::unique_ptr<TavMatrix> filter_matrix;  // n_filters x filter_dimension.
  float filters_dot_input_min = 1;
  float filters_dot_input_max = 0;
  AlignedArray<float> biases;
  int32_t weight_type = TYPE_FLOAT;
  int16_t n_input_connections = 0;
  AlignedArray<int16_t> input_connection_ids;
};

// The weights from one input connection to one gate or to the cells: one matrix of
// n_cells x n_inputs per input connection, with one pair of dot-product bounds each.
//
// The twelve weight groups of an LSTM share two shapes, so each group is one member of these
// types. In a file each field is stored under its group's name: the group input_to_input holds
// OBSOLETE_input_to_input_weights, OBSOLETE_input_to_input_weights_uint8,
// OBSOLETE_input_to_input_weights_range_min and _max, OBSOLETE_input_to_input_dot_input_min and
// _max, input_to_input_weight_matrices, and input_to_input_dot_input_min and _max.
struct LstmInputWeights {
  AlignedArray<float> OBSOLETE_weights;
  AlignedArray<uint8_t> OBSOLETE_weights_uint8;
  float OBSOLETE_weights_range_min = 0;
  float OBSOLETE_weights_range_max = 0;
  float OBSOLETE_dot_input_min = 1;
  float OBSOLETE_dot_input_max = 0;
  std::vector<TavMatrix> weight_matrices;
  AlignedArray<float> dot_input_min;
  AlignedArray<float> dot_input_max;
};

// The recurrent weights of a gate or the cells (n_cells x n_outputs), the projection
// (n_outputs x n_cells), or a gate's peephole weights (n_cells x 1). Stored under the group's
// name as above, with one matrix: recurrent_to_input_weights_matrix, output_weights_matrix,
// input_gate_weights_matrix and so on; dot_min and dot_max are stored as the group's bounds
// (recurrent_to_input_dot_input_min, output_weights_dot_block_output_min,
// input_gate_dot_cell_min, ...).
struct LstmWeights {
  AlignedArray<float> OBSOLETE_weights;
  AlignedArray<uint8_t> OBSOLETE_weights_uint8;
  float OBSOLETE_weights_range_min = 0;
  float OBSOLETE_weights_range_max = 0;
  std::unique_ptr<TavMatrix> weights_matrix;
  float dot_min = 1;
  float dot_max = 0;
};

struct LstmLayerConfig final : LayerRecord {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  // Which weights a group holds, for binding its matrices.
  enum class Shape { kInput, kRecurrent, kProjection, kPeephole };
  void Bind(Shape shape, TavMatrix* matrix) const;

  // The forget gate shares the input gate's weights when they are coupled.
  int16_t forget_connections() const { return couple_input_forget_gates ? 0 : n_input_connections; }
  int64_t n_gates() const { return couple_input_forget_gates ? 3 : 4; }

  int32_t n_inputs = 0;
  int32_t n_outputs = 0;
  int32_t n_cells = 0;
  float cell_limit = 0;  // 0 clips nothing.
  bool has_projection_matrix = false;
  int16_t n_input_connections = 0;
  AlignedArray<int16_t> input_connection_ids;
  uint16_t version = 1;
  bool couple_input_forget_gates = false;

  LstmInputWeights input_to_input;
  LstmInputWeights input_to_forget;
  LstmInputWeights input_to_cell;
  LstmInputWeights input_to_output;
  LstmWeights recurrent_to_input;
  LstmWeights recurrent_to_forget;
  LstmWeights recurrent_to_cell;
  LstmWeights recurrent_to_output;
  LstmWeights output;                // The projection.
  AlignedArray<float> input_biases;  // n_cells for each gate and the cells.
  AlignedArray<float> output_biases;
  LstmWeights input_gate;
  LstmWeights forget_gate;
  LstmWeights output_gate;

  int32_t weight_type = TYPE_FLOAT;
};

struct LayerConfig final : speech_data::DataStruct {
  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  // The kind-specific record, or null when it is of another kind.
  LstmLayerConfig* lstm() const { return dynamic_cast<LstmLayerConfig*>(config.get()); }
  DnnLayerConfig* dnn() const { return dynamic_cast<DnnLayerConfig*>(config.get()); }
  RecurrentLayerConfig* recurrent() const {
    return dynamic_cast<RecurrentLayerConfig*>(config.get());
  }
  ConvolutionLayerConfig* convolution() const {
    return dynamic_cast<ConvolutionLayerConfig*>(config.get());
  }

  std::unique_ptr<LayerRecord> config;
  int32_t config_type = kDnnLayer;
  int32_t layer_mode = 0;
  int16_t id = -1;
  int16_t n_connections = 0;
  std::vector<Connection> connections;
};

struct NeuralNetworkConfig final : speech_data::DataStruct {
  static constexpr uint16_t kVersion = 2;

  bool Read(speech_data::InputStream* in) override;
  bool Write(speech_data::OutputStream* out) const override;

  uint16_t version = kVersion;
  int16_t n_inputs = 0;
  int16_t n_outputs = 0;
  uint32_t layers_size = 0;
  std::vector<std::unique_ptr<LayerConfig>> layers;
};

}  // namespace tav
