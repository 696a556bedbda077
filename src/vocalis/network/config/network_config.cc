#include "vocalis/network/config/network_config.h"

#include <string>
#include <utility>

namespace tav {
namespace {

using speech_data::Absent;
using speech_data::Field;
using speech_data::InputStream;
using speech_data::LogError;
using speech_data::OutputStream;
using speech_data::Schema;

// The values that the engine knows of the activation and the weight type; activations are linear,
// rectified linear and softmax. A file that holds another is refused as it is read: a weight type
// that no layer takes would end the process when the network is built, and an activation that no
// layer knows would be run as none. The layer kind needs no such list: the union of LayerConfig
// refuses a kind that it does not know, reading and writing alike.
const std::vector<int32_t> kActivations = {0, 1, 2};
const std::vector<int32_t> kWeightTypes = {TYPE_FLOAT, TYPE_UINT8};

template <typename R>
using Count = std::function<int64_t(const R&)>;
template <typename R, typename V>
using Ref = std::function<V&(R&)>;
template <typename R>
using Binder = std::function<void(const R&, TavMatrix*)>;

// An array of a version-1 layer: it carries data only when the layer is of that version and its
// weights are of the array's type, but its id is always there.
template <typename R, typename E>
void AddObsolete(Schema<R>& schema, uint8_t id, std::string name, Ref<R, AlignedArray<E>> ref,
                 Count<R> elements, std::vector<std::string> needs) {
  constexpr StorageType kType = sizeof(E) == 1 ? TYPE_UINT8 : TYPE_FLOAT;
  const Count<R> count = [elements](const R& r) -> int64_t {
    return r.weight_type == kType && r.version < 2 ? elements(r) : 0;
  };
  Field<R> field = {id, std::move(name), std::move(needs), Absent::kRequired};
  field.read = [ref, count](R& r, InputStream* in) {
    return speech_data::ReadPrimitiveArray(in, count(r), &ref(r));
  };
  // An upgraded layer keeps its old arrays, which are no longer written.
  field.write = [ref, count](const R& r, OutputStream* out) {
    const int64_t n = count(r);
    const AlignedArray<E>& array = ref(const_cast<R&>(r));
    return n == 0 || speech_data::WritePrimitiveArray(out, n, sizeof(E), array.get(), array.size());
  };
  schema.Add(std::move(field));
}

// One matrix per input connection.
template <typename R>
void AddMatrices(Schema<R>& schema, uint8_t id, std::string name,
                 Ref<R, std::vector<TavMatrix>> ref, Count<R> count, Binder<R> bind,
                 std::vector<std::string> needs) {
  Field<R> field = {id, std::move(name), std::move(needs), Absent::kCountBound};
  field.read = [=](R& r, InputStream* in) {
    const int64_t n = count(r);
    if (!speech_data::CheckRecordCount(in, n, sizeof(TavMatrix))) return false;
    auto& matrices = ref(r);
    matrices = std::vector<TavMatrix>(n);
    for (TavMatrix& matrix : matrices) {
      bind(r, &matrix);
      if (!matrix.ReadFrom(in)) return false;
    }
    return true;
  };
  field.write = [=](const R& r, OutputStream* out) {
    const auto& matrices = ref(const_cast<R&>(r));
    if (!speech_data::CheckArrayToWrite(count(r), matrices.size())) return false;
    for (const TavMatrix& matrix : matrices) {
      if (!matrix.WriteTo(out)) return false;
    }
    return true;
  };
  field.count = count;
  schema.Add(std::move(field));
}

// A matrix that may be absent, stored then as the byte 0.
template <typename R>
void AddOptionalMatrix(Schema<R>& schema, uint8_t id, std::string name,
                       Ref<R, std::unique_ptr<TavMatrix>> ref, Binder<R> bind,
                       std::vector<std::string> needs) {
  Field<R> field = {id, std::move(name), std::move(needs), Absent::kDefault};
  field.read = [=](R& r, InputStream* in) {
    auto& matrix = ref(r);
    if (in->Peek() == 0) {
      matrix.reset();
      uint8_t absent;
      return in->Read(&absent, 1);
    }
    if (matrix == nullptr) matrix = std::make_unique<TavMatrix>();
    bind(r, matrix.get());
    return matrix->ReadFrom(in);
  };
  field.write = [=](const R& r, OutputStream* out) {
    const auto& matrix = ref(const_cast<R&>(r));
    if (matrix != nullptr) return matrix->WriteTo(out);
    const uint8_t absent = 0;
    return out->Write(&absent, 1);
  };
  field.set_default = [ref](R& r) { ref(r).reset(); };
  schema.Add(std::move(field));
}

template <typename R, typename V>
Ref<R, V> Member(V R::*member) {
  return [member](R& r) -> V& { return r.*member; };
}

template <typename R, typename Group, typename V>
Ref<R, V> Member(Group R::*group, V Group::*member) {
  return [group, member](R& r) -> V& { return (r.*group).*member; };
}

// In 64 bits: a product of two stored widths that wraps in 32 bits could come out small and
// positive, and an array of that many elements would then be read where the layer needs another
// size. Counted whole, such a product is too large to allocate and the read fails.
template <typename R>
Count<R> Product(int32_t R::*a, int32_t R::*b) {
  return [a, b](const R& r) { return int64_t{r.*a} * (r.*b); };
}

template <typename R, typename V>
Count<R> CountOf(V R::*member) {
  return [member](const R& r) { return int64_t{r.*member}; };
}

template <typename R>
Count<R> ConnectionCount() {
  return CountOf(&R::n_input_connections);
}

// The fields of a dense or recurrent layer's input weights, and the wiring they share.
template <typename R>
void AddInputWeights(Schema<R>& s, uint8_t first_id) {
  s.template Scalar<int16_t>(first_id, "n_input_connections", &R::n_input_connections, 0);
  s.template Array<int16_t>(first_id + 1, "input_connection_ids", &R::input_connection_ids,
                            ConnectionCount<R>(), {"n_input_connections"}, Absent::kCountBound);
  AddMatrices<R>(s, first_id + 2, "weight_matrices", Member(&R::weight_matrices),
                 ConnectionCount<R>(), [](const R& r, TavMatrix* m) { r.BindWeights(m); },
                 {"n_input_connections", "n_inputs", "n_outputs"});
  s.template Array<float>(first_id + 3, "weight_dot_input_min", &R::weight_dot_input_min,
                          ConnectionCount<R>(), {"n_input_connections"}, Absent::kCountBound);
  s.template Array<float>(first_id + 4, "weight_dot_input_max", &R::weight_dot_input_max,
                          ConnectionCount<R>(), {"n_input_connections"}, Absent::kCountBound);
}

// The version-1 weights of a dense or recurrent layer.
template <typename R>
void AddObsoleteWeights(Schema<R>& s, uint8_t float_id, uint8_t uint8_id, uint8_t range_id,
                        uint8_t dot_id) {
  const std::vector<std::string> needs = {"weight_type", "n_outputs", "n_inputs"};
  const Count<R> count = Product(&R::n_inputs, &R::n_outputs);
  AddObsolete<R, float>(s, float_id, "OBSOLETE_weights", Member(&R::OBSOLETE_weights), count,
                        needs);
  AddObsolete<R, uint8_t>(s, uint8_id, "OBSOLETE_weights_uint8", Member(&R::OBSOLETE_weights_uint8),
                          count, needs);
  s.template Scalar<float>(range_id, "OBSOLETE_weights_range_min", &R::OBSOLETE_weights_range_min,
                           0);
  s.template Scalar<float>(range_id + 1, "OBSOLETE_weights_range_max",
                           &R::OBSOLETE_weights_range_max, 0);
  s.template Scalar<float>(dot_id, "OBSOLETE_weight_dot_input_min",
                           &R::OBSOLETE_weight_dot_input_min, 1);
  s.template Scalar<float>(dot_id + 1, "OBSOLETE_weight_dot_input_max",
                           &R::OBSOLETE_weight_dot_input_max, 0);
}

template <typename R>
void AddHead(Schema<R>& s, uint8_t version_id, uint8_t weight_type_id) {
  s.template Scalar<int32_t>(1, "n_inputs", &R::n_inputs, 0)
      .template Scalar<int32_t>(2, "n_outputs", &R::n_outputs, 0)
      .Enumeration(3, "activation", &R::activation, 1, kActivations)
      .template Scalar<uint16_t>(version_id, "version", &R::version, 1)
      .Enumeration(weight_type_id, "weight_type", &R::weight_type, TYPE_FLOAT, kWeightTypes);
}

const Schema<DnnLayerConfig>& DnnSchema() {
  using R = DnnLayerConfig;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("DnnLayerConfig");
    AddHead(*s, 17, 7);
    AddObsoleteWeights(*s, 4, 6, 8, 10);
    s->Array<float>(5, "biases", &R::biases, CountOf(&R::n_outputs), {"n_outputs"},
                    Absent::kRequired);
    AddInputWeights(*s, 12);
    return s;
  }();
  return *schema;
}

const Schema<RecurrentLayerConfig>& RecurrentSchema() {
  using R = RecurrentLayerConfig;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("RecurrentLayerConfig");
    AddHead(*s, 23, 9);
    AddObsoleteWeights(*s, 4, 7, 10, 14);
    s->Array<float>(5, "biases", &R::biases, CountOf(&R::n_outputs), {"n_outputs"},
                    Absent::kRequired);
    const Count<R> square = Product(&R::n_outputs, &R::n_outputs);
    AddObsolete<R, float>(*s, 6, "OBSOLETE_recurrent_weights",
                          Member(&R::OBSOLETE_recurrent_weights), square,
                          {"weight_type", "n_outputs"});
    AddObsolete<R, uint8_t>(*s, 8, "OBSOLETE_recurrent_weights_uint8",
                            Member(&R::OBSOLETE_recurrent_weights_uint8), square,
                            {"weight_type", "n_outputs"});
    s->Scalar<float>(12, "OBSOLETE_recurrent_weights_range_min",
                     &R::OBSOLETE_recurrent_weights_range_min, 0)
        .Scalar<float>(13, "OBSOLETE_recurrent_weights_range_max",
                       &R::OBSOLETE_recurrent_weights_range_max, 0)
        .Scalar<float>(16, "recurrent_dot_hidden_min", &R::recurrent_dot_hidden_min, 1)
        .Scalar<float>(17, "recurrent_dot_hidden_max", &R::recurrent_dot_hidden_max, 0);
    AddInputWeights(*s, 18);
    AddOptionalMatrix<R>(*s, 24, "recurrent_weight_matrix", Member(&R::recurrent_weight_matrix),
                         [](const R& r, TavMatrix* m) { r.BindRecurrentWeights(m); },
                         {"n_outputs"});
    return s;
  }();
  return *schema;
}

