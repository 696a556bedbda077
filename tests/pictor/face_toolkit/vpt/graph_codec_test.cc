#include "pictor/face_toolkit/vpt/graph_codec.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/vpi/entropy_coders.h"
#include "pictor/face_toolkit/vpt/codec_classes.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

ebs_ByteArr ArrOf(const std::vector<uint8_t>& bytes) {
  ebs_ByteArr arr;
  arr.assignValues(bytes.data(), static_cast<int32_t>(bytes.size()));
  return arr;
}

std::vector<uint8_t> Packed(const egp_SpatialGraph& graph) {
  ebs_ByteArr coded;
  vpt_graphEncode(graph, coded);
  const ebs_ByteArr packed = vpi_rlDecode(coded);
  return {packed.begin(), packed.end()};
}

TEST(GraphCodec, PacksAGraphWordByWordAcrossTheStride) {
  egp_SpatialGraph graph;
  egp_SpatialNode& node = graph.appendNode(7, {1.5f, -2.0f, 0.25f});
  node.bfE = ebs_BitField(0x80000005u);
  graph.principalMatE.m[0][1] = -0.5f;
  const std::vector<uint8_t> packed = Packed(graph);
  ASSERT_EQ(packed.size(), 60u);  // 40 + 20 N
  // N = 1 as a biased field.
  EXPECT_EQ(std::vector<uint8_t>(packed.begin(), packed.begin() + 4),
            (std::vector<uint8_t>{0x81, 0x80, 0x80, 0x80}));
  constexpr size_t kStride = 14;
  const auto word = [&](size_t k) {
    return std::vector<uint8_t>{packed[4 + k], packed[4 + k + kStride], packed[4 + k + 2 * kStride],
                                packed[4 + k + 3 * kStride]};
  };
  // 65536 - 0x7F7F7F80 = 0x80818080; -32768 - 0x7F7F7F80 = 0x80800080 (mod 2^32).
  EXPECT_EQ(word(0), (std::vector<uint8_t>{0x80, 0x80, 0x81, 0x80}));
  EXPECT_EQ(word(1), (std::vector<uint8_t>{0x80, 0x00, 0x80, 0x80}));
  EXPECT_EQ(word(2), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
  // x = 384, y = -512, z = 64, id 7, and the flags 5 without bit 31.
  EXPECT_EQ(word(9), (std::vector<uint8_t>{0x00, 0x82, 0x80, 0x80}));
  EXPECT_EQ(word(10), (std::vector<uint8_t>{0x80, 0x7E, 0x80, 0x80}));
  EXPECT_EQ(word(11), (std::vector<uint8_t>{0xC0, 0x80, 0x80, 0x80}));
  EXPECT_EQ(word(12), (std::vector<uint8_t>{0x87, 0x80, 0x80, 0x80}));
  EXPECT_EQ(word(13), (std::vector<uint8_t>{0x85, 0x80, 0x80, 0x80}));
}

TEST(GraphCodec, RoundTripsPositionsToAQuarterOfAByte) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {10.7f, -3.3f, 1.0f});
  graph.appendNode(1, {-120.2f, 64.0f, -7.9f});
  graph.appendNode(43, {0.004f, 1000.5f, 0});
  graph.node(1).bfE = ebs_BitField(0x00000006u);
  graph.principalMatE = ets_Float3DMat(0.6f, -0.8f, 0, 0.8f, 0.6f, 0, 0, 0, 1);
  ebs_ByteArr coded;
  vpt_graphEncode(graph, coded);
  const egp_SpatialGraph decoded = vpt_graphDecode(coded);
  ASSERT_EQ(decoded.nodeCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(decoded.node(i).idE, graph.node(i).idE);
    EXPECT_NEAR(decoded.node(i).posE.x, graph.node(i).posE.x, 1.0 / 256);
    EXPECT_NEAR(decoded.node(i).posE.y, graph.node(i).posE.y, 1.0 / 256);
    EXPECT_NEAR(decoded.node(i).posE.z, graph.node(i).posE.z, 1.0 / 256);
  }
  // Truncated toward zero: -120.2 keeps -120.19921875, not -120.203125.
  EXPECT_EQ(decoded.node(1).posE.x, -30771 / 256.0f);
  // Bit 31 comes back whatever the node had.
  EXPECT_EQ(decoded.node(1).bfE.word(), 0x80000006u);
  EXPECT_EQ(decoded.node(0).bfE.word(), 0x80000000u);
  for (int32_t r = 0; r < 3; ++r) {
    for (int32_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(decoded.principalMatE.m[r][c], graph.principalMatE.m[r][c], 1e-5);
    }
  }
  EXPECT_EQ(Packed(egp_SpatialGraph()).size(), 40u);
  EXPECT_EQ(vpt_graphDecode(vpi_rlEncode(ArrOf(Packed(egp_SpatialGraph())))).nodeCount(), 0);
}

