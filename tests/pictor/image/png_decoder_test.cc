#include "pictor/image/png_decoder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include "platform/android/host_log.h"
#include "tests/support/damage/damage.h"

namespace kelvra_editing_mobile {
namespace {

using namespace std::string_literals;
using Bytes = std::vector<uint8_t>;

enum ColorType : char { kGrey = 0, kRgb = 2, kPalette = 3, kGreyAlpha = 4, kRgba = 6 };

std::string BigEndian(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

std::string Chunk(const std::string& type, const std::string& data) {
  const std::string body = type + data;
  return BigEndian(data.size()) + body +
         BigEndian(crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size()));
}

// A file whose header gives `height`, and which holds one row.
std::string Png(int width, char depth, ColorType type, Bytes row, const std::string& chunks = "",
                int height = 1) {
  row.insert(row.begin(), 0);  // No filter.
  uLongf size = compressBound(row.size());
  std::string packed(size, 0);
  compress(reinterpret_cast<Bytef*>(packed.data()), &size, row.data(), row.size());
  return "\x89PNG\r\n\x1a\n" +
         Chunk("IHDR", BigEndian(width) + BigEndian(height) + depth + char{type} + "\0\0\0"s) +
         chunks + Chunk("IDAT", packed.substr(0, size)) + Chunk("IEND", "");
}

Bytes Decode(const std::string& file) {
  int width = -1;
  int height = -1;
  Bytes rgba = {1};
  DecodePng(file, &width, &height, &rgba);
  EXPECT_EQ(rgba.size(), 4u * width * height);
  return rgba;
}

TEST(PngDecoderTest, EveryColourTypeBecomesRgba) {
  EXPECT_EQ(Decode(Png(2, 8, kRgb, {255, 0, 0, 0, 0, 255})),
            (Bytes{255, 0, 0, 255, 0, 0, 255, 255}));
  EXPECT_EQ(Decode(Png(1, 8, kRgba, {1, 2, 3, 4})), (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(Decode(Png(1, 16, kGreyAlpha, {9, 1, 7, 1})), (Bytes{9, 9, 9, 7}));
  EXPECT_EQ(Decode(Png(2, 1, kGrey, {0x40})), (Bytes{0, 0, 0, 255, 255, 255, 255, 255}));
  const std::string palette = Chunk("PLTE", "\1\2\3\4\5\6") + Chunk("tRNS", "\0"s);
  EXPECT_EQ(Decode(Png(2, 8, kPalette, {1, 0}, palette)), (Bytes{4, 5, 6, 255, 1, 2, 3, 0}));
}

TEST(PngDecoderTest, PremultipliesOnRequest) {
  const PngDecoder decoder(Png(1, 8, kRgba, {255, 100, 0, 128}), /*premultiply=*/true);
  EXPECT_EQ(decoder.pixel(0, 0), 0x80803200u);
  EXPECT_EQ(decoder.sample(0, 0, 1), 100);
}

TEST(PngDecoderTest, TheSizeLimitIsTestedOnTheHeader) {
  EXPECT_EQ(Decode(Png(8192, 8, kGrey, Bytes(8192))).size(), 4u * 8192);
  for (const auto& file : {Png(8193, 8, kGrey, Bytes(8193)), Png(1, 8, kGrey, {0}, "", 1 << 30)}) {
    const host::LogCapture log;
    EXPECT_TRUE(Decode(file).empty());
    EXPECT_TRUE(log.Contains("DecodePng: PNG dimension larger than 8129."));
  }
}

TEST(PngDecoderTest, ADamagedFileGivesAnEmptyImage) {
  const host::LogCapture log;
  test_support::ForEachDamagedCopy(
      Png(2, 8, kRgb, {1, 2, 3, 4, 5, 6}),
      [](const std::string& file) { EXPECT_TRUE(Decode(file).empty()); }, 64);
  EXPECT_TRUE(log.Contains("png error"));
}

// A header of 8000 x 8000 pixels once had 256 MB allocated for a file of a hundred bytes.
TEST(PngDecoderTest, AHeaderThatClaimsMoreThanTheFileCanHoldIsRefused) {
  EXPECT_TRUE(Decode(Png(8000, 8, kRgba, Bytes(4 * 8000), "", 8000)).empty());
  // Rows of zeros pack at nearly the most that deflate can.
  EXPECT_EQ(Decode(Png(8000, 8, kRgba, Bytes(4 * 8000))).size(), 4u * 8000);
}

// A text chunk that claimed 1.7 GB once had that much allocated before it was read.
TEST(PngDecoderTest, MetadataIsSkippedWhateverLengthItClaims) {
  const Bytes row = {1, 2, 3, 4, 5, 6};
  const Bytes rgba = {1, 2, 3, 255, 4, 5, 6, 255};
  EXPECT_EQ(Decode(Png(2, 8, kRgb, row, Chunk("tEXt", "Title\0a photo"s))), rgba);
  EXPECT_EQ(Decode(Png(2, 8, kRgb, row, Chunk("iCCP", "profile\0\0garbage"s))), rgba);
  EXPECT_TRUE(Decode(Png(2, 8, kRgb, row, BigEndian(0x66000000) + "tEXt")).empty());
}

// Skipping a chunk that claims 2 GB once took seconds of reading past the end, a few bytes at a
// time, before its checksum failed: the first read past the end is the error now.
TEST(PngDecoderTest, AChunkLongerThanTheFileFailsAtOnce) {
  const std::string file = Png(2, 8, kRgb, {1, 2, 3, 4, 5, 6});
  const std::string header = file.substr(0, 8 + 25);
  testing::internal::CaptureStderr();
  EXPECT_TRUE(Decode(header + BigEndian(0x7fffffff) + "abCd").empty());
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("libpng error: PNG data ends early"), std::string::npos) << said;
  EXPECT_EQ(said.find("CRC"), std::string::npos) << said;
}

}  // namespace
}  // namespace kelvra_editing_mobile
