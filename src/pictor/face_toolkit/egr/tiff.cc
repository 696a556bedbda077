#include "pictor/face_toolkit/egr/tiff.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/bytes.h"
#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr uint16_t kVersion = 42;
constexpr int32_t kHeaderBytes = 8;
constexpr int32_t kEntryBytes = 12;
constexpr int32_t kBitsPerSample = 8;
constexpr int32_t kPaletteSize = 256;

enum Tag : uint16_t {
  kImageWidth = 256,
  kImageLength = 257,
  kBitsPerSampleTag = 258,
  kCompression = 259,
  kPhotometric = 262,
  kStripOffsets = 273,
  kSamplesPerPixel = 277,
  kRowsPerStrip = 278,
  kStripByteCounts = 279,
  kColorMap = 320,
  kFileSize = 37502,  // private: the length of a file written here
};

enum Photometric : uint32_t { kBlackIsZero = 1, kRgb = 2, kPalette = 3 };

constexpr const char* kRead = "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA )";

std::vector<uint8_t> readBlock(esm_InStream& in, int64_t size) {
  in.checkCount(size);
  std::vector<uint8_t> block(static_cast<size_t>(size));
  in.readBytes(block.data(), size);
  return block;
}

[[noreturn]] void badMagic() {
  throw ert_Error("egr_Tiff::readHeader: wrong magic number, file is not in TIFF format");
}

void appendEntry(std::string& file, uint16_t tag, egr_TiffType type, uint32_t count,
                 uint32_t value) {
  base::AppendLittleEndian(tag, &file);
  base::AppendLittleEndian(static_cast<uint16_t>(type), &file);
  base::AppendLittleEndian(count, &file);
  base::AppendLittleEndian(value, &file);
}

}  // namespace

const ebs_ClassId& egr_Tiff::classId() {
  static const ebs_ClassId& record = ebs_classId("egr_Tiff");
  return record;
}

int32_t egr_Tiff::getTypeLength(egr_TiffType type) {
  switch (type) {
    case egr_TIFF_BYTE:
    case egr_TIFF_ASCII:
    case egr_TIFF_SBYTE:
    case egr_TIFF_UNDEFINED:
      return 1;
    case egr_TIFF_SHORT:
    case egr_TIFF_SSHORT:
      return 2;
    case egr_TIFF_LONG:
    case egr_TIFF_SLONG:
    case egr_TIFF_FLOAT:
      return 4;
    case egr_TIFF_RATIONAL:
    case egr_TIFF_SRATIONAL:
    case egr_TIFF_DOUBLE:
      return 8;
  }
  throw ert_Error(
      "int32 egr_Tiff::getTypeLength( egr_TiffType typeA ): unhandled data type (%d) detected, "
      "detected type length may be wrong",
      static_cast<int32_t>(type));
}