TEST(GraphCodec, RefusesEdgesAndPackedBytesOfTheWrongLength) {
  egp_SpatialGraph edged;
  edged.appendNode(0, {});
  edged.appendNode(1, {});
  edged.addEdge(0, 1);
  ebs_ByteArr coded;
  EXPECT_TOOLKIT_ERROR(vpt_graphEncode(edged, coded),
                       "void vpt_graphEncode( const egp_SpatialGraph& graphA, ebs_ByteArr& outA "
                       "):\ngraph has edges; encoding of edges not implementd");

  const std::string mismatch =
      "egp_SpatialGraph vpt_graphDecode( const ebs_ByteArr& inA ):\nsize mismatch";
  std::vector<uint8_t> packed = Packed(egp_SpatialGraph());
  packed.push_back(0x80);
  EXPECT_TOOLKIT_ERROR(vpt_graphDecode(vpi_rlEncode(ArrOf(packed))), mismatch);
  // A count that would need gigabytes of packed bytes.
  std::vector<uint8_t> huge(40, 0x80);
  vpi_writeBiased32(1 << 30, huge.data(), 1);
  EXPECT_TOOLKIT_ERROR(vpt_graphDecode(vpi_rlEncode(ArrOf(huge))), mismatch);
  vpi_writeBiased32(-1, huge.data(), 1);
  EXPECT_TOOLKIT_ERROR(vpt_graphDecode(vpi_rlEncode(ArrOf(huge))), mismatch);
  EXPECT_TOOLKIT_ERROR(vpt_graphDecode(vpi_rlEncode(ArrOf({0x80, 0x80}))), mismatch);
}

TEST(PreCueLibrary, CreatesItsClassesById) {
  const struct {
    uint32_t id;
    const char* name;
  } creatable[] = {
      {0x42B001, "vpt_SclPreCue"}, {0x42B002, "vpt_SclPreCueCreator"},
      {0x42B003, "vpt_JpvParam"},  {0x42B004, "vpt_Jpv"},
      {0x42B005, "vpt_JpvPreCue"}, {0x42B006, "vpt_JpvPreCueCreator"},
  };
  for (const auto& c : creatable) {
    const std::unique_ptr<ebs_Object> object(vpt_create(c.id));
    EXPECT_STREQ(object->className(), c.name);
  }
  EXPECT_EQ(
      test_support::ErrorOf([] { vpt_create(0x42B000); }),
      "ert_Error ebs_Object* vpt_create( uint32 classIdA ): creation of class 'vpt_NoClass' is "
      "disabled or not implemented");
  EXPECT_EQ(
      test_support::ErrorOf([] { vpt_create(0x42B007); }),
      "ert_Error ebs_Object* vpt_create( uint32 classIdA ): cannot create class of type number "
      "'4370439' class is not registred");
  vpt_initLib();
  vpt_initLib();
}

TEST(PreCueLibrary, CodecClassesCarryTheirOwnNames) {
  vpt_JpvParam param;
  param.floorE = 3;
  param.outDownExpE = 2;
  const std::string binary = test_support::BinaryOf(param);
  EXPECT_EQ(binary.substr(0, 6), test_support::Header(vpt_JpvParam::staticClassId().id()));
  const auto read = test_support::Parse<vpt_JpvParam>(binary);
  EXPECT_EQ(read.floorE, 3.0f);
  EXPECT_EQ(read.outDownExpE, 2);
  EXPECT_EQ(test_support::TextOf(read).substr(0, 18), "vpt_JpvParam 1.00\n");

  // Either pair decodes what the other coded.
  vpi_JpvParam same;
  same.floorE = 3;
  same.outDownExpE = 2;
  eim_ByteImage picture(13, 11);
  for (int32_t i = 0; i < picture.size(); ++i) picture.data()[i] = static_cast<uint8_t>(i * 7);
  ebs_ByteArr coded, other;
  vpt_Jpv(param).encode(picture, coded);
  vpi_Jpv(same).encode(picture, other);
  EXPECT_EQ(std::vector<uint8_t>(coded.begin(), coded.end()),
            std::vector<uint8_t>(other.begin(), other.end()));
  EXPECT_TOOLKIT_ERROR(param = same,
                       "ebs_Object& vpt_JpvParam::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'vpi_JpvParam&' into 'vpt_JpvParam&'");
  EXPECT_TOOLKIT_ERROR(vpt_Jpv() = vpi_Jpv(),
                       "ebs_Object& vpt_Jpv::operator=( const ebs_Object& objectA ) : cannot "
                       "convert class 'vpi_Jpv&' into 'vpt_Jpv&'");
}

}  // namespace
}  // namespace pictor
