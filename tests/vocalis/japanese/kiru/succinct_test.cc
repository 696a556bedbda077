#include <gmock/gmock.h>

#include <random>

#include "base/bytes.h"
#include "tests/support/kiru_image/kiru_image_writer.h"
#include "vocalis/japanese/kiru/bit_vector_based_array.h"
#include "vocalis/japanese/kiru/bit_vector_index.h"
#include "vocalis/japanese/kiru/connector.h"
#include "vocalis/japanese/kiru/louds_trie.h"

namespace speech::kiru {
namespace {

using test_support::AlignedImage;
using ::testing::HasSubstr;

template <typename... Fields>
std::string LittleEndian(Fields... fields) {
  std::string bytes;
  (base::AppendLittleEndian(fields, &bytes), ...);
  return bytes;
}

TEST(SuccinctBitVector, RankAndSelectEqualNaiveCounts) {
  std::mt19937 random(151);
  for (const double density : {0.02, 0.5, 0.97}) {
    std::vector<bool> bits(32 * 37);
    std::bernoulli_distribution one(density);
    for (size_t k = 0; k < bits.size(); ++k) bits[k] = one(random);
    const AlignedImage image(test_support::PackBits(bits));
    SimpleSuccinctBitVectorIndex index;
    index.Init(image.bytes(), image.size());

    size_t ones = 0;
    size_t zeros = 0;
    for (size_t k = 0; k < bits.size(); ++k) {
      ASSERT_EQ(index.Rank1(k), ones) << k;
      ASSERT_EQ(index.Get(k), bits[k]);
      if (bits[k]) {
        ASSERT_EQ(index.Select1(++ones), k);
      } else {
        ASSERT_EQ(index.Select0(++zeros), k);
      }
    }
    EXPECT_EQ(index.Rank1(bits.size()), ones);
    EXPECT_EQ(index.Select1(ones + 1), index.bit_count());
    EXPECT_EQ(index.Select0(zeros + 1), index.bit_count());
    EXPECT_EQ(index.Select1(0), index.bit_count());
  }
}

TEST(LoudsTrie, ReadsTheTwoKeyExampleByteForByte) {
  // Keys "a" and "ab": tree bits 1 0 1 0 1 0 0, terminal bits 0 1 1, edges for nodes 1 to 3.
  const std::string bytes = LittleEndian(int32_t{4}, int32_t{4}, int32_t{8}, int32_t{3}) +
                            LittleEndian(uint32_t{0b0010101}, uint32_t{0b110}) +
                            std::string("\0ab", 3);
  const AlignedImage image(bytes);
  LoudsTrie trie;
  ASSERT_TRUE(trie.Open(image.bytes(), image.size()));
  EXPECT_EQ(trie.ExactSearch("a"), 0);
  EXPECT_EQ(trie.ExactSearch("ab"), 1);
  EXPECT_EQ(trie.ExactSearch(""), -1);
  EXPECT_EQ(trie.ExactSearch("b"), -1);
  EXPECT_EQ(trie.ExactSearch("abc"), -1);
  std::string key;
  ASSERT_TRUE(trie.RestoreKeyString(1, &key));
  EXPECT_EQ(key, "ab");
  EXPECT_FALSE(trie.RestoreKeyString(2, &key));
  EXPECT_EQ(test_support::WriteLoudsTrie({"a", "ab"}), bytes);
}

TEST(LoudsTrie, FindsAndRestoresEveryKeyOfAGeneratedTrie) {
  std::mt19937 random(20);
  std::vector<std::string> keys;
  while (keys.size() < 200) {
    std::string key(1 + random() % 6, 'a');
    for (char& c : key) c = static_cast<char>('a' + random() % 4);
    if (std::find(keys.begin(), keys.end(), key) == keys.end()) keys.push_back(key);
  }
  std::map<std::string, int> ids;
  const AlignedImage image(test_support::WriteLoudsTrie(keys, &ids));
  LoudsTrie trie;
  ASSERT_TRUE(trie.Open(image.bytes(), image.size()));
  std::string restored;
  for (const std::string& key : keys) {
    ASSERT_EQ(trie.ExactSearch(key), ids[key]) << key;
    ASSERT_TRUE(trie.RestoreKeyString(ids[key], &restored));
    EXPECT_EQ(restored, key);
  }
  // Keys are at most 6 letters of a to d.
  for (const char* absent : {"e", "aaaaaaa", "abce", ""}) {
    EXPECT_EQ(trie.ExactSearch(absent), -1) << absent;
  }
}

TEST(LoudsTrie, RefusesAHeaderOfTheWrongForm) {
  const std::string good = test_support::WriteLoudsTrie({"a"});
  auto with = [&](size_t offset, int32_t value) {
    std::string bytes = good;
    memcpy(&bytes[offset], &value, sizeof value);
    return AlignedImage(bytes);
  };
  const struct {
    size_t offset;
    int32_t value;
    const char* reason;
  } kCases[] = {
      {8, 16, "a trie of 16-bit characters and 2 edges"},
      {12, 0, "a trie of 8-bit characters and 0 edges"},
      {0, 1 << 20, "the trie runs past its image"},
      {0, 6, "trie bit vectors of 6 and 4 bytes are not whole 32-bit words"},
  };
  for (const auto& c : kCases) {
    LoudsTrie trie;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(trie.Open(with(c.offset, c.value).bytes(), good.size()));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.reason));
  }
  LoudsTrie trie;
  EXPECT_TRUE(trie.Open(with(8, 8).bytes(), good.size()));
}

