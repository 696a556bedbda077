#include <gmock/gmock.h>

#include "tests/support/damage/damage.h"
#include "tests/support/files/test_files.h"
#include "vocalis/storage/ranked_bit_vector.h"

namespace speech::fenra {
namespace {

using test_support::BytesWrittenBy;
using test_support::FileKind;
using test_support::OpenBytes;

std::string Text(const BitVector& bits) {
  std::string text;
  for (uint32_t i = 0; i < bits.size(); ++i) text += bits.Get(i) ? '1' : '0';
  return text;
}

std::string EveryThirdOf600() {
  RankedBitVector bits;
  bits.Resize(600, false);
  for (uint32_t i = 0; i < 600; i += 3) bits.Set(i);
  bits.BuildRanks();
  EXPECT_EQ(bits.SerializedSize(), 8 + 4 * 19 + 4 + 3 * 4 + 4 + 19 + 1);
  return BytesWrittenBy([&](auto& file) { return bits.Write(file); });
}

TEST(BitVector, ResizingKeepsOldBitsAndFillsNewOnes) {
  EXPECT_EQ(BitVector(0, true).num_words(), 0);
  EXPECT_EQ(BitVector(32, false).SerializedSize(), 16);
  BitVector bits(40, true);
  std::string expected(40, '1');
  for (const auto& [size, fill] : {std::pair{100, false}, {32, true}, {64, false}, {200, true}}) {
    bits.Resize(size, fill);
    expected.resize(size, fill ? '1' : '0');
    EXPECT_EQ(Text(bits), expected);
  }
  EXPECT_DEATH(bits.Set(200), "");
}

TEST(BitVector, AMappedVectorTakesACopyBeforeItChanges) {
  const std::string bytes("x\1\0\0\0\4\0\0\0\5\0\0\0", 13);
  auto file = OpenBytes(bytes, FileKind::kMemory);
  BitVector mapped, copied, resized, assigned;
  for (BitVector* bits : {&mapped, &resized, &assigned}) {
    ASSERT_TRUE(file->seek(SEEK_SET, 1) && bits->ReadMapped(*file));
  }
  ASSERT_TRUE(file->seek(SEEK_SET, 1) && copied.Read(*file));
  EXPECT_EQ(BytesWrittenBy([&](auto& out) { return mapped.Write(out); }), bytes.substr(1));
  EXPECT_NE(mapped, copied);
  EXPECT_EQ(BitVector(mapped), copied);

  resized.Resize(6, true);
  assigned = mapped;
  mapped.Set(0, false);
  file.reset();
  EXPECT_EQ(Text(resized), "101011");
  EXPECT_EQ(Text(assigned), "1010");
  EXPECT_EQ(Text(mapped), "0010");

  EXPECT_TRUE(copied.Read(*OpenBytes(bytes.substr(1), FileKind::kStream)));
  EXPECT_FALSE(mapped.ReadMapped(*OpenBytes(bytes.substr(1), FileKind::kStream)));
}

// Only ReadMapped makes a vector say that it does not own its words: clearing, assigning and
// copying in leave that as it was, so such a vector stays unequal to one built or copied.
TEST(BitVector, OnlyReadingInPlaceGivesUpOwnership) {
  const std::string bytes("\1\0\0\0\4\0\0\0\5\0\0\0", 12);
  auto file = OpenBytes(bytes, FileKind::kMemory);
  BitVector mapped, failed, fresh;
  ASSERT_TRUE(mapped.ReadMapped(*file));
  EXPECT_FALSE(failed.ReadMapped(*OpenBytes(bytes, FileKind::kStream)));
  EXPECT_FALSE(mapped.owns());
  EXPECT_FALSE(failed.owns());
  EXPECT_NE(failed, fresh);

  BitVector assigned = fresh;
  assigned = mapped;
  EXPECT_TRUE(assigned.owns());
  EXPECT_TRUE(BitVector(mapped).owns());
  mapped.Clear();
  EXPECT_FALSE(mapped.owns());
  EXPECT_EQ(mapped.size(), 0);
  EXPECT_NE(mapped, fresh);
  ASSERT_TRUE(file->seek(SEEK_SET, 0) && mapped.Read(*file));
  EXPECT_FALSE(mapped.owns());
  EXPECT_EQ(Text(mapped), "1010");
}

TEST(RankedBitVector, StoresTheRanksOfItsBits) {
  const std::string bytes = EveryThirdOf600();
  ASSERT_EQ(bytes.size(), 124);
  EXPECT_EQ(bytes.substr(84, 20),
            std::string("\3\0\0\0\0\0\0\0\x56\0\0\0\xab\0\0\0\x13\0\0\0", 20));
  EXPECT_EQ(bytes[104 + 9], 10);

  const auto file = OpenBytes(bytes, FileKind::kMemory);
  RankedBitVector bits;
  ASSERT_TRUE(bits.ReadMapped(*file));
  EXPECT_TRUE(file->eof());
  for (uint32_t i = 0; i <= 600; ++i) ASSERT_EQ(bits.Rank(i), (i + 2) / 3);
}

TEST(RankedBitVector, AnEmptyVectorStoresOneBlockAndOneWordOfRanks) {
  RankedBitVector empty;
  empty.BuildRanks();
  const std::string bytes = BytesWrittenBy([&](auto& file) { return empty.Write(file); });
  EXPECT_EQ(bytes, std::string("\0\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0\1\0\0\0\0\0\0\0", 24));
  EXPECT_EQ(empty.SerializedSize(), 24);
  const auto file = OpenBytes(bytes, FileKind::kMemory);
  RankedBitVector read;
  EXPECT_TRUE(read.ReadMapped(*file));
  EXPECT_TRUE(file->eof());
}

TEST(RankedBitVector, RanksOfADamagedVectorStayTrueOrTheReadFails) {
  testing::internal::CaptureStderr();
  test_support::ForEachDamagedCopy(EveryThirdOf600(), [](const std::string& bytes) {
    const auto file = OpenBytes(bytes, FileKind::kMemory);
    RankedBitVector bits;
    if (!bits.ReadMapped(*file)) return;
    EXPECT_EQ(bytes.size(), 124);
    for (uint32_t i = 0, rank = 0; i <= bits.size(); rank += bits.Get(i++)) {
      ASSERT_EQ(bits.Rank(i), rank);
    }
  });
  testing::internal::GetCapturedStderr();
}

}  // namespace
}  // namespace speech::fenra
