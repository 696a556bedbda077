#include <gmock/gmock.h>

#include "base/bytes.h"
#include "pictor/face_toolkit/egr/tiff.h"
#include "tests/pictor/face_toolkit/egr/bitmap_fixtures.h"
#include "tests/support/damage/damage.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;

// Builds files by hand in either byte order.
class TiffBuilder {
 public:
  explicit TiffBuilder(bool bigEndian) : big_(bigEndian) {}

  std::string U16(uint16_t value) const { return Ordered(value, 2); }
  std::string U32(uint32_t value) const { return Ordered(value, 4); }

  // A SHORT sits in the first two bytes of the value field.
  std::string Short(uint16_t tag, uint16_t value, uint32_t count = 1) const {
    return U16(tag) + U16(kShort) + U32(count) + U16(value) + U16(0);
  }
  std::string Long(uint16_t tag, uint32_t value, uint32_t count = 1, uint16_t type = kLong) const {
    return U16(tag) + U16(type) + U32(count) + U32(value);
  }

  // Header, the bytes before the directory, the directory, and the bytes after it.
  std::string File(const std::string& before, const std::vector<std::string>& entries,
                   const std::string& after, uint32_t next = 0) const {
    std::string file =
        (big_ ? "MM" : "II") + U16(42) + U32(8 + static_cast<uint32_t>(before.size()));
    file += before + U16(static_cast<uint16_t>(entries.size()));
    for (const std::string& entry : entries) file += entry;
    return file + U32(next) + after;
  }

  // Where the bytes after a directory of n entries start, with `before` bytes in front of it.
  static uint32_t After(size_t before, size_t entries) {
    return static_cast<uint32_t>(8 + before + 2 + 12 * entries + 4);
  }

 private:
  std::string Ordered(uint32_t value, int bytes) const {
    std::string text;
    for (int i = 0; i < bytes; ++i) {
      const int shift = 8 * (big_ ? bytes - 1 - i : i);
      text += static_cast<char>(value >> shift);
    }
    return text;
  }

  bool big_;
};

uint32_t U32At(const std::string& file, size_t offset) {
  return base::LoadLittleEndian<uint32_t>(file.data() + offset);
}

TEST(Tiff, WritesGreyBitmapsWithNineEntries) {
  const egr_Bitmap gray = BitmapOf(egr_BYTE_GRAY, {{1, 2, 3}, {4, 5, 6}});
  const std::string file = WrittenAs(gray, esm_IO_TIFF);
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(file.substr(0, 10), test_support::Bytes("II", uint16_t{42}, uint32_t{8}, uint16_t{9}));
  EXPECT_EQ(base::LoadLittleEndian<uint16_t>(file.data() + 106), 37502);
  EXPECT_EQ(U32At(file, 114), 128u);
  EXPECT_EQ(U32At(file, 78), 122u);  // the strip offset
  EXPECT_EQ(file.substr(122), "\x01\x02\x03\x04\x05\x06");

  const egr_Bitmap back = ReadAs(file, esm_IO_TIFF);
  EXPECT_EQ(back.bytesPerRow(), 4);
  EXPECT_EQ(PixelsOf(back), PixelsOf(gray));
}

TEST(Tiff, WritesRgbBitmapsWithTheBitsPerSampleBehindThePixels) {
  const egr_Bitmap rgb = BitmapOf(egr_LONG_RGB, {{0x010203, 0x040506}, {0x070809, 0x0A0B0C}});
  const std::string file = WrittenAs(rgb, esm_IO_TIFF);
  ASSERT_EQ(file.size(), 152u);
  EXPECT_EQ(file.substr(134, 12), "\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C");
  EXPECT_EQ(file.substr(146), std::string("\x08\0\x08\0\x08\0", 6));
  EXPECT_EQ(U32At(file, 10 + 9 * 12 + 8), 152u);
  EXPECT_EQ(ReadAs(file, esm_IO_TIFF), rgb);

  // With the file size tag gone, the file ends with the stream.
  std::string untagged = file;
  untagged[10 + 9 * 12] = 1;
  EXPECT_EQ(ReadAs(untagged, esm_IO_TIFF), rgb);

  EXPECT_TOOLKIT_ERROR(WrittenAs(Blank(egr_LONG_ARGB, 1, 1), esm_IO_TIFF),
                       "egr_Tiff::write: pixel type 'egr_LONG_ARGB' not implemented");
  // Refusals leave the stream empty, without the start of a file.
  esm_OutMemStream out(esm_IO_TIFF);
  EXPECT_TOOLKIT_ERROR(egr_Tiff().write(out, Blank(egr_LONG_ARGB, 1, 1), false),
                       "pixel type 'egr_LONG_ARGB' not implemented");
  EXPECT_TOOLKIT_ERROR(rgb.writeTiff(out, true), "Creation of LZW image types is diabled");
  EXPECT_TOOLKIT_ERROR(egr_Tiff().write(out, rgb, true), "lzw compression is not implemented");
  EXPECT_EQ(out.tellp(), 0);
}