const Schema<ConvolutionLayerConfig>& ConvolutionSchema() {
  using R = ConvolutionLayerConfig;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("ConvolutionLayerConfig");
    s->Scalar<int32_t>(1, "n_inputs", &R::n_inputs, 0)
        .Scalar<int32_t>(2, "n_outputs", &R::n_outputs, 0)
        .Scalar<uint16_t>(17, "version", &R::version, 1)
        .Scalar<int32_t>(3, "filter_dimension", &R::filter_dimension, 0)
        .Scalar<int32_t>(4, "n_filters", &R::n_filters, 0)
        .Scalar<int32_t>(5, "n_convolutions", &R::n_convolutions, 0)
        .Scalar<int32_t>(6, "pooling_dimension", &R::pooling_dimension, 0)
        .Enumeration(10, "weight_type", &R::weight_type, TYPE_FLOAT, kWeightTypes);
    const std::vector<std::string> needs = {"weight_type", "n_filters", "filter_dimension"};
    const Count<R> count = Product(&R::n_filters, &R::filter_dimension);
    AddObsolete<R, float>(*s, 7, "OBSOLETE_filters", Member(&R::OBSOLETE_filters), count, needs);
    AddObsolete<R, uint8_t>(*s, 9, "OBSOLETE_filters_uint8", Member(&R::OBSOLETE_filters_uint8),
                            count, needs);
    s->Scalar<float>(11, "OBSOLETE_filters_range_min", &R::OBSOLETE_filters_range_min, 0)
        .Scalar<float>(12, "OBSOLETE_filters_range_max", &R::OBSOLETE_filters_range_max, 0);
    AddOptionalMatrix<R>(*s, 18, "filter_matrix", Member(&R::filter_matrix),
                         [](const R& r, TavMatrix* m) { r.BindFilters(m); },
                         {"n_filters", "filter_dimension"});
    s->Scalar<float>(13, "filters_dot_input_min", &R::filters_dot_input_min, 1)
        .Scalar<float>(14, "filters_dot_input_max", &R::filters_dot_input_max, 0)
        .Array<float>(8, "biases", &R::biases, CountOf(&R::n_filters), {"n_filters"},
                      Absent::kRequired)
        .Scalar<int16_t>(15, "n_input_connections", &R::n_input_connections, 0)
        .Array<int16_t>(16, "input_connection_ids", &R::input_connection_ids, ConnectionCount<R>(),
                        {"n_input_connections"}, Absent::kCountBound);
    return s;
  }();
  return *schema;
}

