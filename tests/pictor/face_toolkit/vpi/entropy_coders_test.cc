#include "pictor/face_toolkit/vpi/entropy_coders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// The error's text without the class name in front.
template <class Action>
std::string ErrorOf(Action&& action) {
  const std::string text = test_support::ErrorOf(action);
  const std::string prefix = "ert_Error ";
  return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
}

ebs_ByteArr Arr(const std::vector<uint8_t>& bytes) {
  ebs_ByteArr arr;
  arr.assignValues(bytes.data(), static_cast<int32_t>(bytes.size()));
  return arr;
}

ebs_ByteArr FromString(const std::string& bytes) {
  return Arr(std::vector<uint8_t>(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> Vec(const ebs_ByteArr& arr) { return {arr.begin(), arr.end()}; }

ebs_ByteArr Huffman(const ebs_ByteArr& in) {
  ebs_ByteArr out;
  vpi_huffmanEncode(in, out);
  return out;
}

ebs_ByteArr Unhuffman(const ebs_ByteArr& in) {
  ebs_ByteArr out;
  vpi_huffmanDecode(in, out);
  return out;
}

// Bytes with a skewed distribution over `values` values, as image streams have.
ebs_ByteArr Skewed(int32_t count, int32_t values, uint32_t seed) {
  std::mt19937 random(seed);
  std::geometric_distribution<int32_t> pick(0.3);
  ebs_ByteArr arr(count);
  for (uint8_t& byte : arr) byte = static_cast<uint8_t>(0x80 + pick(random) % values);
  return arr;
}

TEST(Huffman, WritesTheStreamsWorkedOutByHand) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> stream;
  };
  const std::vector<Case> cases = {
      {"empty", {}, {0, 0, 0, 0}},
      {"one value", std::vector<uint8_t>(1000, 0x3C), {0xE8, 0x03, 0, 0, 0, 0x3C}},
      // 62 is lighter, so it is the child for bit 0; both table entries are leaves.
      {"two values",
       {0x61, 0x61, 0x62},
       {0x03, 0, 0, 0, 0x01, 0x62, 0x61, 0x03, 0x03, 0x24, 0x01, 0, 0}},
      // Weights a:1 b:1 c:2. Node 3 = (a, b), node 4 = (c, node 3) is the root at position 0, node
      // 3 at position 1. Codes: c = 0, a = 10, b = 11. Table: c, 1 | a, b; flags 1101.
      {"three values",
       {'a', 'b', 'c', 'c'},
       {0x04, 0, 0, 0, 0x02, 'c', 0x01, 'a', 'b', 0x0D, 0x0D, 0x89, 0x01, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ebs_ByteArr stream = Huffman(Arr(c.in));
    EXPECT_EQ(Vec(stream), c.stream);
    EXPECT_EQ(Vec(Unhuffman(stream)), c.in);
  }
}

TEST(Huffman, RoundTripsAnyByteMix) {
  for (const int32_t values : {2, 3, 17, 256}) {
    SCOPED_TRACE(values);
    const ebs_ByteArr in = Skewed(5000, values, static_cast<uint32_t>(values));
    const ebs_ByteArr stream = Huffman(in);
    EXPECT_EQ(Vec(Unhuffman(stream)), Vec(in));
    if (values <= 17) {
      EXPECT_LT(stream.size(), in.size() / 2);
    }
  }
  ebs_ByteArr all(256 * 4);
  for (int32_t i = 0; i < all.size(); ++i) all[i] = static_cast<uint8_t>(i);
  EXPECT_EQ(Vec(Unhuffman(Huffman(all))), Vec(all));
}

TEST(Huffman, RoundTripsCodesOfManyBytes) {
  // Counts 1, 1, 2, 3, 5, ... make the deepest tree there is: the two rarest values get codes of
  // 25 bits, spread over four bytes.
  std::vector<int32_t> counts = {1, 1};
  while (counts.size() < 26)
    counts.push_back(counts[counts.size() - 1] + counts[counts.size() - 2]);
  std::vector<uint8_t> bytes;
  for (size_t value = 0; value < counts.size(); ++value) {
    bytes.insert(bytes.end(), counts[value], static_cast<uint8_t>(value));
  }
  std::shuffle(bytes.begin(), bytes.end(), std::mt19937(11));
  const ebs_ByteArr in = Arr(bytes);
  EXPECT_EQ(Vec(Unhuffman(Huffman(in))), bytes);
}

TEST(Huffman, RefusesDamagedStreams) {
  const ebs_ByteArr stream = Huffman(Arr({0x61, 0x61, 0x62}));
  const auto decodeError = [](std::vector<uint8_t> bytes) {
    return ErrorOf([&] { Unhuffman(Arr(bytes)); });
  };
  const std::string signature =
      "void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n";
  std::vector<uint8_t> bytes = Vec(stream);
  for (size_t i = 9; i < bytes.size(); ++i) {
    std::vector<uint8_t> damaged = bytes;
    damaged[i] ^= 0x10;
    EXPECT_EQ(decodeError(damaged), signature + "checksum error") << i;
  }
  EXPECT_EQ(decodeError({bytes.begin(), bytes.begin() + 11}), signature + "checksum error");
  EXPECT_EQ(decodeError({bytes.begin(), bytes.begin() + 6}), signature + "invalid header");
  EXPECT_EQ(decodeError({3, 0, 0}), signature + "invalid header");
  EXPECT_EQ(decodeError({3, 0, 0, 0, 1}), signature + "invalid header");
  // Trailing bytes are ignored.
  bytes.push_back(0xFF);
  EXPECT_EQ(Vec(Unhuffman(Arr(bytes))), (std::vector<uint8_t>{0x61, 0x61, 0x62}));
}

TEST(Huffman, BoundsWhatAFewBytesCanDemand) {
  const std::string signature =
      "void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n";
  // Two billion bytes announced over one byte of code bits.
  EXPECT_EQ(ErrorOf([] {
              Unhuffman(Arr({0, 0, 0, 0x7F, 1, 'a', 'b', 3, 0, 0, 0, 0, 0}));
            }),
            signature + "parse error");
  EXPECT_EQ(ErrorOf([] {
              Unhuffman(Arr({0xFF, 0xFF, 0xFF, 0xFF, 0, 'a'}));
            }),
            signature + "invalid header");
  EXPECT_EQ(ErrorOf([] { Unhuffman(Arr({0, 0, 0, 0x10, 0, 'a'})); }), signature + "invalid header");
  const ebs_ByteArr longRun(vpi_kMaxUniformHuffmanLength + 1);
  EXPECT_EQ(ErrorOf([&] { Huffman(longRun); }),
            "void vpi_huffmanEncode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n"
            "encoding error");
}

TEST(Huffman, RefusesTreeEntriesOutsideTheTable) {
  // Three symbols own four entries; an internal entry may name position 1 at most.
  const ebs_ByteArr good = Huffman(Arr({'a', 'b', 'c', 'c'}));
  std::vector<uint8_t> bad = Vec(good);
  bad[6] = 2;
  EXPECT_EQ(ErrorOf([&] { Unhuffman(Arr(bad)); }),
            "void vpi_huffmanDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n"
            "invalid header");
}

TEST(Huffman, DamagedStreamsThrowOrDecode) {
  const ebs_ByteArr stream = Huffman(Skewed(300, 40, 7));
  const std::string bytes(stream.begin(), stream.end());
  test_support::ForEachDamagedCopy(bytes, [](const std::string& damaged) {
    ebs_ByteArr out;
    try {
      vpi_huffmanDecode(FromString(damaged), out);
    } catch (const ert_Error&) {
    }
  });
}

TEST(RunLength, WritesTheStreamsWorkedOutByHand) {
  struct Case {
    const char* name;
    std::vector<uint8_t> in;
    std::vector<uint8_t> stream;
  };
  const std::vector<Case> cases = {
      {"run and literal", {5, 5, 5, 5, 7}, {5, 0, 0, 0, 0, 0, 3, 5, 7, 0x1B, 0, 0, 0}},
      // 0 and 1 occur twice and once; 2 is the rarest value (never), so it escapes.
      {"pairs stay literal", {0, 0, 1}, {3, 0, 0, 0, 2, 0, 0, 1, 1, 0, 0, 0}},
      {"empty", {}, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ebs_ByteArr stream = vpi_rlEncode(Arr(c.in));
    EXPECT_EQ(Vec(stream), c.stream);
    EXPECT_EQ(Vec(vpi_rlDecode(stream)), c.in);
  }
}

TEST(RunLength, CutsLongRunsAndEscapesTheEscapeByte) {
  // Every value occurs, 0x00 least often, so it is the escape and needs a token of its own.
  std::vector<uint8_t> in(300, 0x42);
  for (int32_t value = 1; value < 256; ++value) in.insert(in.end(), 2, static_cast<uint8_t>(value));
  in.push_back(0);
  const std::vector<uint8_t> stream = Vec(vpi_rlEncode(Arr(in)));
  ASSERT_EQ(stream[4], 0);
  EXPECT_EQ(std::vector<uint8_t>(stream.begin() + 5, stream.begin() + 11),
            (std::vector<uint8_t>{0, 255, 0x42, 0, 43, 0x42}));
  EXPECT_EQ(std::vector<uint8_t>(stream.end() - 7, stream.end() - 4),
            (std::vector<uint8_t>{0, 0, 0}));
  EXPECT_EQ(Vec(vpi_rlDecode(Arr(stream))), in);
}

TEST(RunLength, RefusesDamagedStreams) {
  const std::string signature = "void vpi_rlDecode( const ebs_ByteArr& inA, ebs_ByteArr& outA ):\n";
  const std::string corrupt = signature + "decoding error (input maybe corrupt)";
  const auto decodeError = [](const std::vector<uint8_t>& bytes) {
    return ErrorOf([&] { vpi_rlDecode(Arr(bytes)); });
  };
  // The run of 4 would overrun the 3 bytes announced.
  EXPECT_EQ(decodeError({3, 0, 0, 0, 0, 0, 3, 5, 0x14, 0, 0, 0}), corrupt);
  EXPECT_EQ(decodeError({5, 0, 0, 0, 0, 0, 3, 5, 7, 0x1C, 0, 0, 0}), signature + "checksum error");
  EXPECT_EQ(decodeError({5, 0, 0, 0, 0, 0, 3, 5, 7, 0x1B}), signature + "checksum error");
  EXPECT_EQ(decodeError({5, 0, 0, 0, 0, 0, 3}), corrupt);
  EXPECT_EQ(decodeError({5, 0, 0}), corrupt);
  // Two billion bytes announced over one token.
  EXPECT_EQ(decodeError({0, 0, 0, 0x7F, 0, 0, 255, 5, 0, 0, 0, 0}), corrupt);

  const ebs_ByteArr stream = vpi_rlEncode(Skewed(400, 6, 3));
  test_support::ForEachDamagedCopy(std::string(stream.begin(), stream.end()),
                                   [](const std::string& damaged) {
                                     ebs_ByteArr out;
                                     try {
                                       vpi_rlDecode(FromString(damaged), out);
                                     } catch (const ert_Error&) {
                                     }
                                   });
}

TEST(BiasedField, StoresSmallValuesNear0x80) {
  uint8_t bytes[8] = {};
  vpi_writeBiased32(0, bytes, 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x80, 0x80, 0x80, 0x80}));
  vpi_writeBiased32(5, bytes, 1);
  EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 4), (std::vector<uint8_t>{0x85, 0x80, 0x80, 0x80}));
  vpi_writeBiased32(-1, bytes, 2);
  EXPECT_EQ((std::vector<uint8_t>{bytes[0], bytes[2], bytes[4], bytes[6]}),
            (std::vector<uint8_t>{0x7F, 0x80, 0x80, 0x80}));
  for (const int32_t value : {0, 5, -1, INT32_MIN, INT32_MAX, 123456789}) {
    vpi_writeBiased32(value, bytes, 2);
    EXPECT_EQ(vpi_readBiased32(bytes, 2), value);
  }
}

}  // namespace
}  // namespace pictor
