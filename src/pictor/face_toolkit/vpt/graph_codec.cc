#include "pictor/face_toolkit/vpt/graph_codec.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "base/numeric.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vpi/entropy_coders.h"

namespace pictor {
namespace {

constexpr const char* kEncode =
    "void vpt_graphEncode( const egp_SpatialGraph& graphA, ebs_ByteArr& outA )";
constexpr const char* kDecode = "egp_SpatialGraph vpt_graphDecode( const ebs_ByteArr& inA )";

constexpr int32_t kCountBytes = 4;
constexpr int32_t kMatrixWords = 9;
constexpr int32_t kWordsPerNode = 5;  // x, y, z, id, flags
constexpr float kMatrixUnit = 65536.0f;
constexpr float kPositionUnit = 256.0f;
constexpr uint32_t kNodeFlagBit = 0x80000000u;

int64_t wordCount(int64_t nodes) { return kMatrixWords + kWordsPerNode * nodes; }
int64_t packedSize(int64_t nodes) { return kCountBytes + 4 * wordCount(nodes); }

// The words interleaved byte by byte: word k's byte b lies at kCountBytes + k + b * stride.
class PackedWords {
 public:
  PackedWords(uint8_t* bytes, int32_t nodes)
      : bytesE(bytes + kCountBytes), strideE(static_cast<int32_t>(wordCount(nodes))) {}

  void set(int32_t word, int32_t value) { vpi_writeBiased32(value, bytesE + word, strideE); }
  int32_t get(int32_t word) const { return vpi_readBiased32(bytesE + word, strideE); }

 private:
  uint8_t* bytesE;
  int32_t strideE;
};

}  // namespace

void vpt_graphEncode(const egp_SpatialGraph& graph, ebs_ByteArr& out) {
  if (graph.edgeCount() > 0) {
    throw ert_Error("%s:\ngraph has edges; encoding of edges not implementd", kEncode);
  }
  const int32_t nodes = graph.nodeCount();
  ebs_ByteArr packed(ert_sizeProduct(1, packedSize(nodes)));
  vpi_writeBiased32(nodes, packed.data(), 1);
  PackedWords words(packed.data(), nodes);
  // A matrix element or position beyond the int32 range of its word (far outside any picture) or
  // NaN has no word: a plain conversion would be undefined, so it is stored at the nearest limit,
  // NaN as 0. Every value within the range is rounded or truncated as the layout says.
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      const float scaled = std::round(graph.principalMatE.m[r][c] * kMatrixUnit);
      words.set(3 * r + c, base::SaturatingCast<int32_t>(scaled));
    }
  }
  for (int32_t i = 0; i < nodes; ++i) {
    const egp_SpatialNode& node = graph.node(i);
    const auto position = [](float value) {
      return base::SaturatingCast<int32_t>(value * kPositionUnit);
    };
    words.set(kMatrixWords + i, position(node.posE.x));
    words.set(kMatrixWords + nodes + i, position(node.posE.y));
    words.set(kMatrixWords + 2 * nodes + i, position(node.posE.z));
    words.set(kMatrixWords + 3 * nodes + i, node.idE);
    words.set(kMatrixWords + 4 * nodes + i, static_cast<int32_t>(node.bfE.word() & ~kNodeFlagBit));
  }
  vpi_rlEncode(packed, out);
}

egp_SpatialGraph vpt_graphDecode(const ebs_ByteArr& in) {
  ebs_ByteArr packed = vpi_rlDecode(in);
  if (packed.size() < kCountBytes) throw ert_Error("%s:\nsize mismatch", kDecode);
  const int32_t nodes = vpi_readBiased32(packed.data(), 1);
  if (nodes < 0 || packedSize(nodes) != packed.size())
    throw ert_Error("%s:\nsize mismatch", kDecode);

  egp_SpatialGraph graph;
  const PackedWords words(packed.data(), nodes);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      graph.principalMatE.m[r][c] = static_cast<float>(words.get(3 * r + c)) / kMatrixUnit;
    }
  }
  graph.setNodeCount(nodes);
  for (int32_t i = 0; i < nodes; ++i) {
    egp_SpatialNode& node = graph.node(i);
    const auto position = [&](int32_t word) {
      return static_cast<float>(words.get(word)) / kPositionUnit;
    };
    node.posE = {position(kMatrixWords + i), position(kMatrixWords + nodes + i),
                 position(kMatrixWords + 2 * nodes + i)};
    node.idE = words.get(kMatrixWords + 3 * nodes + i);
    node.bfE =
        ebs_BitField(static_cast<uint32_t>(words.get(kMatrixWords + 4 * nodes + i)) | kNodeFlagBit);
  }
  return graph;
}

}  // namespace pictor
