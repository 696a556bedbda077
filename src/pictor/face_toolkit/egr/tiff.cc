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

struct Entry {
  uint16_t tag;
  uint16_t type;
  uint32_t count;
  uint32_t value;       // in the machine's order, as a LONG
  uint16_t shortValue;  // the SHORT in the value's first two bytes
};

// One file in memory, and the interpretation of its directory. The steps of a reading (the header,
// the entries, resolving an offset and copying from it, the byte order, the file size, the colour
// map) and its state live here rather than on egr_Tiff, so that nothing of one file outlasts its
// read; an offset is resolved and its bytes checked in one step.
class TiffReader {
 public:
  explicit TiffReader(egr_Bitmap& bitmap) : bitmapE(bitmap) {}

  void read(esm_InStream& in) {
    const uint32_t directoryOffset = readHeader(in);
    // The bytes before such a directory would be a negative count.
    if (directoryOffset < kHeaderBytes) {
      throw ert_Error(
          "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): image file "
          "directory at offset %u overlaps the header",
          directoryOffset);
    }
    preE = readBlock(in, int64_t{directoryOffset} - kHeaderBytes);
    const std::vector<uint8_t> count = readBlock(in, 2);
    const uint16_t entries = load<uint16_t>(count.data());
    in.checkCount(entries, kEntryBytes);
    const std::vector<uint8_t> directory = readBlock(in, int64_t{entries} * kEntryBytes + 4);
    for (int32_t i = 0; i < entries; ++i) entriesE.push_back(parse(&directory[i * kEntryBytes]));
    const uint32_t next = load<uint32_t>(&directory[entries * kEntryBytes]);
    if (next != 0) {
      throw ert_Error(
          "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): stream contains more "
          "than one image file directory (%d) and is most probably messed up",
          static_cast<int32_t>(next));
    }
    postStartE = int64_t{directoryOffset} + 2 + int64_t{entries} * kEntryBytes + 4;
    postE = readBlock(in, postSize(in));
    for (const Entry& entry : entriesE) interpret(entry);
    checkComplete();
  }

 private:
  template <class T>
  T load(const uint8_t* bytes) const {
    return swapE ? base::LoadBigEndian<T>(bytes) : base::LoadLittleEndian<T>(bytes);
  }

  static std::vector<uint8_t> readBlock(esm_InStream& in, int64_t size) {
    in.checkCount(size);
    std::vector<uint8_t> block(static_cast<size_t>(size));
    in.readBytes(block.data(), size);
    return block;
  }

  uint32_t readHeader(esm_InStream& in) {
    uint8_t header[kHeaderBytes];
    in.readBytes(header, kHeaderBytes);
    if (header[0] != 'I' && header[0] != 'M') badMagic();
    swapE = header[0] == 'M';
    if (load<uint16_t>(header + 2) != kVersion) badMagic();
    return load<uint32_t>(header + 4);
  }

  [[noreturn]] static void badMagic() {
    throw ert_Error("egr_Tiff::readHeader: wrong magic number, file is not in TIFF format");
  }

  // A SHORT lies in the first two bytes of the value, whatever the byte order.
  Entry parse(const uint8_t* bytes) const {
    return {load<uint16_t>(bytes), load<uint16_t>(bytes + 2), load<uint32_t>(bytes + 4),
            load<uint32_t>(bytes + 8), load<uint16_t>(bytes + 8)};
  }

  // The bytes after the directory: up to the size that tag 37502 gives, or to the stream's end.
  // The end is what remains of the stream, not its length, so that a file that begins further on
  // in a stream is not read past that end. A size that ends inside the directory, which would be
  // a negative count, is refused.
  int64_t postSize(esm_InStream& in) const {
    for (const Entry& entry : entriesE) {
      if (entry.tag != kFileSize) continue;
      const int64_t size = int64_t{entry.value} - postStartE;
      if (size < 0) {
        throw ert_Error(
            "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): file size %u ends "
            "inside the image file directory",
            entry.value);
      }
      return size;
    }
    return in.remaining();
  }

