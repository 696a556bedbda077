#include <gmock/gmock.h>

#include "base/bytes.h"
#include "samples/vocalis/storage/fixed_point_writer.h"
#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/storage/fixed_point_coder_array.h"
#include "vocalis/storage/marisa_key_value_trie.h"
#include "vocalis/storage/stored_bytes.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::FileKind;
using ::testing::HasSubstr;

template <typename... Fields>
std::string Bytes(Fields... fields) {
  std::string bytes;
  (base::AppendLittleEndian(fields, &bytes), ...);
  return bytes;
}

template <typename Container>
std::string Stored(const Container& container) {
  const std::string bytes = BytesWrittenBy([&](auto& file) { return container.Write(file); });
  EXPECT_EQ(bytes.size(), container.SerializedSize());
  return bytes;
}

// A storage of one word of plain elements.
std::string PlainStorage(int width, uint64_t word) {
  return Bytes(uint64_t(width), uint64_t{0}, 1, word);
}

MarisaKeyValueTrie Numbers() {
  MarisaKeyValueTrie trie;
  for (int i = 0; i < 300; ++i) trie.Add("key" + std::to_string(i), i % 7 ? i % 3 : 70000 + i);
  EXPECT_TRUE(trie.Build(MarisaDictionary::MAXIMUM));
  return trie;
}

// Runs over files in memory and over streams, with the container at an odd offset.
class Containers : public testing::TestWithParam<FileKind> {
 protected:
  template <typename Container>
  bool Load(const std::string& bytes, Container* container) {
    file_ = test_support::OpenBytes("x" + bytes, GetParam());
    file_->getc();
    return container->Read(*file_);
  }

  EngineLogCapture log_;
  std::unique_ptr<tts::FileResource> file_;
};

INSTANTIATE_TEST_SUITE_P(, Containers, testing::Values(FileKind::kMemory, FileKind::kStream));

TEST_P(Containers, StorageReadsAndWritesItsLayout) {
  const std::string bytes = PlainStorage(17, 70000 | 5 << 17);
  ShrunkArrayStorage storage;
  ASSERT_TRUE(Load(bytes, &storage));
  EXPECT_EQ(Stored(storage), bytes);
  uint32_t wide;
  uint16_t narrow;
  EXPECT_TRUE(storage.Get(0, &wide) && storage.Get(0, &narrow));
  EXPECT_FALSE(storage.Get(3, &wide));
  EXPECT_EQ(wide, 70000);
  EXPECT_EQ(narrow, 70000 - 65536);

  ASSERT_TRUE(Load(std::string(20, '\0'), &storage));
  EXPECT_FALSE(storage.Get(0, &wide));
  ASSERT_TRUE(Load(Stored(ShrunkArrayStorage({0, 0})), &storage));
  EXPECT_TRUE(storage.Get(1, &wide));
}

TEST_P(Containers, StorageRefusesCountsAndWidthsBeyondTheFile) {
  ShrunkArrayStorage storage;
  for (const std::string& bytes : {Bytes(uint64_t{3}, uint64_t{0}, 0x20000001, uint64_t{0}),
                                   PlainStorage(65, 0), PlainStorage(65 << 13, 0)}) {
    EXPECT_FALSE(Load(bytes, &storage));
    EXPECT_THAT(log_.Take(), HasSubstr("Failed to read values!"));
    EXPECT_TRUE(storage.empty());
  }
}

TEST_P(Containers, FixedPointValuesHaveTheirBytesReversed) {
  const struct {
    int integer_bits, fraction_bits;
    uint64_t first, second;
    std::vector<float> values;
  } kCases[] = {
      {0, 7, 0x40, 0x80, {0.5, -1}},
      {3, 12, 0x0010, 0x00F0, {1, -1}},
      {15, 16, 0x100, 0x0080FFFF, {1, -0.5}},
      {0, 31, 0x40, 0x80, {0.5, -1}},
  };
  for (const auto& c : kCases) {
    const std::string by_hand =
        Bytes(c.integer_bits, c.fraction_bits, 2) + PlainStorage(32, c.first | c.second << 32);
    const std::string written = BytesWrittenBy([&](auto& file) {
      return samples::WriteFixedPointArray(c.values, c.integer_bits, c.fraction_bits, file);
    });
    for (const std::string& bytes : {by_hand, written}) {
      FixedPointCoderArray array;
      ASSERT_TRUE(Load(bytes, &array));
      std::vector<float> values;
      EXPECT_TRUE(array.GetAll(&values));
      EXPECT_EQ(values, c.values);
      float value;
      EXPECT_TRUE(array.Get(1, &value));
      EXPECT_EQ(value, c.values[1]);
    }
  }
}