// Grey files have nine entries and the pixels at once behind the directory; RGB files have ten,
// the pixels, and then the three bits-per-sample values of tag 258.
void egr_Tiff::write(esm_OutStream& out, const egr_Bitmap& bitmap, bool lzwCompressed) const {
  if (lzwCompressed) {
    throw ert_NotImplementedError(
        "egr_Tiff::write( esm_OutStream&, const egr_Bitmap&, bool ): lzw compression is not "
        "implemented");
  }
  // Refused before the header is written, so that no stream is left holding the start of a file.
  const egr_PixelType pixelType = bitmap.pixelType();
  if (pixelType != egr_BYTE_GRAY && pixelType != egr_LONG_RGB) {
    throw ert_NotImplementedError("egr_Tiff::write: pixel type '%s' not implemented",
                                  egr_string(pixelType));
  }
  const bool gray = pixelType == egr_BYTE_GRAY;
  const auto width = static_cast<uint32_t>(bitmap.width());
  const auto height = static_cast<uint32_t>(bitmap.height());
  const uint32_t samples = gray ? 1 : 3;
  const uint16_t entries = gray ? 9 : 10;
  const uint32_t pixelOffset = kHeaderBytes + 2 + entries * kEntryBytes + 4;
  const uint32_t pixelBytes = samples * width * height;

  std::string file = "II";
  base::AppendLittleEndian(kVersion, &file);
  base::AppendLittleEndian(static_cast<uint32_t>(kHeaderBytes), &file);
  base::AppendLittleEndian(entries, &file);
  appendEntry(file, kImageWidth, egr_TIFF_LONG, 1, width);
  appendEntry(file, kImageLength, egr_TIFF_LONG, 1, height);
  const uint32_t bitsPlace = pixelOffset + pixelBytes;
  appendEntry(file, kBitsPerSampleTag, egr_TIFF_SHORT, samples, gray ? kBitsPerSample : bitsPlace);
  appendEntry(file, kCompression, egr_TIFF_SHORT, 1, 1);
  appendEntry(file, kPhotometric, egr_TIFF_SHORT, 1, gray ? kBlackIsZero : kRgb);
  appendEntry(file, kStripOffsets, egr_TIFF_LONG, 1, pixelOffset);
  if (!gray) appendEntry(file, kSamplesPerPixel, egr_TIFF_SHORT, 1, samples);
  appendEntry(file, kRowsPerStrip, egr_TIFF_LONG, 1, height);
  appendEntry(file, kStripByteCounts, egr_TIFF_LONG, 1, pixelBytes);
  appendEntry(file, kFileSize, egr_TIFF_LONG, 1, bitsPlace + (gray ? 0 : 3 * 2));
  base::AppendLittleEndian(uint32_t{0}, &file);  // no further directory
  out.writeBytes(file.data(), static_cast<int64_t>(file.size()));

  std::string line(static_cast<size_t>(samples * width), '\0');
  for (int32_t y = 0; y < bitmap.height(); ++y) {
    const uint8_t* pixels = bitmap.row(y);
    if (gray) {
      std::copy_n(pixels, width, line.begin());
    } else {
      for (uint32_t x = 0; x < width; ++x) {
        const uint32_t value = egr_pixels::Longs::get(pixels, x);
        line[3 * x] = static_cast<char>(value >> 16);
        line[3 * x + 1] = static_cast<char>(value >> 8);
        line[3 * x + 2] = static_cast<char>(value);
      }
    }
    out.writeBytes(line.data(), static_cast<int64_t>(line.size()));
  }
  if (!gray) {
    std::string bits;
    for (int32_t i = 0; i < 3; ++i) base::AppendLittleEndian(uint16_t{kBitsPerSample}, &bits);
    out.writeBytes(bits.data(), static_cast<int64_t>(bits.size()));
  }
}

// The whole file is taken into memory first, the stretches before and after the directory, and the
// entries are interpreted then, in the directory's order. What is held of the file is dropped when
// the read ends, however it ends, so that nothing of one file outlasts its read.
void egr_Tiff::read(esm_InStream& in, egr_Bitmap& bitmap) {
  reset();
  struct Release {
    egr_Tiff& tiff;
    ~Release() { tiff.reset(); }
  } release{*this};

  const uint32_t directoryOffset = readHeader(in);
  // The bytes before such a directory would be a negative count.
  if (directoryOffset < kHeaderBytes) {
    throw ert_Error("%s: image file directory at offset %u overlaps the header", kRead,
                    directoryOffset);
  }
  preE = readBlock(in, int64_t{directoryOffset} - kHeaderBytes);
  const std::vector<uint8_t> count = readBlock(in, 2);
  const uint16_t entries = swap16(base::LoadLittleEndian<uint16_t>(count.data()));
  in.checkCount(entries, kEntryBytes);
  const std::vector<uint8_t> directory = readBlock(in, int64_t{entries} * kEntryBytes + 4);
  for (int32_t i = 0; i < entries; ++i) {
    const uint8_t* bytes = &directory[i * kEntryBytes];
    entriesE.push_back({swap16(base::LoadLittleEndian<uint16_t>(bytes)),
                        swap16(base::LoadLittleEndian<uint16_t>(bytes + 2)),
                        swap32(base::LoadLittleEndian<uint32_t>(bytes + 4)),
                        swap32(base::LoadLittleEndian<uint32_t>(bytes + 8))});
  }
  const uint32_t next = swap32(base::LoadLittleEndian<uint32_t>(&directory[entries * kEntryBytes]));
  if (next != 0) {
    throw ert_Error(
        "%s: stream contains more than one image file directory (%d) and is most probably messed "
        "up",
        kRead, static_cast<int32_t>(next));
  }
  postStartE = int64_t{directoryOffset} + 2 + int64_t{entries} * kEntryBytes + 4;
  // A size that ends inside the directory would be a negative count.
  const int64_t size = fileSize(in);
  if (size < postStartE) {
    throw ert_Error("%s: file size %u ends inside the image file directory", kRead,
                    static_cast<uint32_t>(size));
  }
  postE = readBlock(in, size - postStartE);
  for (const egr_TiffEntry& entry : entriesE) parseEntry(entry, bitmap);
  checkComplete(bitmap);
}