  // Finds `size` bytes at a file offset in one of the two stretches.
  const uint8_t* at(int64_t offset, int64_t size) const {
    const std::vector<uint8_t>& region = offset < postStartE ? preE : postE;
    const int64_t start = offset < postStartE ? kHeaderBytes : postStartE;
    const auto regionSize = static_cast<int64_t>(region.size());
    if (offset < postStartE && (offset < start || offset - start >= regionSize)) {
      throw ert_Error(
          "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    "
          "offset                 = %d\n    start of pre IFD data  = %d\n    size of pre IFD data  "
          " = %d\n    start of post IFD data = %d",
          offset, kHeaderBytes, preE.size(), postStartE);
    }
    if (offset >= postStartE && offset - start >= regionSize) {
      throw ert_Error(
          "void egr_Tiff::memSeek( int32 offsetA ): offset points to unresolvable position:\n    "
          "offset                 = %d\n    start of post IFD data = %d\n    size of post IFD "
          "data  = %d\n",
          offset, postStartE, postE.size());
    }
    if (size > regionSize - (offset - start)) {
      throw ert_Error(
          "void egr_Tiff::readFromMemory( char* bufferA, int32 numberOfBytesA ): end of data "
          "region is not resolvable: \n    endPtr                 = %d\n    start of pre IFD data "
          " = %d\n    end of pre IFD data   = %d\n    start of post IFD data = %d\n    end of post "
          "IFD data  = %d",
          offset + size - 1, kHeaderBytes, kHeaderBytes + static_cast<int64_t>(preE.size()) - 1,
          postStartE, postStartE + static_cast<int64_t>(postE.size()) - 1);
    }
    return region.data() + (offset - start);
  }

