#include "vocalis/network/config/network_config.h"

#include <gmock/gmock.h>
#include "platform/android/host_log.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <limits>

#include "tests/support/temp_folder/temp_folder.h"
#include "vocalis/network/config/model_loader.h"

// The sanitizers' allocators, whichever compiler built them, would end the process with a report
// of their own when memory runs out. In this program they return null, as every other build's
// allocator does, so that the death test of running out of memory shows the engine's own check.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }
extern "C" const char* __tsan_default_options() { return "allocator_may_return_null=1"; }

namespace tav {
namespace {

using speech_data::BufferInputStream;
using speech_data::BufferOutputStream;
using testing::ElementsAre;

// Record bytes written by hand: ids, values, and arrays aligned to 16 from the start.
class Bytes {
 public:
  template <typename T>
  Bytes& Put(T value) {
    const auto* raw = reinterpret_cast<const uint8_t*>(&value);
    bytes_.insert(bytes_.end(), raw, raw + sizeof value);
    return *this;
  }
  Bytes& Id(int id) { return Put<uint8_t>(id); }
  template <typename T>
  Bytes& Array(std::initializer_list<T> values) {
    while (bytes_.size() % 16 != 0) bytes_.push_back(0);
    for (T value : values) Put(value);
    return *this;
  }

  std::vector<uint8_t> bytes_;
};

// A version-2 network of one dense layer, 3 inputs to 2 outputs, every field in canonical order.
std::vector<uint8_t> DenseNetwork() {
  Bytes b;
  b.Put<uint8_t>(5).Id(4).Put<uint16_t>(2).Id(1).Put<int16_t>(3).Id(2).Put<int16_t>(2);
  b.Id(252).Put<uint32_t>(1).Id(3);
  // The layer.
  b.Put<uint8_t>(6).Id(2).Put<int32_t>(kDnnLayer).Id(1);
  // Its dense record.
  b.Put<uint8_t>(17).Id(1).Put<int32_t>(3).Id(2).Put<int32_t>(2).Id(3).Put<int32_t>(1);
  b.Id(17).Put<uint16_t>(2).Id(7).Put<int32_t>(TYPE_FLOAT).Id(4).Id(6);
  b.Id(8).Put(0.0f).Id(9).Put(0.0f).Id(10).Put(1.0f).Id(11).Put(0.0f);
  b.Id(5).Array({0.5f, -0.5f});
  b.Id(12).Put<int16_t>(1).Id(13).Array<int16_t>({0});
  b.Id(14).Put<uint8_t>(7).Id(1).Put<int16_t>(0).Id(253).Put<uint32_t>(24);
  b.Id(2).Array({1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f});
  b.Id(3).Put<int32_t>(TYPE_FLOAT).Id(4).Put(-1.0f).Id(5).Put(1.0f).Id(6).Put<int32_t>(0);
  b.Id(15).Array({-2.0f}).Id(16).Array({2.0f});
  // The rest of the layer.
  b.Id(6).Put<int32_t>(kInputLayer | kOutputLayer).Id(3).Put<int16_t>(0);
  b.Id(4).Put<int16_t>(0).Id(5);
  return b.bytes_;
}

std::vector<uint8_t> Written(const speech_data::DataStruct& record) {
  BufferOutputStream out;
  EXPECT_TRUE(record.Write(&out));
  return out.bytes();
}

TEST(NetworkConfig, ReadsHandAssembledBytesAndWritesThemBack) {
  NeuralNetworkConfig config;
  BufferInputStream in(DenseNetwork());
  ASSERT_TRUE(config.Read(&in));
  EXPECT_EQ(config.n_inputs, 3);
  ASSERT_EQ(config.layers.size(), 1);
  const LayerConfig& layer = *config.layers[0];
  EXPECT_EQ(layer.layer_mode, kInputLayer | kOutputLayer);
  const DnnLayerConfig* dnn = layer.dnn();
  ASSERT_NE(dnn, nullptr);
  EXPECT_EQ(dnn->OBSOLETE_weights.get(), nullptr);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(dnn->biases.get()) % 16, 0);
  EXPECT_THAT(std::vector(dnn->biases.get(), dnn->biases.get() + 2), ElementsAre(0.5f, -0.5f));
  ASSERT_EQ(dnn->weight_matrices.size(), 1);
  const TavMatrix& weights = dnn->weight_matrices[0];
  EXPECT_EQ(weights.dim0(), 3);
  EXPECT_EQ(weights.dim1(), 2);
  EXPECT_EQ(weights.floats()[5], 6.0f);
  EXPECT_EQ(weights.range_min, -1.0f);
  EXPECT_EQ(dnn->weight_dot_input_max[0], 2.0f);