void egr_Tiff::reset() {
  swapE = false;
  paletteE = false;
  widthE = 0;
  heightE = 0;
  widthSeenE = false;
  heightSeenE = false;
  createdE = false;
  preE = {};
  postE = {};
  postStartE = 0;
  entriesE = {};
  regionE = nullptr;
  positionE = 0;
  stripOffsetsE = {};
  rowsPerStripE = UINT32_MAX;
  rowsReadE = 0;
}

uint32_t egr_Tiff::readHeader(esm_InStream& in) {
  uint8_t header[kHeaderBytes];
  in.readBytes(header, kHeaderBytes);
  if (header[0] != 'I' && header[0] != 'M') badMagic();
  swapE = header[0] == 'M';
  if (swap16(base::LoadLittleEndian<uint16_t>(header + 2)) != kVersion) badMagic();
  return swap32(base::LoadLittleEndian<uint32_t>(header + 4));
}

uint16_t egr_Tiff::swap16(uint16_t value) const {
  return swapE ? static_cast<uint16_t>((value >> 8) | (value << 8)) : value;
}

uint32_t egr_Tiff::swap32(uint32_t value) const {
  if (!swapE) return value;
  return (value >> 24) | ((value >> 8) & 0xff00u) | ((value << 8) & 0xff0000u) | (value << 24);
}

// The value field's first two bytes are the low half of a little-endian word and the high half of
// a big-endian one.
uint16_t egr_Tiff::shortValue(const egr_TiffEntry& entry) const {
  return static_cast<uint16_t>(swapE ? entry.value >> 16 : entry.value);
}

// The end is the stream's position plus what remains of it, not the stream's length, so that a
// file that begins further on in a stream is not read past that end.
int64_t egr_Tiff::fileSize(esm_InStream& in) const {
  for (const egr_TiffEntry& entry : entriesE) {
    if (entry.tag == kFileSize) return entry.value;
  }
  return postStartE + in.remaining();
}

void egr_Tiff::memSeek(int32_t offset) {
  const int64_t at = offset;
  if (at < postStartE) {
    if (at < kHeaderBytes || at - kHeaderBytes >= static_cast<int64_t>(preE.size())) {
      throw ert_Error(
          "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    "
          "offset                 = %d\n    start of pre IFD data  = %d\n    size of pre IFD data  "
          " = %d\n    start of post IFD data = %d",
          offset, kHeaderBytes, preE.size(), postStartE);
    }
    regionE = &preE;
    positionE = at - kHeaderBytes;
    return;
  }
  if (at - postStartE >= static_cast<int64_t>(postE.size())) {
    throw ert_Error(
        "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    "
        "offset                 = %d\n    start of post IFD data = %d\n    size of post IFD "
        "data  = %d\n",
        offset, postStartE, postE.size());
  }
  regionE = &postE;
  positionE = at - postStartE;
}

void egr_Tiff::readFromMemory(char* buffer, int32_t numberOfBytes) {
  if (regionE == nullptr) {
    throw ert_Error(
        "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): pointer is not "
        "resolvable: \n    dataPtr                = %d\n    start of pre IFD data  = %d\n    end "
        "of pre IFD data   = %d\n    start of post IFD data = %d\n    end of post IFD data  = %d",
        positionE, kHeaderBytes, kHeaderBytes + static_cast<int64_t>(preE.size()) - 1, postStartE,
        postStartE + static_cast<int64_t>(postE.size()) - 1);
  }
  const int64_t start = regionE == &postE ? postStartE : kHeaderBytes;
  const auto regionSize = static_cast<int64_t>(regionE->size());
  if (numberOfBytes < 0 || numberOfBytes > regionSize - positionE) {
    throw ert_Error(
        "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): end of data "
        "region is not resolvable: \n    endPtr                 = %d\n    start of pre IFD data "
        " = %d\n    end of pre IFD data   = %d\n    start of post IFD data = %d\n    end of post "
        "IFD data  = %d",
        start + positionE + numberOfBytes - 1, kHeaderBytes,
        kHeaderBytes + static_cast<int64_t>(preE.size()) - 1, postStartE,
        postStartE + static_cast<int64_t>(postE.size()) - 1);
  }
  std::copy_n(regionE->data() + positionE, numberOfBytes, reinterpret_cast<uint8_t*>(buffer));
  positionE += numberOfBytes;
}