TEST(Tiff, ReadsBigEndianFilesWithShortSizes) {
  const TiffBuilder be(true);
  const std::vector<std::string> entries = {
      be.Short(256, 3), be.Short(257, 2), be.Short(258, 8),
      be.Short(259, 1), be.Short(262, 1), be.Long(273, TiffBuilder::After(0, 7)),
      be.Long(279, 6)};
  const egr_Bitmap bitmap = ReadAs(be.File("", entries, "\x0A\x0B\x0C\x0D\x0E\x0F"), esm_IO_TIFF);
  EXPECT_EQ(bitmap.pixelType(), egr_BYTE_GRAY);
  EXPECT_EQ(PixelsOf(bitmap), (PixelRows{{10, 11, 12}, {13, 14, 15}}));
}

TEST(Tiff, ReadsPixelsInFrontOfTheDirectoryAndInSeveralStrips) {
  const TiffBuilder le(false);
  const std::string pixels = "\x01\x02\x03\x04\x05\x06";
  // Strips of one row at offsets 8, 10 and 12, the directory behind them.
  const std::string before = pixels;
  const std::string offsets = le.U32(8) + le.U32(10) + le.U32(12);
  const std::vector<std::string> entries = {
      le.Long(256, 2),  le.Long(257, 3),
      le.Short(262, 1), le.Long(273, TiffBuilder::After(before.size(), 6), 3),
      le.Short(278, 1), le.Long(279, 0)};
  const egr_Bitmap bitmap = ReadAs(le.File(before, entries, offsets), esm_IO_TIFF);
  EXPECT_EQ(PixelsOf(bitmap), (PixelRows{{1, 2}, {3, 4}, {5, 6}}));
}

TEST(Tiff, ReadsPaletteImagesByTheHighBytesOfTheirColourMap) {
  for (const bool big : {false, true}) {
    const TiffBuilder b(big);
    std::string colourMap;
    for (int plane = 0; plane < 3; ++plane) {
      for (int i = 0; i < 256; ++i)
        colourMap += b.U16(static_cast<uint16_t>(((i + plane) & 0xFF) * 257));
    }
    const uint32_t after = TiffBuilder::After(0, 6);
    const std::vector<std::string> entries = {b.Long(256, 2),  b.Long(257, 1),
                                              b.Short(262, 3), b.Long(273, after + 1536),
                                              b.Long(279, 2),  b.Long(320, after, 768, kShort)};
    const egr_Bitmap bitmap = ReadAs(b.File("", entries, colourMap + "\x05\xFF"), esm_IO_TIFF);
    EXPECT_EQ(PixelsOf(bitmap), (PixelRows{{0x050607, 0xFF0001}})) << big;
  }
}

