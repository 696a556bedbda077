#include "vocalis/storage/packed/shrunk_array.h"

#include <gmock/gmock.h>

#include <cstring>
#include <random>
#include <set>

#include "vocalis/storage/packed/shrunk_array_builder.h"

namespace speech {
namespace {

using shrunk_array::Layout;
using ::testing::ElementsAre;
using Values = std::vector<uint32_t>;

ShrunkArray Pack(const Values& values, int complexity = 3) {
  ShrunkArray array;
  ShrunkArray::Builder(values.data(), values.size(), complexity, &array.header, &array.words).Run();
  return array;
}

// Mostly narrow or frequent values, with a share of wide ones that differs from call to call.
Values SkewedValues(size_t count, std::mt19937* random) {
  const auto draw = [&](unsigned max_width) -> uint32_t {
    return (*random)() & ((uint64_t{1} << (*random)() % (max_width + 1)) - 1);
  };
  Values favourites(1 + (*random)() % 40);
  for (uint32_t& value : favourites) value = draw(32);
  const unsigned favourite_quarters = (*random)() % 5;
  const unsigned max_width = (*random)() % 33;
  Values values(count);
  for (uint32_t& value : values) {
    value = (*random)() % 4 < favourite_quarters ? favourites[draw(6) % favourites.size()]
                                                 : draw(max_width);
  }
  return values;
}

void ExpectReadsBack(const ShrunkArray& array, const Values& values, std::mt19937* random) {
  // At an odd address, and with nothing behind the last word for a stray load to land in.
  std::vector<char> bytes(1 + 8 * array.words.size());
  if (!array.words.empty()) std::memcpy(&bytes[1], array.words.data(), bytes.size() - 1);
  ShrunkArray::Reader reader;
  ASSERT_TRUE(reader.Init(bytes.data() + 1, array.words.size(), array.header));
  ASSERT_TRUE(reader.Holds(values.size()));
  for (size_t i = 0; i < values.size(); ++i) {
    ASSERT_EQ(reader.GetUncached(i), values[i]) << i;
    ASSERT_EQ(reader.Get(i), values[i]) << i;
  }
  for (int scan = 0; scan < 20; ++scan) {
    const size_t start = (*random)() % values.size();
    for (size_t i = start; i < std::min(start + 3, values.size()); ++i) {
      ASSERT_EQ(reader.Get(i), values[i]) << i;
    }
  }
  // Scans of their own share one unchanging reader, each reading some values twice.
  const ShrunkArray::Reader& shared = reader;
  ShrunkArray::Reader::Scan forward;
  ShrunkArray::Reader::Scan backward;
  for (size_t i = 0; i < values.size(); ++i) {
    const size_t j = values.size() - 1 - i;
    ASSERT_EQ(shared.Get(i, &forward), values[i]) << i;
    if (i % 3 == 0) {
      ASSERT_EQ(shared.Get(i, &forward), values[i]) << i;
    }
    ASSERT_EQ(shared.Get(j, &backward), values[j]) << j;
  }
}

TEST(ShrunkArray, WritesThePlainEncodingBitForBit) {
  const ShrunkArray array = Pack({5, 0, 7, 2}, 1);
  EXPECT_THAT(array.header, ElementsAre(3, 0));
  EXPECT_THAT(array.words, ElementsAre(0x5c5));
}

TEST(ShrunkArray, WritesTheDictionaryEncodingBitForBit) {
  const ShrunkArray array = Pack({1000, 7, 7, 1000, 7, 123456, 7, 7});
  EXPECT_THAT(array.header, ElementsAre(0x3c802, 0x8120c0000000000));
  EXPECT_THAT(array.words, ElementsAre(0x2107fd1e240));
}

TEST(ShrunkArray, WritesTablesAndDirectoryBitForBit) {
  Values values(150, 3);
  values.insert(values.end(), 20, 70000);
  for (uint32_t value = 100; value < 130; ++value) values.push_back(value);
  const ShrunkArray array = Pack(values);
  EXPECT_THAT(array.header, ElementsAre(0x80800, 0x882044008001c100));
  ASSERT_EQ(array.words.size(), 14u);
  // 45 bits of padding, the sublex and the lex table. The payload starts at bit 640, and the first
  // 170 elements take none of it.
  EXPECT_EQ(array.words[0], uint64_t{70000} << 45 | uint64_t{3} << 62);
  EXPECT_EQ(array.words[3], 640u << 13);
  EXPECT_EQ(array.words[6], ~uint64_t{0} << 44);
  EXPECT_EQ(array.words[10] & 0x3fff, 100u | 101u << 7);
}

TEST(ShrunkArray, EmptyAndAllZeroArraysTakeNoWords) {
  for (const Values& values : {Values(), Values(1000, 0)}) {
    const ShrunkArray array = Pack(values);
    EXPECT_THAT(array.header, ElementsAre(0, 0));
    EXPECT_TRUE(array.words.empty());
    const auto reader = ShrunkArray::NewReader();
    ASSERT_TRUE(reader->Init(array));
    EXPECT_TRUE(reader->Holds(1000));
    EXPECT_EQ(reader->Get(999), 0u);
  }
}

TEST(ShrunkArray, SkewedArraysReachEveryEncodingAndReadBack) {
  std::mt19937 random(1);
  std::set<std::pair<bool, bool>> encodings;
  bool saw_three_lex_tables = false;
  for (size_t count = 1; count < 1200; ++count) {
    const Values values = SkewedValues(count, &random);
    size_t previous_size = count;
    for (int complexity = 1; complexity <= 3; ++complexity) {
      const ShrunkArray array = Pack(values, complexity);
      ASSERT_NO_FATAL_FAILURE(ExpectReadsBack(array, values, &random)) << count;
      EXPECT_LE(array.words.size(), previous_size + 1);  // Padding the tables may cost a word.
      previous_size = array.words.size();
      const Layout layout = Layout::FromHeader(array.header);
      encodings.insert({layout.blocked, layout.has_sublex()});
      saw_three_lex_tables |= layout.lex_widths[2] > 0;
    }
  }
  EXPECT_EQ(encodings.size(), 4u);
  EXPECT_TRUE(saw_three_lex_tables);
}

TEST(ShrunkArray, AppendsToExistingWords) {
  std::mt19937 random(2);
  for (int round = 0; round < 20; ++round) {
    const Values values = SkewedValues(700, &random);
    ShrunkArray array;
    array.words = {~uint64_t{0}, 42};
    ShrunkArray::Builder(values.data(), values.size(), 3, &array.header, &array.words).Run();
    EXPECT_EQ(array.words[1], 42u);
    ExpectReadsBack(array, values, &random);
  }
}

TEST(ShrunkArray, ReadsFieldsOf64BitsAcrossWords) {
  const ShrunkArray array = {{4 << 13 | 64, 0}, {0x123456789abcdef0, 0xf}};
  ShrunkArray::Reader reader;
  ASSERT_TRUE(reader.Init(array));
  EXPECT_EQ(reader.Get(0), 0xf123456789abcdef);
  EXPECT_FALSE(reader.Holds(2));
}

// Puts `width` bits of `value` at bit `position` of `words`.
void PutBits(std::vector<uint64_t>* words, uint64_t position, int width, uint64_t value) {
  for (int i = 0; i < width; ++i) {
    if (value >> i & 1) (*words)[(position + i) / 64] |= uint64_t{1} << ((position + i) % 64);
  }
}

// Arrays written by hand, from the layout alone: a directory whose anchors and codes place two
// raw fields, and a sublex reference to field 2 of record 2.
TEST(ShrunkArray, ReadsHandWrittenDirectoriesAndSublexReferences) {
  // Code widths 1, 3, 13 and 20; block 0's anchors 1234 and 1234 + 500.
  ShrunkArray blocked;
  blocked.header = {20, 1 | uint64_t{3} << 14 | uint64_t{13} << 28 | uint64_t{1} << 63};
  blocked.words.assign(26, 0);
  blocked.words[2] = uint64_t{1234} << 13 | 500;
  // Index 77 is code 13 of word 3; codes 13 to 31 there weigh 10 x 1 + 6 x 3 + 2 x 13 + 20.
  for (int code = 13; code <= 18; ++code) PutBits(&blocked.words, 3 * 64 + 2 * code, 2, 1);
  PutBits(&blocked.words, 3 * 64 + 2 * 19, 2, 2);
  PutBits(&blocked.words, 3 * 64 + 2 * 20, 2, 2);
  PutBits(&blocked.words, 3 * 64 + 2 * 21, 2, 3);
  PutBits(&blocked.words, 1734 - 74, 3, 5);
  // Index 40 is code 8 of word 1, after five codes 0 and three codes 2: 1234 + 44.
  for (int code = 5; code < 8; ++code) PutBits(&blocked.words, 64 + 2 * code, 2, 2);
  PutBits(&blocked.words, 64 + 2 * 8, 2, 1);
  PutBits(&blocked.words, 1278, 3, 6);

  // Sublex fields 4, 6, 9 and 17 bits below bit 5000; the payload, 4 bits a value, from there.
  ShrunkArray sublex;
  sublex.header = {uint64_t{5000} << 13 | 16 << 7 | 4,
                   uint64_t{4} << 42 | uint64_t{5} << 49 | uint64_t{8} << 55};
  sublex.words.assign(79, 0);
  PutBits(&sublex.words, 5000, 4, 10);  // Record 10 >> 2 = 2, field 10 & 3 = 2.
  PutBits(&sublex.words, 5000 - 2 * 36 - 19, 9, 0x1AB);

  for (const bool cached : {false, true}) {
    ShrunkArray::Reader reader;
    ASSERT_TRUE(reader.Init(blocked));
    EXPECT_EQ(cached ? reader.Get(77) : reader.GetUncached(77), 5u);
    EXPECT_EQ(cached ? reader.Get(40) : reader.GetUncached(40), 6u);
    ASSERT_TRUE(reader.Init(sublex));
    EXPECT_EQ(cached ? reader.Get(0) : reader.GetUncached(0), 0x1ABu);
  }
}

TEST(ShrunkArray, DamagedArraysAreNeverReadPastTheirWords) {
  std::mt19937 random(3);
  for (int round = 0; round < 30; ++round) {
    const Values values = SkewedValues(600, &random);
    const ShrunkArray intact = Pack(values);
    ShrunkArray::Reader reader;
    for (size_t bit = 0; bit < 64 * (2 + intact.words.size()); bit += bit < 128 ? 1 : 97) {
      ShrunkArray array = intact;
      (bit < 128 ? array.header[bit / 64] : array.words[bit / 64 - 2]) ^= uint64_t{1} << bit % 64;
      reader.Init(array);
      for (uint32_t i = 0; i < 800; ++i) reader.Get(i);
      reader.Get(UINT32_MAX);
    }
    if (Layout::FromHeader(intact.header).raw_widths[3] > 0 && !(intact.header[1] >> 63)) {
      EXPECT_FALSE(reader.Init(intact.words.data(), intact.words.size() - 1, intact.header) &&
                   reader.Holds(values.size()));
    }
  }
  EXPECT_FALSE(ShrunkArray::Reader().Init({{65, 0}, {0, 0}}));
  EXPECT_FALSE(ShrunkArray::Reader().Init({{129 << 13, 0}, {0, 0}}));
}

TEST(ShrunkArrayDeathTest, RefusesAnUnknownComplexity) {
  EXPECT_DEATH(Pack({1}, 4), "Check failed: complexity_ <= 3 ");
}

}  // namespace
}  // namespace speech