// The ids of one LSTM weight group, in the order in which they are written.
struct InputGroupIds {
  const char* name;
  LstmInputWeights LstmLayerConfig::*group;
  uint8_t obsolete, obsolete_uint8, range_min, dot_input_min, matrices, bounds_min;
};

struct GroupIds {
  const char* name;
  const char* bounds;  // The name of the bounds that follow the matrix.
  LstmWeights LstmLayerConfig::*group;
  LstmLayerConfig::Shape shape;
  uint8_t obsolete, obsolete_uint8, range_min, matrix, bounds_min;
};

void AddLstmGroup(Schema<LstmLayerConfig>& s, const InputGroupIds& ids) {
  using R = LstmLayerConfig;
  using G = LstmInputWeights;
  const std::string name = ids.name;
  const auto group = ids.group;
  const bool forget = group == &R::input_to_forget;
  const Count<R> elements = Product(&R::n_cells, &R::n_inputs);
  const std::vector<std::string> needs = {"weight_type", "n_cells", "n_inputs"};
  AddObsolete<R, float>(s, ids.obsolete, "OBSOLETE_" + name + "_weights",
                        Member(group, &G::OBSOLETE_weights), elements, needs);
  AddObsolete<R, uint8_t>(s, ids.obsolete_uint8, "OBSOLETE_" + name + "_weights_uint8",
                          Member(group, &G::OBSOLETE_weights_uint8), elements, needs);
  s.Scalar<float>(ids.range_min, "OBSOLETE_" + name + "_weights_range_min",
                  Member(group, &G::OBSOLETE_weights_range_min), 0)
      .Scalar<float>(ids.range_min + 1, "OBSOLETE_" + name + "_weights_range_max",
                     Member(group, &G::OBSOLETE_weights_range_max), 0)
      .Scalar<float>(ids.dot_input_min, "OBSOLETE_" + name + "_dot_input_min",
                     Member(group, &G::OBSOLETE_dot_input_min), 1)
      .Scalar<float>(ids.dot_input_min + 1, "OBSOLETE_" + name + "_dot_input_max",
                     Member(group, &G::OBSOLETE_dot_input_max), 0);
  if (forget) {
    s.Scalar<bool>(104, "couple_input_forget_gates", &R::couple_input_forget_gates, false);
  }
  const Count<R> connections = [forget](const R& r) -> int64_t {
    return forget ? r.forget_connections() : r.n_input_connections;
  };
  AddMatrices<R>(s, ids.matrices, name + "_weight_matrices", Member(group, &G::weight_matrices),
                 connections, [](const R& r, TavMatrix* m) { r.Bind(R::Shape::kInput, m); },
                 {"n_input_connections", "n_cells", "n_inputs"});
  s.Array<float>(ids.bounds_min, name + "_dot_input_min", Member(group, &G::dot_input_min),
                 connections, {"n_input_connections"}, Absent::kCountBound)
      .Array<float>(ids.bounds_min + 1, name + "_dot_input_max", Member(group, &G::dot_input_max),
                    connections, {"n_input_connections"}, Absent::kCountBound);
}