TEST(Tiff, RefusesWhatItDoesNotRead) {
  const TiffBuilder le(false);
  const auto gray = [&](std::vector<std::string> extra, uint32_t next = 0) {
    std::vector<std::string> entries = {le.Long(256, 1), le.Long(257, 1)};
    entries.insert(entries.end(), extra.begin(), extra.end());
    return le.File("", entries, "\x07", next);
  };
  const uint32_t after3 = TiffBuilder::After(0, 5);
  struct Case {
    std::string file;
    std::string message;
  };
  for (const Case& c : {
           Case{std::string("XI*\0\x08\0\0\0", 8), "egr_Tiff::readHeader: wrong magic number"},
           Case{std::string("II\x2B\0\x08\0\0\0", 8), "egr_Tiff::readHeader: wrong magic number"},
           Case{gray({le.Short(262, 1)}, 99), "more than one image file directory (99)"},
           Case{gray({le.Short(259, 5)}), "image is compressed using compression type 5"},
           Case{gray({le.Short(258, 16)}), "image has different color depth, 16 != 8"},
           Case{gray({le.Short(258, 8, 2)}), "unhandled number of bits per sample entries (2)"},
           Case{gray({le.Short(262, 0)}),
                "TIFF photometric interpretation type (0) not implemented"},
           Case{gray({le.Short(262, 1), le.Long(273, after3, 1, kShort)}),
                "only LONG is supported for strip offset array, type was 3"},
           Case{gray({le.Short(262, 1), le.Long(320, after3, 768, kShort)}),
                "colormap without correct photometric interpretation"},
           Case{gray({le.Short(262, 3), le.Long(320, after3, 700, kShort)}),
                "wrong number of palette entries (700)"},
           Case{gray({le.Short(262, 1), le.Long(273, 3), le.Long(279, 1)}),
                "offset points to unresolvable position"},
           Case{gray({le.Short(262, 1), le.Long(273, 500), le.Long(279, 1)}),
                "size of post IFD data  = 1\n"},
           Case{gray({le.Short(262, 1), le.Long(273, after3 + 1, 1), le.Long(279, 1)}),
                "unresolvable position"},
           Case{gray({le.Short(262, 1)}), "the strips hold 0 of 1 rows"},
           Case{gray({le.Long(279, 1)}), "strips before photometric interpretation"},
           Case{le.File("", {le.Long(256, 0x7FFFFFFF), le.Long(257, 0x7FFFFFFF), le.Short(262, 2)},
                        "\x07"),
                "image of 2147483647 x 2147483647 pixels is larger than the file"},
           Case{gray({le.Short(262, 1), le.Long(37502, 3)}),
                "ends inside the image file directory"},
       }) {
    EXPECT_TOOLKIT_ERROR(ReadAs(c.file, esm_IO_TIFF), c.message);
  }
  // Strips met before the pixel type is known: a bitmap of a type the reader cannot fill is
  // named; a grey or colour one from before is refused all the same.
  const std::string stripsFirst = gray({le.Long(279, 1)});
  esm_InMemStream in(stripsFirst, esm_IO_TIFF);
  egr_Bitmap mask;
  mask.create(egr_BIT_MASK, 8, 1, 2);
  EXPECT_TOOLKIT_ERROR(mask.read(in),
                       "egr_Tiff::parseEntry: used pixel type 'egr_BIT_MASK' is not supported");
  EXPECT_TOOLKIT_ERROR(egr_Tiff::getTypeLength(static_cast<egr_TiffType>(13)),
                       "unhandled data type (13) detected");
  EXPECT_EQ(egr_Tiff::getTypeLength(egr_TIFF_DOUBLE), 8);
}

// The header sets the byte order that the other steps of a read go by; a SHORT lies in the first
// two bytes of an entry's value field in either order. Outside a read no file bytes are held.
TEST(Tiff, TheStepsOfAReadFollowTheHeadersByteOrder) {
  for (const bool big : {false, true}) {
    const TiffBuilder builder(big);
    const std::string header = (big ? "MM" : "II") + builder.U16(42) + builder.U32(8);
    esm_InMemStream in(header, esm_IO_BINARY);
    egr_Tiff tiff;
    EXPECT_EQ(tiff.readHeader(in), 8u) << big;
    EXPECT_EQ(tiff.swap16(0x0102), big ? 0x0201 : 0x0102);
    EXPECT_EQ(tiff.swap32(0x01020304), big ? 0x04030201u : 0x01020304u);
    const std::string field = builder.U16(8) + builder.U16(0);
    const uint32_t value = tiff.swap32(base::LoadLittleEndian<uint32_t>(field.data()));
    EXPECT_EQ(tiff.shortValue({258, kShort, 1, value}), 8) << big;
    EXPECT_TOOLKIT_ERROR(tiff.memSeek(8), "offset points to unresolvable position");
    // Before any seek the position lies in neither region, so nothing can be copied from it.
    char byte = 0;
    for (const int32_t count : {0, 1}) {
      EXPECT_TOOLKIT_ERROR(tiff.readFromMemory(&byte, count), "pointer is not resolvable");
    }
  }
}

TEST(Tiff, ReadsDamagedFilesOrFailsCleanly) {
  std::vector<std::string> files;
  for (const egr_PixelType type : {egr_BYTE_GRAY, egr_LONG_RGB})
    files.push_back(WrittenAs(RandomBitmap(type, 3, 2, 3), esm_IO_TIFF));
  // Big-endian, with SHORT sizes, the pixels in front of the directory and an array of strips.
  const TiffBuilder be(true);
  const std::string before = "\x01\x02\x03\x04\x05\x06";
  files.push_back(be.File(
      before,
      {be.Short(256, 2), be.Short(257, 3), be.Short(262, 1),
       be.Long(273, TiffBuilder::After(before.size(), 6), 3), be.Short(278, 1), be.Long(279, 0)},
      be.U32(8) + be.U32(10) + be.U32(12)));
  EXPECT_EQ(PixelsOf(ReadAs(files.back(), esm_IO_TIFF)), (PixelRows{{1, 2}, {3, 4}, {5, 6}}));
  for (const std::string& file : files) {
    test_support::ForEachDamagedCopy(file, [](const std::string& bytes) {
      try {
        ReadAs(bytes, esm_IO_TIFF);
      } catch (const ert_Error&) {
      }
    });
  }
}

}  // namespace
}  // namespace pictor