void egr_Tiff::parseEntry(const egr_TiffEntry& entry, egr_Bitmap& bitmap) {
  const uint32_t number = entry.type == egr_TIFF_SHORT ? shortValue(entry) : entry.value;
  switch (entry.tag) {
    case kImageWidth:
      widthE = number;
      widthSeenE = true;
      break;
    case kImageLength:
      heightE = number;
      heightSeenE = true;
      break;
    case kBitsPerSampleTag:
      checkBitsPerSample(entry);
      break;
    case kCompression:
      if (shortValue(entry) != 1) {
        throw ert_Error("egr_Tiff::parseEntry: image is compressed using compression type %d",
                        shortValue(entry));
      }
      break;
    case kPhotometric:
      createBitmap(shortValue(entry), bitmap);
      break;
    case kStripOffsets:
      readStripOffsets(entry);
      break;
    case kRowsPerStrip:
      rowsPerStripE = number;
      break;
    case kStripByteCounts:
      readPlainStrips(bitmap);
      break;
    case kColorMap:
      readColorMap(entry, bitmap);
      break;
    default:
      break;
  }
}

void egr_Tiff::checkBitsPerSample(const egr_TiffEntry& entry) {
  if (entry.count == 1) {
    if (shortValue(entry) != kBitsPerSample) {
      throw ert_Error("egr_Tiff::parseEntry: image has different color depth, %d != %d",
                      shortValue(entry), kBitsPerSample);
    }
    return;
  }
  if (entry.count != 3) {
    throw ert_Error("egr_Tiff::parseEntry: unhandled number of bits per sample entries (%d)",
                    entry.count);
  }
  memSeek(static_cast<int32_t>(entry.value));
  for (int32_t i = 0; i < 3; ++i) {
    uint8_t bytes[2];
    readFromMemory(reinterpret_cast<char*>(bytes), 2);
    const uint16_t bits = swap16(base::LoadLittleEndian<uint16_t>(bytes));
    if (bits != kBitsPerSample) {
      throw ert_Error(
          "egr_Tiff::parseEntry: different color depth in components of 24-bit bitmap, "
          "component: %d has color depth: %d instead of %d",
          i, bits, kBitsPerSample);
    }
  }
}

// The bitmap is made from the size already seen, which TIFF's ascending tag order puts first.
void egr_Tiff::createBitmap(uint32_t photometric, egr_Bitmap& bitmap) {
  egr_PixelType pixelType = egr_LONG_RGB;
  if (photometric == kBlackIsZero) {
    pixelType = egr_BYTE_GRAY;
  } else if (photometric == kPalette) {
    paletteE = true;
  } else if (photometric != kRgb) {
    throw ert_Error(
        "egr_Tiff::parseEntry: TIFF photometric interpretation type (%d) not implemented",
        photometric);
  }
  if (!widthSeenE || !heightSeenE) {
    throw ert_Error("egr_Tiff::parseEntry: photometric interpretation before image size");
  }
  // Every pixel takes at least one byte of the file, so a size beyond that is a damaged or forged
  // header; refusing it keeps such a file from making the bitmap claim more memory than the
  // file could ever fill.
  const uint64_t samples = pixelType == egr_LONG_RGB && !paletteE ? 3 : 1;
  const uint64_t fileBytes = preE.size() + postE.size();
  if (uint64_t{widthE} * heightE > fileBytes / samples) {
    throw ert_Error("egr_Tiff::parseEntry: image of %u x %u pixels is larger than the file", widthE,
                    heightE);
  }
  bitmap.create(pixelType, static_cast<int32_t>(widthE), static_cast<int32_t>(heightE));
  createdE = true;
}

void egr_Tiff::readStripOffsets(const egr_TiffEntry& entry) {
  if (entry.type != egr_TIFF_LONG) {
    throw ert_Error("parseEntry: only LONG is supported for strip offset array, type was %d",
                    entry.type);
  }
  stripOffsetsE.clear();
  if (entry.count <= 1) {
    if (entry.count == 1) stripOffsetsE.push_back(entry.value);
    return;
  }
  memSeek(static_cast<int32_t>(entry.value));
  for (uint32_t i = 0; i < entry.count; ++i) {
    uint8_t bytes[4];
    readFromMemory(reinterpret_cast<char*>(bytes), 4);
    stripOffsetsE.push_back(swap32(base::LoadLittleEndian<uint32_t>(bytes)));
  }
}