void AddLstmGroup(Schema<LstmLayerConfig>& s, const GroupIds& ids) {
  using R = LstmLayerConfig;
  using G = LstmWeights;
  using Shape = R::Shape;
  const std::string name = ids.name;
  const auto group = ids.group;
  Count<R> elements = CountOf(&R::n_cells);
  std::vector<std::string> needs = {"weight_type", "n_cells"};
  std::vector<std::string> matrix_needs = {"n_cells"};
  if (ids.shape == Shape::kRecurrent) {
    elements = Product(&R::n_cells, &R::n_outputs);
    needs.push_back("n_outputs");
    matrix_needs.push_back("n_outputs");
  } else if (ids.shape == Shape::kProjection) {
    elements = [](const R& r) -> int64_t {
      return r.has_projection_matrix ? int64_t{r.n_outputs} * r.n_cells : 0;
    };
    needs = {"has_projection_matrix", "weight_type", "n_cells", "n_outputs"};
    matrix_needs.push_back("n_outputs");
  }
  AddObsolete<R, float>(s, ids.obsolete, "OBSOLETE_" + name + "_weights",
                        Member(group, &G::OBSOLETE_weights), elements, needs);
  AddObsolete<R, uint8_t>(s, ids.obsolete_uint8, "OBSOLETE_" + name + "_weights_uint8",
                          Member(group, &G::OBSOLETE_weights_uint8), elements, needs);
  s.Scalar<float>(ids.range_min, "OBSOLETE_" + name + "_weights_range_min",
                  Member(group, &G::OBSOLETE_weights_range_min), 0)
      .Scalar<float>(ids.range_min + 1, "OBSOLETE_" + name + "_weights_range_max",
                     Member(group, &G::OBSOLETE_weights_range_max), 0);
  const Shape shape = ids.shape;
  AddOptionalMatrix<R>(
      s, ids.matrix, name + "_weights_matrix", Member(group, &G::weights_matrix),
      [shape](const R& r, TavMatrix* m) { r.Bind(shape, m); }, matrix_needs);
  s.Scalar<float>(ids.bounds_min, std::string(ids.bounds) + "_min", Member(group, &G::dot_min), 1)
      .Scalar<float>(ids.bounds_min + 1, std::string(ids.bounds) + "_max",
                     Member(group, &G::dot_max), 0);
}