TEST(BitVectorBasedArray, ElementsSpanTheirBaseAndSteps) {
  // Elements of 4, 8 and 6 bytes: index bits 0, 0 1 1, 0 1.
  const std::string data = "abcdEFGHIJKLmnopqr";
  const std::string bytes =
      LittleEndian(int32_t{4}, int32_t{4}, int32_t{2}, int32_t{0}, uint32_t{0b101100}) + data;
  const AlignedImage image(bytes);
  BitVectorBasedArray array;
  ASSERT_TRUE(array.Open(image.bytes(), image.size()));
  EXPECT_TRUE(array.Holds(3));
  EXPECT_FALSE(array.Holds(4));
  EXPECT_EQ(array.Get(0), "abcd");
  EXPECT_EQ(array.Get(1), "EFGHIJKL");
  EXPECT_EQ(array.Get(2), "mnopqr");
  EXPECT_EQ(test_support::WriteBitVectorBasedArray({"abcd", "EFGHIJKL", "mnopqr"}, 4, 2), bytes);
}

TEST(BitVectorBasedArray, RefusesElementsBeyondTheImage) {
  const std::string bytes =
      LittleEndian(int32_t{4}, int32_t{4}, int32_t{2}, int32_t{0}, uint32_t{0b100}) + "abcd";
  const AlignedImage image(bytes);
  BitVectorBasedArray array;
  ASSERT_TRUE(array.Open(image.bytes(), image.size()));
  EXPECT_EQ(array.Get(0), "abcd");
  // The second element would run past the data: a reader that asks Holds first never gets it.
  EXPECT_TRUE(array.Holds(1));
  EXPECT_FALSE(array.Holds(2));
  EXPECT_DEATH(array.Get(1), "runs past the array");
  for (const auto& [offset, byte] : {std::pair{12, 1}, {0, 2}, {0, 0x7F}}) {
    std::string bad = bytes;
    bad[offset] = byte;
    const AlignedImage bad_image(bad);
    BitVectorBasedArray refused;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(refused.Open(bad_image.bytes(), bad_image.size()));
    EXPECT_THAT(testing::internal::GetCapturedStderr(),
                HasSubstr("array header of the wrong form"));
  }
}

TEST(Connector, ScalesByteCostsAndFallsBackToRowDefaults) {
  // Two rows at resolution 2. Row 0 stores column 1 as 7 and column 0 as 255; row 1 stores nothing.
  const std::string bytes = LittleEndian(uint16_t{0xCDAB}, uint16_t{2}, uint16_t{2}, uint16_t{2},
                                         uint16_t{100}, uint16_t{5}) +
                            LittleEndian(uint16_t{4}, uint16_t{4}, uint32_t{1}, uint32_t{0b11},
                                         uint8_t{255}, uint8_t{7}, uint16_t{0}) +
                            LittleEndian(uint16_t{0}, uint16_t{0}, uint32_t{0});
  const AlignedImage image(bytes);
  Connector connector;
  ASSERT_TRUE(connector.Open(image.bytes(), image.size()));
  EXPECT_EQ(connector.size(), 2u);
  EXPECT_EQ(connector.GetTransitionCost(0, 0), 60000);
  EXPECT_EQ(connector.GetTransitionCost(0, 1), 14);
  EXPECT_EQ(connector.GetTransitionCost(1, 0), 5);
  EXPECT_EQ(connector.GetTransitionCost(0, 1), 14);  // from the cache
  EXPECT_EQ(test_support::WriteConnector({100, 5}, {{60000, 14}, {5, 5}}, 2), bytes);
}

TEST(Connector, MatchesAGeneratedMatrixAtBothResolutions) {
  std::mt19937 random(5);
  const int size = 21;
  for (const int resolution : {1, 3}) {
    std::vector<int> defaults(size);
    std::vector<std::vector<int>> costs(size, std::vector<int>(size));
    for (int r = 0; r < size; ++r) {
      defaults[r] = random() % 1000;
      for (int l = 0; l < size; ++l) {
        costs[r][l] = random() % 3 ? defaults[r] : resolution * (random() % 200);
      }
    }
    const AlignedImage image(test_support::WriteConnector(defaults, costs, resolution));
    Connector connector;
    ASSERT_TRUE(connector.Open(image.bytes(), image.size(), 16));
    for (int pass = 0; pass < 2; ++pass) {
      for (int r = 0; r < size; ++r) {
        for (int l = 0; l < size; ++l) {
          ASSERT_EQ(connector.GetTransitionCost(r, l), costs[r][l]) << r << " " << l;
        }
      }
    }
  }
}

TEST(Connector, RefusesMatricesOfTheWrongForm) {
  std::string bytes = test_support::WriteConnector({1, 2}, {{1, 1}, {2, 2}}, 1);
  auto with = [&](size_t offset, char byte) {
    std::string changed = bytes;
    changed[offset] = byte;
    return changed;
  };
  const struct {
    std::string bytes;
    size_t size;
    const char* reason;
  } kCases[] = {
      {with(0, 0), bytes.size(), "the connector image has no magic number"},
      {with(6, 3), bytes.size(), "The connector matrix should be square."},
      {bytes, bytes.size() - 1, "the connector runs past its image"},
      {with(12, 2), bytes.size(), "a connector row's bits or values are not whole 32-bit words"},
      {with(16, 0xFF), bytes.size(), "a connector row has more bits than it has values"},
  };
  for (const auto& c : kCases) {
    Connector connector;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(connector.Open(AlignedImage(c.bytes).bytes(), c.size));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.reason));
    EXPECT_EQ(connector.size(), 0u);
  }
}

}  // namespace
}  // namespace speech::kiru
