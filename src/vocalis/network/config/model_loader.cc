#include "vocalis/network/config/model_loader.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "base/logging.h"

namespace tav {
namespace {

class NetworkConfigLoader final : public ModelLoader {
 public:
  explicit NetworkConfigLoader(NeuralNetworkConfig* config) : config_(config) {}

  int LoadFromStream(speech_data::InputStream* model_stream) override {
    CHECK_NOTNULL(model_stream);
    if (!config_->Read(model_stream)) {
      LOG(ERROR) << "Unable to read model from stream.";
      return kReadFailed;
    }
    if (!update_model_) return kLoaded;
    NeuralNetworkConfigUpdater updater;
    return updater.Update(config_) ? kLoaded : kUpdateFailed;
  }

 private:
  NeuralNetworkConfig* const config_;
};

// A new matrix sized by its binding and given the flat array's values. A version-1 layer keeps its
// weights in these arrays, each as long as the layer's widths make it. One of another length, or
// none where the widths want values, means counts that contradict the file (widths read again
// after the array, or a layer whose own version came before its arrays): copying would read past
// the array, and a matrix left without values would run as zero weights and give wrong speech
// without a word, so the upgrade is refused instead.
bool FillFrom(const AlignedArray<float>& floats, const AlignedArray<uint8_t>& bytes,
              float range_min, float range_max, int32_t weight_type, TavMatrix* matrix) {
  matrix->set_storage_type(weight_type == TYPE_FLOAT ? TYPE_FLOAT : TYPE_UINT8);
  matrix->range_min = range_min;
  matrix->range_max = range_max;
  const int64_t count = matrix->size();
  const bool eight_bit = weight_type != TYPE_FLOAT;
  const size_t held = eight_bit ? bytes.size() : floats.size();
  // The values come from the flat array alone, so a shape that it does not fill is refused before
  // it sizes the matrix.
  if (held != static_cast<uint64_t>(std::max<int64_t>(count, 0))) {
    LOG(ERROR) << "A version-1 weight array holds " << held << " values, but its layer needs "
               << count << ".";
    return false;
  }
  if (!matrix->ReallocateValues()) return false;
  if (count == 0) return true;
  if (eight_bit) std::copy_n(bytes.get(), count, matrix->bytes());
  if (!eight_bit) std::copy_n(floats.get(), count, matrix->floats());
  return true;
}

// Room for the one element of an upgraded layer's array `name`.
template <typename E>
bool AllocateOne(AlignedArray<E>* array, const std::string& name) {
  if (array->Allocate(1)) return true;
  speech_data::LogError("Failed to alloc %s", name.c_str());
  return false;
}

bool OneElement(AlignedArray<float>* array, float value, const std::string& name) {
  if (!AllocateOne(array, name)) return false;
  (*array)[0] = value;
  return true;
}

// The common step of every kind: version 2, and input on connection `input_id`.
template <typename Layer>
bool WireInput(int16_t input_id, Layer* layer) {
  layer->version = NeuralNetworkConfig::kVersion;
  layer->n_input_connections = 1;
  if (!AllocateOne(&layer->input_connection_ids, "input_connection_ids")) return false;
  layer->input_connection_ids[0] = input_id;
  return true;
}

template <typename Layer>
bool UpgradeWeights(int16_t input_id, Layer* layer) {
  if (!WireInput(input_id, layer)) return false;
  layer->weight_matrices = std::vector<TavMatrix>(1);
  layer->BindWeights(&layer->weight_matrices[0]);
  return FillFrom(layer->OBSOLETE_weights, layer->OBSOLETE_weights_uint8,
                  layer->OBSOLETE_weights_range_min, layer->OBSOLETE_weights_range_max,
                  layer->weight_type, &layer->weight_matrices[0]) &&
         OneElement(&layer->weight_dot_input_min, layer->OBSOLETE_weight_dot_input_min,
                    "weight_dot_input_min") &&
         OneElement(&layer->weight_dot_input_max, layer->OBSOLETE_weight_dot_input_max,
                    "weight_dot_input_max");
}

bool Upgrade(int16_t input_id, DnnLayerConfig* layer) { return UpgradeWeights(input_id, layer); }

bool Upgrade(int16_t input_id, RecurrentLayerConfig* layer) {
  if (!UpgradeWeights(input_id, layer)) return false;
  layer->recurrent_weight_matrix = std::make_unique<TavMatrix>();
  layer->BindRecurrentWeights(layer->recurrent_weight_matrix.get());
  return FillFrom(layer->OBSOLETE_recurrent_weights, layer->OBSOLETE_recurrent_weights_uint8,
                  layer->OBSOLETE_recurrent_weights_range_min,
                  layer->OBSOLETE_recurrent_weights_range_max, layer->weight_type,
                  layer->recurrent_weight_matrix.get());
}

bool Upgrade(int16_t input_id, ConvolutionLayerConfig* layer) {
  if (!WireInput(input_id, layer)) return false;
  layer->filter_matrix = std::make_unique<TavMatrix>();
  layer->BindFilters(layer->filter_matrix.get());
  return FillFrom(layer->OBSOLETE_filters, layer->OBSOLETE_filters_uint8,
                  layer->OBSOLETE_filters_range_min, layer->OBSOLETE_filters_range_max,
                  layer->weight_type, layer->filter_matrix.get());
}

bool Upgrade(LstmLayerConfig* layer, const std::string& name, LstmInputWeights* group) {
  group->weight_matrices = std::vector<TavMatrix>(1);
  layer->Bind(LstmLayerConfig::Shape::kInput, &group->weight_matrices[0]);
  return FillFrom(group->OBSOLETE_weights, group->OBSOLETE_weights_uint8,
                  group->OBSOLETE_weights_range_min, group->OBSOLETE_weights_range_max,
                  layer->weight_type, &group->weight_matrices[0]) &&
         OneElement(&group->dot_input_min, group->OBSOLETE_dot_input_min,
                    name + "_dot_input_min") &&
         OneElement(&group->dot_input_max, group->OBSOLETE_dot_input_max, name + "_dot_input_max");
}

bool Upgrade(LstmLayerConfig* layer, LstmLayerConfig::Shape shape, LstmWeights* group) {
  group->weights_matrix = std::make_unique<TavMatrix>();
  layer->Bind(shape, group->weights_matrix.get());
  return FillFrom(group->OBSOLETE_weights, group->OBSOLETE_weights_uint8,
                  group->OBSOLETE_weights_range_min, group->OBSOLETE_weights_range_max,
                  layer->weight_type, group->weights_matrix.get());
}

// A group that the layer never reads (the forget gate's recurrent and peephole weights when the
// gates are coupled, the projection of a layer without one) gets its matrix like every other group:
// sized by its binding and of the layer's weight type. Its values are copied when the file holds
// as many as the matrix needs; files leave them out, and then the matrix stays all zero. Since
// nothing computes with it, a missing array is no reason to refuse the layer.
bool UpgradeUnused(LstmLayerConfig* layer, LstmLayerConfig::Shape shape, LstmWeights* group) {
  group->weights_matrix = std::make_unique<TavMatrix>();
  TavMatrix* matrix = group->weights_matrix.get();
  layer->Bind(shape, matrix);
  const bool eight_bit = layer->weight_type != TYPE_FLOAT;
  const size_t held =
      eight_bit ? group->OBSOLETE_weights_uint8.size() : group->OBSOLETE_weights.size();
  if (held == static_cast<uint64_t>(std::max<int64_t>(matrix->size(), 0))) {
    return FillFrom(group->OBSOLETE_weights, group->OBSOLETE_weights_uint8,
                    group->OBSOLETE_weights_range_min, group->OBSOLETE_weights_range_max,
                    layer->weight_type, matrix);
  }
  matrix->set_storage_type(eight_bit ? TYPE_UINT8 : TYPE_FLOAT);
  matrix->range_min = group->OBSOLETE_weights_range_min;
  matrix->range_max = group->OBSOLETE_weights_range_max;
  return matrix->ReallocateValues();
}

bool Upgrade(int16_t input_id, LstmLayerConfig* layer) {
  using Shape = LstmLayerConfig::Shape;
  if (!WireInput(input_id, layer)) return false;
  const std::pair<const char*, LstmInputWeights*> input_groups[] = {
      {"input_to_input", &layer->input_to_input},
      {"input_to_cell", &layer->input_to_cell},
      {"input_to_output", &layer->input_to_output},
  };
  for (const auto& [name, group] : input_groups) {
    if (!Upgrade(layer, name, group)) return false;
  }
  // Coupled gates have no forget weights of their own.
  const bool coupled = layer->couple_input_forget_gates;
  if (!coupled && !Upgrade(layer, "input_to_forget", &layer->input_to_forget)) return false;
  const std::pair<Shape, LstmWeights*> groups[] = {
      {Shape::kRecurrent, &layer->recurrent_to_input},
      {Shape::kRecurrent, &layer->recurrent_to_forget},
      {Shape::kRecurrent, &layer->recurrent_to_cell},
      {Shape::kRecurrent, &layer->recurrent_to_output},
      {Shape::kProjection, &layer->output},
      {Shape::kPeephole, &layer->input_gate},
      {Shape::kPeephole, &layer->forget_gate},
      {Shape::kPeephole, &layer->output_gate},
  };
  for (const auto& [shape, group] : groups) {
    const bool unused =
        (coupled && (group == &layer->recurrent_to_forget || group == &layer->forget_gate)) ||
        (group == &layer->output && !layer->has_projection_matrix);
    if (!(unused ? UpgradeUnused(layer, shape, group) : Upgrade(layer, shape, group))) {
      return false;
    }
  }
  return true;
}

// Version 1 chains the layers in file order: layer i reads connection i, 0 being the network's
// input, and sends its output on connection i + 1 to layer i + 1.
bool UpgradeFromVersion1(NeuralNetworkConfig* config) {
  const int16_t count = config->layers.size();
  for (int16_t i = 0; i < count; ++i) {
    LayerConfig* layer = config->layers[i].get();
    // A config built in code may hold a null layer, which has nothing to upgrade (one read from a
    // file cannot: a lone zero byte reads as a layer without fields, which reading refuses).
    if (layer == nullptr || layer->config == nullptr) {
      LOG(ERROR) << "Layer " << i << " of a version-1 network has no description.";
      return false;
    }
    if (layer->id != -1 || layer->n_connections != 0 || !layer->connections.empty()) {
      LOG(ERROR) << "Layer " << i << " of a version-1 network already has its own wiring.";
      return false;
    }
    layer->id = i;
    // The first layer reads the network's input even when it is also the last: with the output
    // bit alone, a network of one layer would have no input layer and the engine would refuse it.
    layer->layer_mode = (i == 0 ? kInputLayer : 0) | (i == count - 1 ? kOutputLayer : 0);
    if (i < count - 1) {
      layer->n_connections = 1;
      layer->connections.resize(1);
      layer->connections[0].id = i + 1;
      layer->connections[0].to = i + 1;
    }
    bool upgraded = false;
    if (auto* lstm = layer->lstm()) upgraded = Upgrade(i, lstm);
    if (auto* dnn = layer->dnn()) upgraded = Upgrade(i, dnn);
    if (auto* recurrent = layer->recurrent()) upgraded = Upgrade(i, recurrent);
    if (auto* convolution = layer->convolution()) upgraded = Upgrade(i, convolution);
    if (!upgraded) return false;
  }
  return true;
}

}  // namespace

int ModelLoader::Load(const std::string& path) {
  speech_data::LocalInputStream stream(path.c_str());
  return LoadFromStream(&stream);
}

std::unique_ptr<ModelLoader> CreateModelLoader(NeuralNetworkConfig* model) {
  CHECK_NOTNULL(model);
  return std::make_unique<NetworkConfigLoader>(model);
}

bool NeuralNetworkConfigUpdater::UpdateToVersion(NeuralNetworkConfig* config, uint16_t target) {
  while (config->version != target) {
    if (config->version == 0) {
      config->version = 1;
    } else if (config->version == 1) {
      if (!UpgradeFromVersion1(config)) return false;
      config->version = 2;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace tav
