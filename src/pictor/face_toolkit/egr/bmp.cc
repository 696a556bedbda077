#include "pictor/face_toolkit/egr/bmp.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr uint16_t kMagic = 0x4D42;  // "BM"
constexpr int32_t kFileHeaderBytes = 14;
constexpr int32_t kInfoHeaderBytes = 40;
constexpr int32_t kHeaderBytes = kFileHeaderBytes + kInfoHeaderBytes;
constexpr int32_t kGrayPaletteEntries = 256;
constexpr int32_t kPaletteEntryBytes = 4;  // blue, green, red, reserved
constexpr int32_t kMaxPaletteBits = 23;    // deeper files have no palette

constexpr const char* kReadSignature =
    "void egr_Bmp::read( esm_InStream& inA, egr_Bitmap& bitmapA )";

// The fields of the file header and the info header that matter here.
struct Header {
  uint16_t type;
  uint32_t pixelOffset;
  uint32_t infoSize;
  int32_t width;
  int32_t height;  // positive: the bottom row comes first
  uint16_t planes;
  uint16_t bitsPerPixel;
  uint32_t compression;
  uint32_t coloursUsed;
};

Header parseHeader(const uint8_t* bytes) {
  using base::LoadLittleEndian;
  return {LoadLittleEndian<uint16_t>(bytes),      LoadLittleEndian<uint32_t>(bytes + 10),
          LoadLittleEndian<uint32_t>(bytes + 14), LoadLittleEndian<int32_t>(bytes + 18),
          LoadLittleEndian<int32_t>(bytes + 22),  LoadLittleEndian<uint16_t>(bytes + 26),
          LoadLittleEndian<uint16_t>(bytes + 28), LoadLittleEndian<uint32_t>(bytes + 30),
          LoadLittleEndian<uint32_t>(bytes + 46)};
}

std::string headerBytes(int32_t width, int32_t height, int32_t bitsPerPixel, int32_t pixelOffset,
                        int64_t rowBytes) {
  using base::AppendLittleEndian;
  std::string bytes;
  AppendLittleEndian(kMagic, &bytes);
  AppendLittleEndian(static_cast<uint32_t>(pixelOffset + rowBytes * height), &bytes);
  AppendLittleEndian(uint32_t{0}, &bytes);  // two reserved words
  AppendLittleEndian(static_cast<uint32_t>(pixelOffset), &bytes);
  AppendLittleEndian(static_cast<uint32_t>(kInfoHeaderBytes), &bytes);
  AppendLittleEndian(width, &bytes);
  AppendLittleEndian(height, &bytes);
  AppendLittleEndian(uint16_t{1}, &bytes);  // planes
  AppendLittleEndian(static_cast<uint16_t>(bitsPerPixel), &bytes);
  // Compression, image size, resolutions and colour counts are all 0.
  bytes.append(6 * sizeof(uint32_t), '\0');
  return bytes;
}

// Rows are padded to four bytes.
int64_t paddedRowBytes(int64_t bits) { return (bits + 31) / 32 * 4; }

// A file that cannot be read is reported on the message output, as it always was, and also
// thrown: returning would hand the caller an unchanged bitmap as if the file had been read.
[[noreturn]] void fail(const std::string& message) {
  ert_printMessage("%s", message);
  throw ert_Error("%s", message);
}

// The pixel value of column x of a file row, for the depths with a palette or 24 bits. Grey and
// colour files share the reading of their rows; a grey file's value is the palette's grey level.
uint32_t filePixel(const uint8_t* row, int64_t x, int32_t bitsPerPixel,
                   const std::vector<uint32_t>& palette) {
  switch (bitsPerPixel) {
    case 1:
      return palette[(row[x >> 3] >> (7 - (x & 7))) & 1];
    case 4:
      return palette[(row[x >> 1] >> ((x & 1) != 0 ? 0 : 4)) & 0xF];
    case 8:
      return palette[row[x]];
    default:
      return (uint32_t{row[3 * x + 2]} << 16) | (uint32_t{row[3 * x + 1]} << 8) | row[3 * x];
  }
}

}  // namespace

const ebs_ClassId& egr_Bmp::classId() {
  static const ebs_ClassId& record = ebs_classId("egr_Bmp");
  return record;
}