void egr_Tiff::requireBitmap(const egr_Bitmap& bitmap) const {
  if (createdE) return;
  const egr_PixelType pixelType = bitmap.pixelType();
  if (pixelType != egr_BYTE_GRAY && pixelType != egr_LONG_RGB) {
    throw ert_Error("egr_Tiff::parseEntry: used pixel type '%s' is not supported",
                    egr_string(pixelType));
  }
  // A grey or colour bitmap from before has a size that this file never gave: its rows would be
  // filled from strips of another image.
  throw ert_Error("egr_Tiff::parseEntry: strips before photometric interpretation");
}

// Fills the rows not yet read, strip by strip: row(out, in) makes one bitmap row from `rowBytes`
// bytes of the file.
template <class Row>
void egr_Tiff::readStrips(egr_Bitmap& bitmap, int64_t rowBytes, Row row) {
  std::vector<uint8_t> line(static_cast<size_t>(rowBytes));
  for (const uint32_t offset : stripOffsetsE) {
    const uint32_t left = static_cast<uint32_t>(bitmap.height() - rowsReadE);
    const uint32_t rows = std::min(left, rowsPerStripE);
    memSeek(static_cast<int32_t>(offset));
    for (uint32_t j = 0; j < rows; ++j) {
      readFromMemory(reinterpret_cast<char*>(line.data()), static_cast<int32_t>(rowBytes));
      row(bitmap.row(rowsReadE), line.data());
      ++rowsReadE;
    }
  }
}

// Grey bytes, or red, green and blue bytes, as they stand.
void egr_Tiff::readPlainStrips(egr_Bitmap& bitmap) {
  requireBitmap(bitmap);
  if (paletteE) return;  // palette pixels come with the colour map
  const int32_t width = bitmap.width();
  if (bitmap.pixelType() == egr_BYTE_GRAY) {
    readStrips(bitmap, width,
               [width](uint8_t* out, const uint8_t* in) { std::copy_n(in, width, out); });
    return;
  }
  readStrips(bitmap, int64_t{width} * 3, [width](uint8_t* out, const uint8_t* in) {
    for (int32_t x = 0; x < width; ++x, in += 3) {
      egr_pixels::Longs::set(out, x, (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]);
    }
  });
}

// 256 red, then green, then blue 16-bit levels, of which the high bytes are kept.
void egr_Tiff::readColorMap(const egr_TiffEntry& entry, egr_Bitmap& bitmap) {
  if (!paletteE) {
    throw ert_Error("egr_Tiff::parseEntry: colormap without correct photometric interpretation");
  }
  if (entry.count != 3 * kPaletteSize) {
    throw ert_Error("egr_Tiff::parseEntry: wrong number of palette entries (%d)", entry.count);
  }
  memSeek(static_cast<int32_t>(entry.value));
  uint8_t levels[3 * kPaletteSize * 2];
  readFromMemory(reinterpret_cast<char*>(levels), sizeof levels);
  uint32_t palette[kPaletteSize];
  for (int32_t i = 0; i < kPaletteSize; ++i) {
    const auto high = [&](int32_t plane) {
      const uint8_t* level = levels + 2 * (plane * kPaletteSize + i);
      return uint32_t{swap16(base::LoadLittleEndian<uint16_t>(level))} >> 8;
    };
    palette[i] = (high(0) << 16) | (high(1) << 8) | high(2);
  }
  requireBitmap(bitmap);
  const int32_t width = bitmap.width();
  readStrips(bitmap, width, [&palette, width](uint8_t* out, const uint8_t* in) {
    for (int32_t x = 0; x < width; ++x) egr_pixels::Longs::set(out, x, palette[in[x]]);
  });
}

void egr_Tiff::checkComplete(const egr_Bitmap& bitmap) const {
  if (!createdE) throw ert_Error("%s: no photometric interpretation", kRead);
  // Strips that cover fewer rows than the image has would leave the other rows undefined and
  // the file taken as read.
  if (rowsReadE < bitmap.height()) {
    throw ert_Error("%s: the strips hold %d of %d rows", kRead, rowsReadE, bitmap.height());
  }
}

}  // namespace pictor