TEST_P(Containers, FixedPointArraysRefuseBadHeadersAndIndices) {
  FixedPointCoderArray array;
  for (const std::string& header :
       {Bytes(-1, 8, 1), Bytes(0, 7, -1), Bytes(0, 7, 9), Bytes(INT32_MAX, INT32_MAX, 1)}) {
    EXPECT_FALSE(Load(header + PlainStorage(8, 0), &array));
  }
  testing::internal::CaptureStderr();
  float value;
  // A header that ends early sets no width, so the values of a new array stay unreadable.
  FixedPointCoderArray cut;
  EXPECT_FALSE(Load(Bytes(7), &cut));
  EXPECT_FALSE(cut.Get(0, &value));
  std::vector<float> values;
  EXPECT_FALSE(cut.GetAll(&values));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::ContainsRegex("Corrupt encoding size: 0\n.*Corrupt encoding size: 0\n$"));
  // Over an array read before, it keeps the width and the bit counts it did read; counts that
  // the decoder would refuse leave the array empty instead, as they do in a whole header. The
  // first file stays open, since the array may read its values where that file holds them.
  FixedPointCoderArray reused;
  const std::string stored = Bytes(0, 7, 1) + PlainStorage(8, 0x80);
  const auto read_cut = [&](const std::string& cut) {
    return reused.Read(*test_support::OpenBytes(cut, GetParam()));
  };
  ASSERT_TRUE(Load(stored, &reused));
  ASSERT_TRUE(reused.Get(0, &value));
  EXPECT_EQ(value, -1.0f);
  EXPECT_FALSE(read_cut(Bytes(1)));
  ASSERT_TRUE(reused.Get(0, &value));
  EXPECT_EQ(value, 1.0f);  // with 1 integer bit, the sign lies beyond the 8 bits kept
  testing::internal::CaptureStderr();
  for (const std::string& cut : {Bytes(-1), Bytes(0, -1), Bytes(60, 4)}) {
    ASSERT_TRUE(Load(stored, &reused));
    EXPECT_FALSE(read_cut(cut));
    EXPECT_FALSE(reused.Get(0, &value));
  }
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::ContainsRegex("(Corrupt encoding size: 0\n.*){3}"));
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Load(Bytes(1, 1, 1) + PlainStorage(8, 0), &array));
  EXPECT_FALSE(array.Get(0, &value));
  EXPECT_TRUE(Load(Bytes(0, 7, 1) + PlainStorage(8, 0), &array));
  EXPECT_FALSE(array.Get(1, &value));
  EXPECT_FALSE(array.Get(-1, &value));
  EXPECT_THAT(testing::internal::GetCapturedStderr(),
              testing::ContainsRegex("Corrupt encoding size: 3\n.*Failed to read val at index 1"));
}