const Schema<LstmLayerConfig>& LstmSchema() {
  using R = LstmLayerConfig;
  using Shape = R::Shape;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("LstmLayerConfig");
    s->Scalar<int32_t>(1, "n_inputs", &R::n_inputs, 0)
        .Scalar<int32_t>(2, "n_outputs", &R::n_outputs, 0)
        .Scalar<int32_t>(3, "n_cells", &R::n_cells, 0)
        .Scalar<float>(4, "cell_limit", &R::cell_limit, 0)
        .Scalar<bool>(5, "has_projection_matrix", &R::has_projection_matrix, false)
        .Scalar<int16_t>(81, "n_input_connections", &R::n_input_connections, 0)
        .Array<int16_t>(82, "input_connection_ids", &R::input_connection_ids, ConnectionCount<R>(),
                        {"n_input_connections"}, Absent::kCountBound)
        .Scalar<uint16_t>(95, "version", &R::version, 1)
        .Enumeration(20, "weight_type", &R::weight_type, TYPE_FLOAT, kWeightTypes);
    const InputGroupIds input_groups[] = {
        {"input_to_input", &R::input_to_input, 6, 14, 21, 57, 83, 84},
        {"input_to_forget", &R::input_to_forget, 33, 34, 35, 59, 86, 87},
        {"input_to_cell", &R::input_to_cell, 37, 38, 39, 61, 89, 90},
        {"input_to_output", &R::input_to_output, 41, 42, 43, 63, 92, 93},
    };
    for (const auto& ids : input_groups) AddLstmGroup(*s, ids);
    const GroupIds groups[] = {
        {"recurrent_to_input", "recurrent_to_input_dot_input", &R::recurrent_to_input,
         Shape::kRecurrent, 7, 15, 23, 96, 65},
        {"recurrent_to_forget", "recurrent_to_forget_dot_input", &R::recurrent_to_forget,
         Shape::kRecurrent, 45, 46, 47, 97, 67},
        {"recurrent_to_cell", "recurrent_to_cell_dot_input", &R::recurrent_to_cell,
         Shape::kRecurrent, 49, 50, 51, 98, 69},
        {"recurrent_to_output", "recurrent_to_output_dot_input", &R::recurrent_to_output,
         Shape::kRecurrent, 53, 54, 55, 99, 71},
        {"output", "output_weights_dot_block_output", &R::output, Shape::kProjection, 8, 16, 25,
         100, 79},
    };
    for (const auto& ids : groups) AddLstmGroup(*s, ids);
    s->Array<float>(
         9, "input_biases", &R::input_biases,
         [](const R& r) { return int64_t{r.n_cells} * r.n_gates(); }, {"n_cells"},
         Absent::kRequired)
        .Array<float>(10, "output_biases", &R::output_biases, CountOf(&R::n_outputs), {"n_outputs"},
                      Absent::kRequired);
    const GroupIds gates[] = {
        {"input_gate", "input_gate_dot_cell", &R::input_gate, Shape::kPeephole, 11, 17, 27, 101,
         73},
        {"forget_gate", "forget_gate_dot_cell", &R::forget_gate, Shape::kPeephole, 12, 18, 29, 102,
         75},
        {"output_gate", "output_gate_dot_cell", &R::output_gate, Shape::kPeephole, 13, 19, 31, 103,
         77},
    };
    for (const auto& ids : gates) AddLstmGroup(*s, ids);
    return s;
  }();
  return *schema;
}