  void interpret(const Entry& entry) {
    const uint32_t number = entry.type == egr_TIFF_SHORT ? entry.shortValue : entry.value;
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
        if (entry.shortValue != 1) {
          throw ert_Error("egr_Tiff::parseEntry: image is compressed using compression type %d",
                          entry.shortValue);
        }
        break;
      case kPhotometric:
        createBitmap(entry.shortValue);
        break;
      case kStripOffsets:
        readStripOffsets(entry);
        break;
      case kRowsPerStrip:
        rowsPerStripE = number;
        break;
      case kStripByteCounts:
        readPlainStrips();
        break;
      case kColorMap:
        readPaletteImage(entry);
        break;
      default:
        break;
    }
  }

  void checkBitsPerSample(const Entry& entry) const {
    if (entry.count == 1) {
      if (entry.shortValue != kBitsPerSample) {
        throw ert_Error("egr_Tiff::parseEntry: image has different color depth, %d != %d",
                        entry.shortValue, kBitsPerSample);
      }
      return;
    }
    if (entry.count != 3) {
      throw ert_Error("egr_Tiff::parseEntry: unhandled number of bits per sample entries (%d)",
                      entry.count);
    }
    const uint8_t* values = at(entry.value, 3 * 2);
    for (int32_t i = 0; i < 3; ++i) {
      const uint16_t bits = load<uint16_t>(values + 2 * i);
      if (bits != kBitsPerSample) {
        throw ert_Error(
            "egr_Tiff::parseEntry: different color depth in components of 24-bit bitmap, "
            "component: %d has color depth: %d instead of %d",
            i, bits, kBitsPerSample);
      }
    }
  }

  // The bitmap is made from the size already seen, which TIFF's ascending tag order puts first.
  void createBitmap(uint32_t photometric) {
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
      throw ert_Error("egr_Tiff::parseEntry: image of %u x %u pixels is larger than the file",
                      widthE, heightE);
    }
    bitmapE.create(pixelType, static_cast<int32_t>(widthE), static_cast<int32_t>(heightE));
    createdE = true;
  }

  void readStripOffsets(const Entry& entry) {
    if (entry.type != egr_TIFF_LONG) {
      throw ert_Error("parseEntry: only LONG is supported for strip offset array, type was %d",
                      entry.type);
    }
    stripOffsetsE.clear();
    if (entry.count <= 1) {
      if (entry.count == 1) stripOffsetsE.push_back(entry.value);
      return;
    }
    const uint8_t* values = at(entry.value, int64_t{entry.count} * 4);
    for (uint32_t i = 0; i < entry.count; ++i)
      stripOffsetsE.push_back(load<uint32_t>(values + 4 * i));
  }

  // Fills the rows not yet read, strip by strip: row(out, in) makes one bitmap row from
  // `rowBytes` bytes of the file.
  void requireBitmap() const {
    if (createdE) return;
    const egr_PixelType pixelType = bitmapE.pixelType();
    if (pixelType != egr_BYTE_GRAY && pixelType != egr_LONG_RGB) {
      throw ert_Error("egr_Tiff::parseEntry: used pixel type '%s' is not supported",
                      egr_string(pixelType));
    }
    // A grey or colour bitmap from before has a size that this file never gave: its rows would be
    // filled from strips of another image.
    throw ert_Error("egr_Tiff::parseEntry: strips before photometric interpretation");
  }

  template <class Row>
  void readStrips(int64_t rowBytes, Row row) {
    for (const uint32_t offset : stripOffsetsE) {
      const uint32_t left = static_cast<uint32_t>(bitmapE.height() - rowsReadE);
      const uint32_t rows = std::min(left, rowsPerStripE);
      const uint8_t* strip = at(offset, int64_t{rows} * rowBytes);
      for (uint32_t j = 0; j < rows; ++j) {
        row(bitmapE.row(rowsReadE), strip + j * rowBytes);
        ++rowsReadE;
      }
    }
  }

  // Grey bytes, or red, green and blue bytes, as they stand.
  void readPlainStrips() {
    requireBitmap();
    if (paletteE) return;  // palette pixels come with the colour map
    const int32_t width = bitmapE.width();
    if (bitmapE.pixelType() == egr_BYTE_GRAY) {
      readStrips(width, [width](uint8_t* out, const uint8_t* in) { std::copy_n(in, width, out); });
      return;
    }
    readStrips(int64_t{width} * 3, [width](uint8_t* out, const uint8_t* in) {
      for (int32_t x = 0; x < width; ++x, in += 3) {
        egr_pixels::Longs::set(out, x, (uint32_t{in[0]} << 16) | (uint32_t{in[1]} << 8) | in[2]);
      }
    });
  }

  // 256 red, then green, then blue 16-bit levels, of which the high bytes are kept.
  void readPaletteImage(const Entry& entry) {
    if (!paletteE) {
      throw ert_Error("egr_Tiff::parseEntry: colormap without correct photometric interpretation");
    }
    if (entry.count != 3 * kPaletteSize) {
      throw ert_Error("egr_Tiff::parseEntry: wrong number of palette entries (%d)", entry.count);
    }
    const uint8_t* levels = at(entry.value, 3 * kPaletteSize * 2);
    uint32_t palette[kPaletteSize];
    for (int32_t i = 0; i < kPaletteSize; ++i) {
      const auto high = [&](int32_t plane) {
        return uint32_t{load<uint16_t>(levels + 2 * (plane * kPaletteSize + i))} >> 8;
      };
      palette[i] = (high(0) << 16) | (high(1) << 8) | high(2);
    }
    requireBitmap();
    const int32_t width = bitmapE.width();
    readStrips(width, [&palette, width](uint8_t* out, const uint8_t* in) {
      for (int32_t x = 0; x < width; ++x) egr_pixels::Longs::set(out, x, palette[in[x]]);
    });
  }

  void checkComplete() const {
    if (!createdE) {
      throw ert_Error(
          "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): no "
          "photometric interpretation");
    }
    // Strips that cover fewer rows than the image has would leave the other rows undefined and
    // the file taken as read.
    if (rowsReadE < bitmapE.height()) {
      throw ert_Error(
          "void egr_Tiff::read( esm_InStream& inA, egr_Bitmap& bitmapA ): the strips hold %d of "
          "%d rows",
          rowsReadE, bitmapE.height());
    }
  }

  egr_Bitmap& bitmapE;
  bool swapE = false;
  std::vector<uint8_t> preE;   // file bytes 8 ... directory offset - 1
  std::vector<uint8_t> postE;  // the bytes after the directory
  int64_t postStartE = 0;
  std::vector<Entry> entriesE;
  uint32_t widthE = 0;
  uint32_t heightE = 0;
  bool widthSeenE = false;
  bool heightSeenE = false;
  bool paletteE = false;
  bool createdE = false;
  std::vector<uint32_t> stripOffsetsE;
  uint32_t rowsPerStripE = UINT32_MAX;  // all rows in one strip
  int32_t rowsReadE = 0;
};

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

void egr_Tiff::read(esm_InStream& in, egr_Bitmap& bitmap) const { TiffReader(bitmap).read(in); }

}  // namespace pictor