TEST_P(Containers, DictionaryAnswersAfterARoundTrip) {
  MarisaDictionary built;
  EXPECT_TRUE(built.Build(0));
  EXPECT_EQ(Stored(built), Bytes(0));
  for (const char* key : {"a", "ab", "abc", "a"}) built.Add(key);
  EXPECT_EQ(built.Size(), 4);
  EXPECT_FALSE(built.Contains("a"));
  ASSERT_TRUE(built.Build(0));

  // An image with two spare bytes needs two of padding.
  const std::string image = Stored(built).substr(4) + "..";
  const std::string bytes = Bytes<uint32_t>(image.size()) + image;
  MarisaDictionary dictionary;
  EXPECT_FALSE(Load(bytes, &dictionary));
  ASSERT_TRUE(Load(bytes + "..!", &dictionary));
  EXPECT_EQ(file_->getc(), '!');
  EXPECT_EQ(Stored(dictionary).size(), bytes.size() + 2);

  EXPECT_EQ(dictionary.Size(), 3);
  uint32_t id;
  std::string key;
  EXPECT_TRUE(dictionary.Find("ab", &id) && dictionary.KeyOf(id, &key));
  EXPECT_EQ(key, "ab");
  EXPECT_TRUE(dictionary.FindLongestPrefix("abcd", &key));
  EXPECT_EQ(key, "abc");
  EXPECT_FALSE(dictionary.Find("b", &id));
  EXPECT_FALSE(dictionary.KeyOf(id, &key));

  EXPECT_FALSE(Load(Bytes(-1) + image, &dictionary));
  EXPECT_THAT(log_.Take(),
              HasSubstr(GetParam() == FileKind::kMemory ? "Failed to memory map the trie"
                                                        : "Failed to read trie buffer!"));
  EXPECT_TRUE(Load(Bytes(0), &dictionary));
  EXPECT_FALSE(dictionary.Contains("a"));
}

TEST_P(Containers, KeyValueTrieSurvivesWritingAndCopying) {
  MarisaKeyValueTrie loaded, copy;
  ASSERT_TRUE(Load(Stored(Numbers()), &loaded));
  ASSERT_TRUE(copy.CopyFrom(loaded, MarisaDictionary::MAXIMUM));
  EXPECT_TRUE(copy.Equals(loaded));
  uint32_t value;
  for (int i = 0; i < 300; ++i) {
    ASSERT_TRUE(copy.Find("key" + std::to_string(i), &value));
    ASSERT_EQ(value, i % 7 ? i % 3 : 70000 + i);
  }
  EXPECT_FALSE(copy.Find("key", &value));

  copy.Add("key5", 9);
  ASSERT_TRUE(copy.Build(MarisaDictionary::MAXIMUM));
  EXPECT_FALSE(copy.Equals(loaded));
}

TEST_P(Containers, KeyValueTrieChecksItsSizes) {
  const MarisaKeyValueTrie numbers = Numbers();
  const std::string bytes = Stored(numbers);
  MarisaKeyValueTrie trie;
  EXPECT_FALSE(Load(Bytes<uint32_t>(bytes.size() + 4) + bytes.substr(4), &trie));
  EXPECT_THAT(log_.Take(), HasSubstr("Expected " + std::to_string(bytes.size() + 4) +
                                     " bytes, got " + std::to_string(bytes.size()) + "!"));
  EXPECT_EQ(trie.Size(), 0);

  const std::string too_few_values = Stored(numbers.keys()) + PlainStorage(8, 0);
  EXPECT_FALSE(Load(Bytes<uint32_t>(4 + too_few_values.size()) + too_few_values, &trie));
}

TEST_P(Containers, DamagedKeyValueTriesFailCleanly) {
  const MarisaKeyValueTrie numbers = Numbers();
  const std::string bytes = Stored(numbers);
  const size_t values_start = 4 + numbers.keys().SerializedSize();
  MarisaKeyValueTrie trie;
  testing::internal::CaptureStderr();
  test_support::ForEachTruncation(bytes, [&](const auto& cut) { EXPECT_FALSE(Load(cut, &trie)); });
  test_support::ForEachBitFlip(bytes, [&](const auto& flipped) { Load(flipped, &trie); });
  test_support::ForEachBitFlip(bytes.substr(values_start), [&](const auto& values) {
    Load(bytes.substr(0, values_start) + values, &trie);
    uint32_t value;
    for (int i = 0; i < 300; i += 3) trie.Find("key" + std::to_string(i), &value);
  });
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace speech::fenra

namespace speech::fenra {
namespace {

TEST(StoredBytesTest, PaddingFillsToFourBytes) {
  for (const auto& [size, padding] :
       {std::pair{8u, ""}, std::pair{9u, "\0\0\0"}, std::pair{10u, "\0\0"}, std::pair{11u, "\0"}}) {
    const std::string written = test_support::BytesWrittenBy(
        [size = size](tts::FileResource& file) { return WritePaddingAfter(file, size); });
    EXPECT_EQ(written, std::string(padding, (4 - size % 4) % 4)) << size;
  }
}

}  // namespace
}  // namespace speech::fenra