void egr_Bmp::write(esm_OutStream& out, const egr_Bitmap& bitmap) const {
  const egr_PixelType pixelType = bitmap.pixelType();
  if (pixelType == egr_BIT_MASK) {
    throw ert_NotImplementedError(
        "void egr_Bmp::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ): bit masks are "
        "not written as BMP files");
  }
  const bool gray = pixelType == egr_BYTE_GRAY;
  const int32_t width = bitmap.width();
  const int32_t height = bitmap.height();
  const int32_t bitsPerPixel = gray ? 8 : 24;
  const int64_t rowBytes = paddedRowBytes(int64_t{bitsPerPixel} * width);
  const int32_t pixelOffset = kHeaderBytes + (gray ? kGrayPaletteEntries * kPaletteEntryBytes : 0);

  std::string head = headerBytes(width, height, bitsPerPixel, pixelOffset, rowBytes);
  for (int32_t i = 0; gray && i < kGrayPaletteEntries; ++i) {
    const auto level = static_cast<char>(i);
    head += {level, level, level, '\0'};
  }
  out.writeBytes(head.data(), static_cast<int64_t>(head.size()));

  // Colour pixels are written from the components of 32-bit pixels as RGB, the alpha dropped.
  const egr_PixelType componentType = bitmap.bitsPerPixel() == 32 ? egr_LONG_RGB : pixelType;
  std::string line(static_cast<size_t>(rowBytes), '\0');
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* pixels = bitmap.row(y);
    if (gray) {
      std::copy_n(pixels, width, line.begin());
    } else {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t red, green, blue, alpha;
        egr_decompose(componentType, static_cast<uint32_t>(bitmap.getPixel(x, y)), red, green, blue,
                      alpha);
        line[3 * x] = static_cast<char>(blue);
        line[3 * x + 1] = static_cast<char>(green);
        line[3 * x + 2] = static_cast<char>(red);
      }
    }
    out.writeBytes(line.data(), rowBytes);
  }
}

void egr_Bmp::read(esm_InStream& in, egr_Bitmap& bitmap) const {
  uint8_t headerData[kHeaderBytes];
  in.readBytes(headerData, kHeaderBytes);
  const Header header = parseHeader(headerData);
  if (header.type != kMagic)
    fail(ert_format("%s: wrong magic number, file is not bmp type", kReadSignature));
  if (header.infoSize != kInfoHeaderBytes) {
    fail(ert_format("%s: wrong size of info header (%d != %d)", kReadSignature, header.infoSize,
                    kInfoHeaderBytes));
  }
  if (header.planes != 1) {
    fail(ert_format("%s: more than one color plane (%d)", kReadSignature, header.planes));
  }
  if (header.compression != 0) {
    fail(ert_format("%s: compressed bitmaps are not supported", kReadSignature));
  }
  const int32_t bits = header.bitsPerPixel;
  if (bits != 1 && bits != 4 && bits != 8 && bits != 24) {
    fail(ert_format(
        "esm_InStream& egr_Bmp::read24Bit( esm_InStream& inA, egr_Bitmap& bitmapA ): wrong color "
        "depth (%d)",
        bits));
  }
  // A negative width has no rows to make, and the smallest height no size once made positive.
  if (header.width < 0 || header.height == INT32_MIN) {
    fail(ert_format("%s: invalid size %d x %d", kReadSignature, header.width, header.height));
  }

  // The palette has 2^bits entries, of which the file may store fewer; the others are black.
  std::vector<uint32_t> palette;
  int64_t position = kHeaderBytes;
  if (bits <= kMaxPaletteBits) {
    const int32_t entries = 1 << bits;
    const int32_t stored =
        header.coloursUsed > 0 && header.coloursUsed < static_cast<uint32_t>(entries)
            ? static_cast<int32_t>(header.coloursUsed)
            : entries;
    in.checkCount(stored, kPaletteEntryBytes);
    std::vector<uint8_t> entryBytes(static_cast<size_t>(stored) * kPaletteEntryBytes);
    in.readBytes(entryBytes.data(), static_cast<int64_t>(entryBytes.size()));
    palette.assign(static_cast<size_t>(entries), 0);
    for (int32_t i = 0; i < stored; ++i) {
      const uint8_t* entry = &entryBytes[static_cast<size_t>(i) * kPaletteEntryBytes];
      palette[i] = (uint32_t{entry[2]} << 16) | (uint32_t{entry[1]} << 8) | entry[0];
    }
    position += int64_t{stored} * kPaletteEntryBytes;
  }
  // Pixels may start after a gap.
  if (header.pixelOffset > position) {
    const int64_t gap = header.pixelOffset - position;
    in.checkCount(gap);
    std::vector<uint8_t> skipped(static_cast<size_t>(gap));
    in.readBytes(skipped.data(), gap);
  }

  const int32_t width = header.width;
  const int32_t height = std::abs(header.height);
  const bool bottomUp = header.height > 0;
  const int64_t rowBytes = paddedRowBytes(int64_t{bits} * width);
  if (rowBytes > 0) in.checkCount(height, rowBytes);  // the rows must all be there

  bool gray = bits == 8;
  for (const uint32_t entry : palette) {
    gray = gray && entry == (entry & 0xFF) * 0x010101;
  }
  bitmap.create(gray ? egr_BYTE_GRAY : egr_LONG_RGB, width, height);
  std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
  for (int32_t i = 0; i < height; ++i) {
    in.readBytes(line.data(), rowBytes);
    uint8_t* pixels = bitmap.row(bottomUp ? height - 1 - i : i);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t value = filePixel(line.data(), x, bits, palette);
      if (gray) {
        egr_pixels::Bytes::set(pixels, x, value);
      } else {
        egr_pixels::Longs::set(pixels, x, value);
      }
    }
  }
}

}  // namespace pictor