// The kind-specific record, chosen by config_type.
struct UnionMember {
  const char* name;
  std::unique_ptr<LayerRecord> (*make)();
  bool (*holds)(const LayerRecord&);
};

template <typename R>
std::unique_ptr<LayerRecord> Make() {
  return std::make_unique<R>();
}

template <typename R>
bool Holds(const LayerRecord& record) {
  return dynamic_cast<const R*>(&record) != nullptr;
}

const UnionMember* MemberFor(int32_t config_type) {
  static const UnionMember kMembers[] = {
      {"lstm", Make<LstmLayerConfig>, Holds<LstmLayerConfig>},
      {"dnn", Make<DnnLayerConfig>, Holds<DnnLayerConfig>},
      {"recurrent", Make<RecurrentLayerConfig>, Holds<RecurrentLayerConfig>},
      {"convolution", Make<ConvolutionLayerConfig>, Holds<ConvolutionLayerConfig>},
  };
  if (config_type < 0 || config_type >= int32_t{std::size(kMembers)}) {
    LogError("%d is not a valid union id for %s", config_type, "config");
    return nullptr;
  }
  return &kMembers[config_type];
}

const Schema<LayerConfig>& LayerSchema() {
  using R = LayerConfig;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("LayerConfig");
    s->Scalar<int32_t>(2, "config_type", &R::config_type, kDnnLayer).Required();
    Field<R> config = {1, "config", {"config_type"}, Absent::kRequired};
    config.missing_message = "Not implemented yet";
    config.logs_own_failure = true;
    config.read = [](R& r, InputStream* in) {
      const UnionMember* member = MemberFor(r.config_type);
      if (member == nullptr) return false;
      r.config = member->make();
      if (r.config->Read(in)) return true;
      LogError("Failed to read %s.%s", "config", member->name);
      return false;
    };
    config.write = [](const R& r, OutputStream* out) {
      const UnionMember* member = MemberFor(r.config_type);
      if (member == nullptr) return false;
      if (r.config != nullptr && r.config->Write(out)) return true;
      LogError("Failed to write %s.%s", "config", member->name);
      return false;
    };
    s->Add(std::move(config))
        .Scalar<int32_t>(6, "layer_mode", &R::layer_mode, 0)
        .Scalar<int16_t>(3, "id", &R::id, -1)
        .Scalar<int16_t>(4, "n_connections", &R::n_connections, 0)
        .Records<Connection>(5, "connections", &R::connections, CountOf(&R::n_connections),
                             {"n_connections"}, Absent::kCountBound);
    return s;
  }();
  return *schema;
}