  EXPECT_EQ(Written(config), DenseNetwork());
}

// The bytes with those from `at` on replaced.
std::vector<uint8_t> Spliced(std::vector<uint8_t> bytes, size_t at, std::vector<uint8_t> tail) {
  bytes.resize(at);
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

TEST(NetworkConfig, RefusesBrokenRecordsWithTheirReason) {
  const std::vector<uint8_t> good = DenseNetwork();
  struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {{}, "Failed to read field_count for NeuralNetworkConfig"},
      {{1, 9}, "Unknown field id 9 in NeuralNetworkConfig\n"},
      {{1, 3}, "layers_size has not been set yet, but is a dependency for layers."},
      {{1, 4, 2, 0}, "layers_size has not been set yet."},
      {{2, 252, 1, 0, 0, 0, 3, 0}, "config_type has not been set yet."},
      {{2, 252, 1, 0, 0, 0, 3, 1, 2, 1, 0, 0, 0}, "Not implemented yet"},
      // A kind that the union does not know, without and with the record that it would choose.
      {{2, 252, 1, 0, 0, 0, 3, 1, 2, 7, 0, 0, 0}, "Not implemented yet"},
      {{2, 252, 1, 0, 0, 0, 3, 2, 2, 7, 0, 0, 0, 1}, "7 is not a valid union id for config"},
      {{2, 252, 1, 0, 0, 0, 3, 3, 2, 1, 0, 0, 0, 1, 6, 7, 0, 0,
        0, 0,   2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 4, 6, 5, 4, 2, 0},
       "connections has not been set yet."},
      {{2, 252, 1, 0, 0, 0, 3, 2, 4, 0xFF, 0xFF, 5}, "Failed to allocate array"},
      {Spliced(good, good.size() - 20, {}), "Failed to read"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    host::LogCapture log;
    NeuralNetworkConfig config;
    BufferInputStream in(c.bytes);
    EXPECT_FALSE(config.Read(&in));
    EXPECT_TRUE(log.Contains(c.reason));
  }
}

// The dense network with its layer's field count raised by one and `field` after its last field.
std::vector<uint8_t> WithLayerField(std::vector<uint8_t> field) {
  constexpr size_t kLayerFieldCount = 16;
  std::vector<uint8_t> bytes = DenseNetwork();
  ++bytes[kLayerFieldCount];
  bytes.insert(bytes.end(), field.begin(), field.end());
  return bytes;
}

// The dense network with its n_outputs, which counts the biases, set to `count`.
std::vector<uint8_t> WithOutputs(int32_t count) {
  constexpr size_t kOutputs = 30;
  std::vector<uint8_t> bytes = DenseNetwork();
  std::memcpy(&bytes[kOutputs], &count, sizeof count);
  return bytes;
}

// The dense network with its layer's n_input_connections, which counts input_connection_ids
// first, set to `count`.
std::vector<uint8_t> WithConnections(int16_t count) {
  std::vector<uint8_t> bytes = DenseNetwork();
  const uint8_t field[] = {12, 1, 0, 13};
  const auto at = std::search(bytes.begin(), bytes.end(), std::begin(field), std::end(field));
  EXPECT_NE(at, bytes.end());
  std::memcpy(&at[1], &count, sizeof count);
  return bytes;
}

std::vector<uint8_t> DenseWith(void (*change)(DnnLayerConfig*)) {
  NeuralNetworkConfig config = [] {
    NeuralNetworkConfig read;
    BufferInputStream in(DenseNetwork());
    EXPECT_TRUE(read.Read(&in));
    return read;
  }();
  change(config.layers[0]->dnn());
  return Written(config);
}

// Whatever the engine chooses by is checked as the file is read, and every count against the
// bytes that are left, before it sizes anything.
TEST(NetworkConfig, RefusesUnknownKindsAndCountsBeyondTheFile) {
  struct {
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {WithLayerField({2, 2, 2, 2, 2}), "33686018 is not a valid union id for config"},
      {WithLayerField({2, kLstmLayer, 0, 0, 0}),
       "config_type lstm but holds a record of another kind"},
      {DenseWith([](DnnLayerConfig* dnn) { dnn->activation = 3; }), "3 is not a known activation"},
      {DenseWith([](DnnLayerConfig* dnn) { dnn->weight_type = 2; }),
       "2 is not a known weight_type"},
      {WithOutputs(419430404),
       "An array of 419430404 elements of 4 bytes does not fit in the 122 bytes left"},
      // A negative count fails as the allocation of its array would (record arrays say "Failed
      // to allocate array").
      {WithOutputs(-2), "Failed to allocate memory for primitive array"},
      {WithConnections(-1), "Failed to allocate memory for primitive array"},
      {{2, 252, 0x40, 0x42, 0x0F, 0, 3, 0},
       "An array of 1000000 elements of 1 bytes does not fit in the 1 bytes left"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.reason);
    host::LogCapture log;
    NeuralNetworkConfig config;
    BufferInputStream in(c.bytes);
    EXPECT_FALSE(config.Read(&in));
    EXPECT_TRUE(log.Contains(c.reason));
  }
}

TEST(NetworkConfig, CountsAFlatArrayFromItsWidthsWithoutWrapping) {
  // 65536 x 65537 wraps to 65536 in 32 bits, and that many floats follow: counted whole, the
  // array is too large to hold, so the layer is refused rather than read with a wrong size.
  Bytes b;
  b.Put<uint8_t>(4).Id(1).Put<int32_t>(65536).Id(2).Put<int32_t>(65537);
  b.Id(7).Put<int32_t>(TYPE_FLOAT).Id(4).Array<float>({});
  b.bytes_.resize(b.bytes_.size() + 65536 * sizeof(float));
  host::LogCapture log;
  DnnLayerConfig dnn;
  BufferInputStream in(b.bytes_);
  EXPECT_FALSE(dnn.Read(&in));
  EXPECT_TRUE(log.Contains("Failed to allocate memory for primitive array"));
  EXPECT_TRUE(log.Contains("Failed to read OBSOLETE_weights"));
}

TEST(NetworkConfig, WritesNoArrayOtherThanItsCountSays) {
  DnnLayerConfig dnn;
  dnn.version = 2;
  dnn.n_inputs = 3;
  dnn.n_outputs = 4;  // Changed after two biases were read.
  ASSERT_TRUE(dnn.biases.Allocate(2));
  host::LogCapture log;
  BufferOutputStream out;
  EXPECT_FALSE(dnn.Write(&out));
  EXPECT_TRUE(log.Contains("Trying to write an array of 4 elements, but it holds 2"));
}

TEST(RecordEncoding, ReadsAnyNonZeroByteAsTrue) {
  struct Flag {
    bool on = false;
  };
  speech_data::Schema<Flag> schema("Flag");
  schema.Scalar<bool>(1, "on", &Flag::on, false);
  Flag flag;
  BufferInputStream in({1, 1, 2});
  ASSERT_TRUE(schema.Read(flag, &in));
  EXPECT_TRUE(flag.on);
  BufferOutputStream out;
  ASSERT_TRUE(schema.Write(flag, &out));
  EXPECT_THAT(out.bytes(), ElementsAre(1, 1, 1));
}

TEST(RecordEncoding, SkipsTheTailPaddingOfAnArrayAndWritesItBack) {
  // A byte, alignment to 16, three int32 elements padded to a multiple of four, then a byte.
  std::vector<uint8_t> bytes(16, 0);
  bytes[0] = 7;
  for (uint8_t value : {1, 2, 3}) bytes.insert(bytes.end(), {value, 0, 0, 0});
  bytes.insert(bytes.end(), {0, 0, 0, 0, 9});

  BufferInputStream in(bytes);
  uint8_t first, last;
  speech_data::AlignedArray<int32_t> values;
  ASSERT_TRUE(in.Read(&first, 1));
  ASSERT_TRUE(speech_data::ReadPrimitiveArray(&in, 3, &values, 4));
  ASSERT_TRUE(in.Read(&last, 1));
  EXPECT_EQ(last, 9);
  EXPECT_THAT(std::vector<int32_t>(values.get(), values.get() + 4), ElementsAre(1, 2, 3, 0));

  BufferOutputStream out;
  ASSERT_TRUE(out.Write(&first, 1));
  ASSERT_TRUE(speech_data::WritePrimitiveArray(&out, 3, sizeof(int32_t), values.get(), 3, 4));
  ASSERT_TRUE(out.Write(&last, 1));
  EXPECT_EQ(out.bytes(), bytes);

  bytes.resize(bytes.size() - 3);  // Two bytes of the padding are left.
  host::LogCapture log;
  BufferInputStream cut(bytes);
  ASSERT_TRUE(cut.Read(&first, 1));
  EXPECT_FALSE(speech_data::ReadPrimitiveArray(&cut, 3, &values, 4));
  EXPECT_TRUE(log.Contains("Failed to skip 4 bytes of padding"));
}

TEST(NetworkConfig, RefusesAMatrixOfAnotherShape) {
  std::vector<uint8_t> bytes = DenseNetwork();
  // values_size 24 becomes 20, and the values one float fewer.
  const uint8_t stored_size[] = {253, 24, 0, 0, 0};
  auto at = std::search(bytes.begin(), bytes.end(), std::begin(stored_size), std::end(stored_size));
  ASSERT_NE(at, bytes.end());
  at[1] = 20;
  host::LogCapture log;
  NeuralNetworkConfig config;
  BufferInputStream in(bytes);
  EXPECT_FALSE(config.Read(&in));
  EXPECT_TRUE(log.Contains("Failed to read weight_matrices"));
}

TEST(TavMatrix, RefusesStoredValuesForAShapeTooLargeToCount) {
  TavMatrix small;
  small.Bind([] { return int64_t{1}; }, [] { return int64_t{1}; });
  ASSERT_TRUE(small.ReallocateValues());
  BufferOutputStream out;
  ASSERT_TRUE(small.WriteTo(&out));
  constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
  for (const auto& [rows, columns] : {std::pair{-kMax - 1, kMax}, {kMax, kMax}}) {
    TavMatrix large;
    large.Bind([rows = rows] { return rows; }, [columns = columns] { return columns; });
    BufferInputStream in(out.bytes());
    EXPECT_FALSE(large.ReadFrom(&in));
  }
}

TEST(TavMatrix, ConvertsOnlyTheEightBitValuesThatItsShapeSays) {
  DnnLayerConfig dnn;
  dnn.n_inputs = 2;
  dnn.n_outputs = 3;
  TavMatrix matrix(TYPE_UINT8);
  dnn.BindWeights(&matrix);
  ASSERT_TRUE(matrix.ReallocateValues());
  for (int i = 0; i < 6; ++i) matrix.bytes()[i] = 51 * (i % 2);
  matrix.range_min = 0;
  matrix.range_max = 1;

  // A width read again after the values: converting would read past them.
  dnn.n_inputs = 3;
  matrix.ConvertToFloat(DequantizeToFloat);
  EXPECT_EQ(matrix.storage_type(), TYPE_UINT8);

  dnn.n_inputs = 2;
  matrix.ConvertToFloat(DequantizeToFloat);
  ASSERT_EQ(matrix.storage_type(), TYPE_FLOAT);
  EXPECT_TRUE(matrix.holds(6));
  EXPECT_THAT(std::vector(matrix.floats(), matrix.floats() + 6),
              ElementsAre(0, 0.2f, 0, 0.2f, 0, 0.2f));
}

// Lowers the address space that this process may map to what it maps now and `extra` bytes more,
// so that any larger allocation fails.
void LimitAddressSpace(size_t extra) {
  std::ifstream statm("/proc/self/statm");
  size_t pages = 0;
  statm >> pages;
  const rlim_t limit = pages * sysconf(_SC_PAGESIZE) + extra;
  const rlimit bound = {limit, limit};
  ASSERT_EQ(setrlimit(RLIMIT_AS, &bound), 0);
}

TEST(TavMatrixDeathTest, RunningOutOfMemoryForTheValuesIsFatal) {
#if defined(__arm__)
  GTEST_SKIP() << "Under user-mode emulation the address-space limit bounds the emulator, not the "
                  "allocations of the program it runs.";
#endif
  constexpr int64_t kColumns = 16 << 20;
  constexpr size_t kHeadroom = 16 << 20;  // Bytes: less than the 64 MB of floats.
  TavMatrix floats;
  floats.Bind([] { return int64_t{1}; }, [] { return kColumns; });
  EXPECT_DEATH(
      {
        LimitAddressSpace(kHeadroom);
        floats.ReallocateValues();
      },
      "'values' Must be non NULL");

  TavMatrix bytes(TYPE_UINT8);
  bytes.Bind([] { return int64_t{1}; }, [] { return kColumns; });
  ASSERT_TRUE(bytes.ReallocateValues());
  EXPECT_DEATH(
      {
        LimitAddressSpace(kHeadroom);
        bytes.ConvertToFloat(DequantizeToFloat);
      },
      "'values' Must be non NULL");
}

// A layer of each kind with every array filled, for writing and reading back.
std::unique_ptr<LayerConfig> LayerOf(int32_t kind, std::unique_ptr<LayerRecord> record) {
  auto layer = std::make_unique<LayerConfig>();
  layer->config_type = kind;
  layer->config = std::move(record);
  return layer;
}

std::vector<std::string> LogLines(const host::LogCapture& log) {
  std::vector<std::string> lines;
  for (const host::LogEntry& entry : log.entries()) lines.push_back(entry.text);
  return lines;
}

// The union's own line names the member that failed, or the kind that it does not know, and stands
// in place of the field's line.
TEST(NetworkConfig, ReportsAUnionFailureByItsOwnLineAlone) {
  struct {
    std::vector<uint8_t> bytes;
    std::vector<std::string> lines;
  } reads[] = {
      // A dense record with a field that it does not know.
      {{2, 2, 1, 0, 0, 0, 1, 1, 99},
       {"Unknown field id 99 in DnnLayerConfig\n", "Failed to read config.dnn"}},
      {{2, 2, 7, 0, 0, 0, 1}, {"7 is not a valid union id for config"}},
  };
  for (const auto& c : reads) {
    SCOPED_TRACE(c.lines.back());
    host::LogCapture log;
    LayerConfig layer;
    BufferInputStream in(c.bytes);
    EXPECT_FALSE(layer.Read(&in));
    EXPECT_EQ(LogLines(log), c.lines);
  }

  struct {
    std::unique_ptr<LayerConfig> layer;
    std::vector<std::string> lines;
  } writes[] = {
      {LayerOf(7, std::make_unique<DnnLayerConfig>()), {"7 is not a valid union id for config"}},
      {LayerOf(kDnnLayer, nullptr), {"Failed to write config.dnn"}},
  };
  for (const auto& c : writes) {
    SCOPED_TRACE(c.lines.back());
    host::LogCapture log;
    BufferOutputStream out;
    EXPECT_FALSE(c.layer->Write(&out));
    EXPECT_EQ(LogLines(log), c.lines);
  }
}

void Fill(AlignedArray<float>* array, int64_t count) {
  ASSERT_TRUE(array->Allocate(count));
  for (int64_t i = 0; i < count; ++i) (*array)[i] = 0.25f * i - 1;
}

void FillMatrix(TavMatrix* matrix) {
  ASSERT_TRUE(matrix->ReallocateValues());
  for (int64_t i = 0; i < matrix->size(); ++i) matrix->floats()[i] = i;
}

std::unique_ptr<LayerConfig> CoupledLstm() {
  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->version = 2;
  lstm->n_inputs = 3;
  lstm->n_outputs = 2;
  lstm->n_cells = 4;
  lstm->cell_limit = 5;
  lstm->has_projection_matrix = true;
  lstm->couple_input_forget_gates = true;
  lstm->n_input_connections = 1;
  lstm->input_connection_ids.Allocate(1);
  for (auto* group : {&lstm->input_to_input, &lstm->input_to_cell, &lstm->input_to_output}) {
    group->weight_matrices.resize(1);
    lstm->Bind(LstmLayerConfig::Shape::kInput, &group->weight_matrices[0]);
    FillMatrix(&group->weight_matrices[0]);
    Fill(&group->dot_input_min, 1);
    Fill(&group->dot_input_max, 1);
  }
  for (auto* group : {&lstm->recurrent_to_input, &lstm->recurrent_to_cell}) {
    group->weights_matrix = std::make_unique<TavMatrix>();
    lstm->Bind(LstmLayerConfig::Shape::kRecurrent, group->weights_matrix.get());
    FillMatrix(group->weights_matrix.get());
  }
  lstm->output.weights_matrix = std::make_unique<TavMatrix>();
  lstm->Bind(LstmLayerConfig::Shape::kProjection, lstm->output.weights_matrix.get());
  FillMatrix(lstm->output.weights_matrix.get());
  Fill(&lstm->input_biases, 3 * 4);
  Fill(&lstm->output_biases, 2);
  return LayerOf(kLstmLayer, std::move(lstm));
}

TEST(NetworkConfig, WritesAndReadsBackEveryLayerKind) {
  NeuralNetworkConfig config;
  config.layers.push_back(CoupledLstm());

  auto recurrent = std::make_unique<RecurrentLayerConfig>();
  recurrent->version = 2;
  recurrent->n_inputs = 2;
  recurrent->n_outputs = 3;
  Fill(&recurrent->biases, 3);
  recurrent->recurrent_weight_matrix = std::make_unique<TavMatrix>(TYPE_UINT8);
  recurrent->BindRecurrentWeights(recurrent->recurrent_weight_matrix.get());
  ASSERT_TRUE(recurrent->recurrent_weight_matrix->ReallocateValues());
  recurrent->recurrent_weight_matrix->bytes()[8] = 200;
  config.layers.push_back(LayerOf(kRecurrentLayer, std::move(recurrent)));

  auto convolution = std::make_unique<ConvolutionLayerConfig>();
  convolution->version = 2;
  convolution->n_filters = 2;
  convolution->filter_dimension = 5;
  Fill(&convolution->biases, 2);
  convolution->filter_matrix = std::make_unique<TavMatrix>();
  convolution->BindFilters(convolution->filter_matrix.get());
  FillMatrix(convolution->filter_matrix.get());
  config.layers.push_back(LayerOf(kConvolutionLayer, std::move(convolution)));
  config.layers.push_back(nullptr);  // Written as a record without fields, and refused.
  config.layers_size = config.layers.size();

  const std::vector<uint8_t> bytes = Written(config);
  NeuralNetworkConfig read;
  BufferInputStream in(bytes);
  {
    host::LogCapture log;
    EXPECT_FALSE(read.Read(&in));
    EXPECT_TRUE(log.Contains("config_type has not been set yet."));
  }
  config.layers.pop_back();
  config.layers_size = config.layers.size();

  NeuralNetworkConfig again;
  BufferInputStream in_again(Written(config));
  ASSERT_TRUE(again.Read(&in_again));
  EXPECT_EQ(Written(again), Written(config));

  const LstmLayerConfig* lstm = again.layers[0]->lstm();
  ASSERT_NE(lstm, nullptr);
  EXPECT_TRUE(lstm->input_to_forget.weight_matrices.empty());
  EXPECT_EQ(lstm->recurrent_to_forget.weights_matrix, nullptr);
  EXPECT_EQ(lstm->output.weights_matrix->floats()[7], 7.0f);
  EXPECT_EQ(lstm->input_biases[11], 0.25f * 11 - 1);
  EXPECT_EQ(again.layers[1]->recurrent()->recurrent_weight_matrix->bytes()[8], 200);
  EXPECT_EQ(again.layers[2]->convolution()->filter_matrix->floats()[9], 9.0f);
  EXPECT_EQ(Written(*lstm)[0], 104);  // The LSTM record writes all its fields.
}

// A version-1 chain of dense layers with flat weights.
NeuralNetworkConfig Version1Chain(int layers, StorageType type) {
  NeuralNetworkConfig config;
  config.version = 1;
  for (int i = 0; i < layers; ++i) {
    auto dnn = std::make_unique<DnnLayerConfig>();
    dnn->n_inputs = 2;
    dnn->n_outputs = 2;
    dnn->weight_type = type;
    dnn->OBSOLETE_weights_range_min = -3;
    dnn->OBSOLETE_weights_range_max = 3;
    dnn->OBSOLETE_weight_dot_input_max = 9;
    Fill(&dnn->biases, 2);
    if (type == TYPE_FLOAT) {
      Fill(&dnn->OBSOLETE_weights, 4);
    } else {
      dnn->OBSOLETE_weights_uint8.Allocate(4);
      std::memcpy(dnn->OBSOLETE_weights_uint8.get(), "\x01\x80\xFE\xFF", 4);
    }
    config.layers.push_back(LayerOf(kDnnLayer, std::move(dnn)));
  }
  config.layers_size = layers;
  return config;
}

int Load(const NeuralNetworkConfig& stored, NeuralNetworkConfig* loaded) {
  BufferInputStream in(Written(stored));
  return CreateModelLoader(loaded)->LoadFromStream(&in);
}

TEST(ModelLoader, UpgradesAVersion1ChainToWiredLayers) {
  NeuralNetworkConfig loaded;
  ASSERT_EQ(Load(Version1Chain(3, TYPE_FLOAT), &loaded), kLoaded);
  EXPECT_EQ(loaded.version, 2);
  struct Wiring {
    int16_t id;
    int32_t mode;
    std::vector<std::pair<int16_t, int16_t>> connections;
  };
  const Wiring expected[] = {{0, kInputLayer, {{1, 1}}}, {1, 0, {{2, 2}}}, {2, kOutputLayer, {}}};
  for (int i = 0; i < 3; ++i) {
    const LayerConfig& layer = *loaded.layers[i];
    std::vector<std::pair<int16_t, int16_t>> connections;
    for (const Connection& c : layer.connections) connections.emplace_back(c.id, c.to);
    EXPECT_EQ(layer.id, expected[i].id);
    EXPECT_EQ(layer.layer_mode, expected[i].mode);
    EXPECT_EQ(connections, expected[i].connections);
    const DnnLayerConfig& dnn = *layer.dnn();
    EXPECT_EQ(dnn.version, 2);
    EXPECT_EQ(dnn.input_connection_ids[0], i);
    EXPECT_EQ(dnn.weight_matrices[0].floats()[3], -0.25f);
    EXPECT_EQ(dnn.weight_dot_input_max[0], 9);
  }
}

TEST(ModelLoader, UpgradesOneLayerIntoAnInputAndOutputLayer) {
  NeuralNetworkConfig loaded;
  ASSERT_EQ(Load(Version1Chain(1, TYPE_UINT8), &loaded), kLoaded);
  const LayerConfig& layer = *loaded.layers[0];
  EXPECT_EQ(layer.layer_mode, kInputLayer | kOutputLayer);
  EXPECT_TRUE(layer.connections.empty());
  const TavMatrix& weights = layer.dnn()->weight_matrices[0];
  EXPECT_EQ(weights.storage_type(), TYPE_UINT8);
  EXPECT_EQ(weights.range_max, 3);
  EXPECT_THAT(std::vector(weights.bytes(), weights.bytes() + 4), ElementsAre(1, 0x80, 0xFE, 0xFF));
}

TEST(ModelLoader, RefusesAVersion1WeightArrayOfAnotherSize) {
  for (StorageType type : {TYPE_FLOAT, TYPE_UINT8}) {
    NeuralNetworkConfig config = Version1Chain(1, type);
    config.layers[0]->dnn()->n_inputs = 3;  // Read again after its four weights: 3 x 2 now.
    host::LogCapture log;
    EXPECT_FALSE(NeuralNetworkConfigUpdater().Update(&config));
    EXPECT_TRUE(log.Contains("holds 4 values, but its layer needs 6"));
  }
}

TEST(ModelLoader, UpgradesAVersion1LstmAndRefusesALayerWithoutItsFlatWeights) {
  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->n_inputs = 1;
  lstm->n_cells = 2;
  lstm->n_outputs = 2;
  for (auto* group : {&lstm->input_to_input, &lstm->input_to_forget, &lstm->input_to_cell,
                      &lstm->input_to_output}) {
    Fill(&group->OBSOLETE_weights, 2);
  }
  for (auto* group : {&lstm->recurrent_to_input, &lstm->recurrent_to_forget,
                      &lstm->recurrent_to_cell, &lstm->recurrent_to_output}) {
    Fill(&group->OBSOLETE_weights, 4);
  }
  for (auto* gate : {&lstm->input_gate, &lstm->forget_gate, &lstm->output_gate}) {
    Fill(&gate->OBSOLETE_weights, 2);
  }
  Fill(&lstm->input_biases, 8);
  Fill(&lstm->output_biases, 2);
  NeuralNetworkConfig config;
  config.version = 1;
  config.layers.push_back(LayerOf(kLstmLayer, std::move(lstm)));
  config.layers_size = 1;
  NeuralNetworkConfig loaded;
  ASSERT_EQ(Load(config, &loaded), kLoaded);
  const LstmLayerConfig& upgraded = *loaded.layers[0]->lstm();
  // Without projection the flat array is empty, and the projection matrix is sized but all zero.
  ASSERT_NE(upgraded.output.weights_matrix, nullptr);
  EXPECT_EQ(upgraded.output.weights_matrix->size(), 4);
  EXPECT_THAT(std::vector<float>(upgraded.output.weights_matrix->floats(),
                                 upgraded.output.weights_matrix->floats() + 4),
              ElementsAre(0, 0, 0, 0));
  EXPECT_EQ(upgraded.recurrent_to_cell.weights_matrix->floats()[3], 0.25f * 3 - 1);
  EXPECT_EQ(upgraded.forget_gate.weights_matrix->floats()[1], 0.25f - 1);

  // A layer of the current version inside an old network has no flat weights: its matrix would be
  // sized by its widths alone.
  NeuralNetworkConfig current = Version1Chain(1, TYPE_FLOAT);
  current.layers[0]->dnn()->version = 2;
  host::LogCapture log;
  NeuralNetworkConfig refused;
  EXPECT_EQ(Load(current, &refused), kUpdateFailed);
  EXPECT_TRUE(log.Contains("A version-1 weight array holds 0 values, but its layer needs 4."));
}

// A version-1 network of one LSTM layer (1 input, 2 cells and outputs, no projection) whose gates
// are coupled, with the flat arrays of the groups that the layer computes with.
NeuralNetworkConfig Version1CoupledLstm() {
  auto lstm = std::make_unique<LstmLayerConfig>();
  lstm->n_inputs = 1;
  lstm->n_cells = 2;
  lstm->n_outputs = 2;
  lstm->couple_input_forget_gates = true;
  for (auto* group : {&lstm->input_to_input, &lstm->input_to_cell, &lstm->input_to_output}) {
    Fill(&group->OBSOLETE_weights, 2);
  }
  for (auto* group :
       {&lstm->recurrent_to_input, &lstm->recurrent_to_cell, &lstm->recurrent_to_output}) {
    Fill(&group->OBSOLETE_weights, 4);
  }
  for (auto* gate : {&lstm->input_gate, &lstm->output_gate}) Fill(&gate->OBSOLETE_weights, 2);
  Fill(&lstm->input_biases, 6);
  Fill(&lstm->output_biases, 2);
  NeuralNetworkConfig config;
  config.version = 1;
  config.layers.push_back(LayerOf(kLstmLayer, std::move(lstm)));
  config.layers_size = 1;
  return config;
}

// A file always carries the forget gate's flat arrays (the writer refuses a layer without them), so
// a description built in code is upgraded here directly.
TEST(ModelLoader, UpgradesACoupledLstmWithoutForgetWeights) {
  NeuralNetworkConfig config = Version1CoupledLstm();
  ASSERT_TRUE(NeuralNetworkConfigUpdater().Update(&config));
  EXPECT_EQ(config.version, 2);
  const LstmLayerConfig& upgraded = *config.layers[0]->lstm();
  EXPECT_TRUE(upgraded.input_to_forget.weight_matrices.empty());
  // The forget gate's own matrices are sized but hold nothing of the file's.
  for (const auto& [group, size] :
       {std::pair{&upgraded.recurrent_to_forget, 4}, std::pair{&upgraded.forget_gate, 2}}) {
    ASSERT_NE(group->weights_matrix, nullptr);
    EXPECT_EQ(group->weights_matrix->size(), size);
    EXPECT_EQ(group->weights_matrix->storage_type(), TYPE_FLOAT);
    EXPECT_EQ(
        std::vector<float>(group->weights_matrix->floats(), group->weights_matrix->floats() + size),
        std::vector<float>(size, 0));
  }
  EXPECT_EQ(upgraded.recurrent_to_cell.weights_matrix->floats()[3], 0.25f * 3 - 1);
  EXPECT_EQ(upgraded.output_gate.weights_matrix->floats()[1], 0.25f - 1);
}

TEST(ModelLoader, RefusesACoupledLstmWithoutWeightsItComputesWith) {
  NeuralNetworkConfig config = Version1CoupledLstm();
  config.layers[0]->lstm()->recurrent_to_cell.OBSOLETE_weights = AlignedArray<float>();
  host::LogCapture log;
  EXPECT_FALSE(NeuralNetworkConfigUpdater().Update(&config));
  EXPECT_TRUE(log.Contains("A version-1 weight array holds 0 values, but its layer needs 4."));
}

TEST(ModelLoader, ReportsWhatCannotBeLoaded) {
  NeuralNetworkConfig version3 = Version1Chain(1, TYPE_FLOAT);
  version3.version = 3;
  NeuralNetworkConfig loaded;
  EXPECT_EQ(Load(version3, &loaded), kUpdateFailed);

  NeuralNetworkConfig wired = Version1Chain(2, TYPE_FLOAT);
  wired.layers[1]->id = 5;
  NeuralNetworkConfig loaded_wired;
  EXPECT_EQ(Load(wired, &loaded_wired), kUpdateFailed);

  NeuralNetworkConfig version0 = Version1Chain(2, TYPE_FLOAT);
  version0.version = 0;
  NeuralNetworkConfig loaded0;
  EXPECT_EQ(Load(version0, &loaded0), kLoaded);
  EXPECT_EQ(loaded0.layers[1]->layer_mode, kOutputLayer);

  host::LogCapture log;
  // A config built in code may hold a null layer, which a version-1 network cannot upgrade.
  NeuralNetworkConfig empty_layer = Version1Chain(2, TYPE_FLOAT);
  empty_layer.layers[1].reset();
  EXPECT_FALSE(NeuralNetworkConfigUpdater().Update(&empty_layer));
  EXPECT_TRUE(log.Contains("Layer 1 of a version-1 network has no description."));

  NeuralNetworkConfig missing;
  EXPECT_EQ(CreateModelLoader(&missing)->Load("/no/such/network"), kReadFailed);
  EXPECT_TRUE(log.Contains("Failed to read field_count for NeuralNetworkConfig"));
  EXPECT_TRUE(log.Contains("Unable to read model from stream."));
}

TEST(ModelLoader, ReadsAFileWithArraysAlignedFromItsStart) {
  test_support::TempFolder folder;
  const std::vector<uint8_t> bytes = DenseNetwork();
  const std::string path =
      folder.Write("network", std::string(bytes.begin(), bytes.end()) + "trailing bytes");
  NeuralNetworkConfig loaded;
  ASSERT_EQ(CreateModelLoader(&loaded)->Load(path), kLoaded);
  EXPECT_EQ(loaded.layers[0]->dnn()->weight_matrices[0].floats()[0], 1.0f);

  speech_data::LocalInputStream end(path.c_str());
  ASSERT_TRUE(end.Skip(bytes.size() + 14));
  EXPECT_EQ(end.Peek(), 0xFF);
  uint8_t byte;
  EXPECT_FALSE(end.Read(&byte, 1));
}

}  // namespace
}  // namespace tav