const Schema<Connection>& ConnectionSchema() {
  static const auto* const schema = [] {
    auto* s = new Schema<Connection>("Connection");
    s->Scalar<int16_t>(1, "id", &Connection::id, -1).Scalar<int16_t>(2, "to", &Connection::to, -1);
    return s;
  }();
  return *schema;
}

const Schema<NeuralNetworkConfig>& NetworkSchema() {
  using R = NeuralNetworkConfig;
  static const auto* const schema = [] {
    auto* s = new Schema<R>("NeuralNetworkConfig");
    s->Scalar<uint16_t>(4, "version", &R::version, R::kVersion)
        .Scalar<int16_t>(1, "n_inputs", &R::n_inputs, 0)
        .Scalar<int16_t>(2, "n_outputs", &R::n_outputs, 0)
        .Scalar<uint32_t>(252, "layers_size", &R::layers_size, 0)
        .Required()
        .Records<LayerConfig>(3, "layers", &R::layers, CountOf(&R::layers_size), {"layers_size"},
                              Absent::kRequired);
    return s;
  }();
  return *schema;
}

TavMatrix::Extent Extent(const int32_t& field) {
  return [&field] { return int64_t{field}; };
}

}  // namespace

#define DEFINE_RECORD_IO(Record, schema)                                  \
  bool Record::Read(InputStream* in) { return schema().Read(*this, in); } \
  bool Record::Write(OutputStream* out) const { return schema().Write(*this, out); }

DEFINE_RECORD_IO(Connection, ConnectionSchema)
DEFINE_RECORD_IO(DnnLayerConfig, DnnSchema)
DEFINE_RECORD_IO(RecurrentLayerConfig, RecurrentSchema)
DEFINE_RECORD_IO(ConvolutionLayerConfig, ConvolutionSchema)
DEFINE_RECORD_IO(LstmLayerConfig, LstmSchema)
DEFINE_RECORD_IO(NeuralNetworkConfig, NetworkSchema)

#undef DEFINE_RECORD_IO

// A field may come twice, so config_type may name another kind after the record that it chose;
// the engine goes by config_type alone.
bool LayerConfig::Read(InputStream* in) {
  if (!LayerSchema().Read(*this, in)) return false;
  const UnionMember* member = MemberFor(config_type);
  if (member == nullptr) return false;
  if (member->holds(*config)) return true;
  LogError("Layer %d has config_type %s but holds a record of another kind", id, member->name);
  return false;
}

bool LayerConfig::Write(OutputStream* out) const { return LayerSchema().Write(*this, out); }

void DnnLayerConfig::BindWeights(TavMatrix* matrix) const {
  matrix->Bind(Extent(n_inputs), Extent(n_outputs));
}

void RecurrentLayerConfig::BindWeights(TavMatrix* matrix) const {
  matrix->Bind(Extent(n_inputs), Extent(n_outputs));
}

void RecurrentLayerConfig::BindRecurrentWeights(TavMatrix* matrix) const {
  matrix->Bind(Extent(n_outputs), Extent(n_outputs));
}

void ConvolutionLayerConfig::BindFilters(TavMatrix* matrix) const {
  matrix->Bind(Extent(n_filters), Extent(filter_dimension));
}

void LstmLayerConfig::Bind(Shape shape, TavMatrix* matrix) const {
  switch (shape) {
    case Shape::kInput:
      return matrix->Bind(Extent(n_cells), Extent(n_inputs));
    case Shape::kRecurrent:
      return matrix->Bind(Extent(n_cells), Extent(n_outputs));
    case Shape::kProjection:
      return matrix->Bind(Extent(n_outputs), Extent(n_cells));
    case Shape::kPeephole:
      return matrix->Bind(Extent(n_cells), [] { return int64_t{1}; });
  }
}

}  // namespace tav
