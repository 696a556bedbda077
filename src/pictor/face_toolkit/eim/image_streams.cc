// The stream forms of the typed images: text, binary, the byte image's 4x4-patch form, and image
// files through a bitmap.
#include <algorithm>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/eim/pixel_image_stream.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

using eim_streams::Binary;
using eim_streams::readSize;

constexpr int32_t kByteVersion = 101;
constexpr int32_t kVersion = 100;
constexpr int32_t kPatchSide = 4;
constexpr int32_t kMaxPatchBytes = 2 + 16;     // bits, min and 16 pixels of 8 bits
constexpr int32_t kMaxPatchImageSide = 32767;  // the patch form stores sizes as int16

bool isImageFile(esm_IOType type, bool reading) {
  return type >= esm_IO_TIFF && type <= (reading ? esm_IO_PPM : esm_IO_PGM);
}

// The number of significant bits of the value.
int32_t bitsOf(uint32_t value) {
  int32_t bits = 0;
  while (value >> bits != 0) ++bits;
  return bits;
}

}  // namespace

void eim_ByteImage::writeImage(esm_OutStream& out) const {
  if (isImageFile(out.ioType(), false)) {
    egr_Bitmap bitmap;
    if (bitmap.pixelType() != egr_BYTE_GRAY) bitmap.create(egr_BYTE_GRAY, 0, 0, bitmap.alignExp());
    convertTo(bitmap).write(out);
    return;
  }
  ebs_Object::write(out);
  if (out.isText()) {
    ebs_version(out, classId(), kByteVersion, false);
    ebs_String name;
    name << compressionTypeE;
    out.field("compression type = ", name.c_str());
    out.field("width = ", widthE);
    out.field("height = ", heightE);
    for (int32_t y = 0; y < heightE; ++y) {
      for (int32_t x = 0; x < widthE; ++x) {
        out << int32_t{at(x, y)};
        out.label(" ");
      }
      out.label("\n");
    }
    return;
  }
  out << kByteVersion << static_cast<uint8_t>(compressionTypeE);
  if (compressionTypeE == eim_UNCOMPRESSED) {
    out << widthE << heightE;
    out.writeBytes(data(), size());
  } else {
    writeCompressed(out);
  }
}

void eim_ByteImage::readImage(esm_InStream& in) {
  if (isImageFile(in.ioType(), true)) {
    egr_Bitmap bitmap;
    bitmap.read(in);
    *this = bitmap;
    return;
  }
  ebs_Object::read(in);
  const bool oldBinary = in.ioType() == esm_IO_BINARY_2 && in.hasOldBinaryHeader();
  const int32_t version =
      oldBinary ? in.value<int16_t>() : ebs_version(in, classId(), kByteVersion, false);
  if (in.isText()) {
    if (version > 100) {
      ebs_String name;
      in.label("compression type =");
      name.readWord(in);
      name >> compressionTypeE;
    }
    readSize(in, *this, 1);
    for (uint8_t& pixel : pixelsE) pixel = static_cast<uint8_t>(in.value<int16_t>());
    return;
  }
  bool patches = false;
  if (version > 100 || in.ioType() == esm_IO_BINARY_2) {
    const auto type = static_cast<eim_CompressionType>(in.value<uint8_t>());
    if (version > 100) compressionTypeE = type;
    patches = version <= 100 || type != eim_UNCOMPRESSED;
  }
  // Only a record that stores its compression type can name one that has no reader. Older
  // records hold patches whatever type the image had before, so they are read as patches rather
  // than refused for a type that they never stored.
  if (patches && version > 100 && compressionTypeE != eim_4x4_PATCH) {
    ebs_String name;
    name << compressionTypeE;
    throw ert_Error(
        "esm_InStream& eim_ByteImage::readCompressed( esm_InStream& inA ): unsupported compression "
        "type '%s'",
        name);
  }
  if (patches) {
    readCompressed(in);
  } else {
    readSize(in, *this, 1);
    in.readBytes(data(), size());
  }
}

// Each 4x4 block, cut at the image's edges, is its minimum and the differences to it in as few
// bits as the largest difference needs, packed from the top bit down.
void eim_ByteImage::writeCompressed(esm_OutStream& out) const {
  if (compressionTypeE != eim_4x4_PATCH) {
    ebs_String name;
    name << compressionTypeE;
    throw ert_Error(
        "esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
        "compressionTypeA ) const : unsupported compression type '%s'",
        name);
  }
  // A larger side would be stored cut to 16 bits, and read back as another image.
  if (widthE > kMaxPatchImageSide || heightE > kMaxPatchImageSide) {
    throw ert_RangeError(
        "esm_OutStream& eim_ByteImage::writeCompressed( esm_OutStream& outA, eim_CompressionType "
        "compressionTypeA ) const : %i x %i pixels do not fit the patch form",
        widthE, heightE);
  }
  const int32_t blocksX = (widthE + kPatchSide - 1) / kPatchSide;
  const int32_t blocksY = (heightE + kPatchSide - 1) / kPatchSide;
  std::vector<uint8_t> records;
  records.reserve(static_cast<size_t>(kMaxPatchBytes) * blocksX * blocksY);
  for (int32_t y0 = 0; y0 < heightE; y0 += kPatchSide) {
    const int32_t y1 = std::min(y0 + kPatchSide, heightE);
    for (int32_t x0 = 0; x0 < widthE; x0 += kPatchSide) {
      const int32_t x1 = std::min(x0 + kPatchSide, widthE);
      uint8_t low = 255;
      uint8_t high = 0;
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          low = std::min(low, at(x, y));
          high = std::max(high, at(x, y));
        }
      }
      const int32_t bits = bitsOf(static_cast<uint32_t>(high - low));
      records.push_back(static_cast<uint8_t>(bits));
      records.push_back(low);
      uint32_t pending = 0;
      int32_t pendingBits = 0;
      for (int32_t y = y0; y < y1 && bits > 0; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          pending = (pending << bits) | static_cast<uint32_t>(at(x, y) - low);
          pendingBits += bits;
          while (pendingBits >= 8) {
            pendingBits -= 8;
            records.push_back(static_cast<uint8_t>(pending >> pendingBits));
          }
        }
      }
      if (pendingBits > 0) records.push_back(static_cast<uint8_t>(pending << (8 - pendingBits)));
    }
  }
  out << static_cast<int16_t>(widthE) << static_cast<int16_t>(heightE);
  out << static_cast<int32_t>(records.size());
  out.writeBytes(records.data(), static_cast<int64_t>(records.size()));
}

// A damaged stream is refused where it would go wrong: a negative side cannot size the image, a
// record of more than 8 bits a pixel would shift past its mask, and records that end early would
// be read past the array.
void eim_ByteImage::readCompressed(esm_InStream& in) {
  const auto width = in.value<int16_t>();
  const auto height = in.value<int16_t>();
  if (width < 0 || height < 0) in.parseError("negative image size %i x %i", width, height);
  const int32_t count = in.readCount(1);
  std::vector<uint8_t> records(static_cast<size_t>(count));
  in.readBytes(records.data(), count);
  // Every block takes at least its two header bytes; fewer cannot fill an image of that size.
  const int64_t blocks =
      int64_t{(width + kPatchSide - 1) / kPatchSide} * ((height + kPatchSide - 1) / kPatchSide);
  if (count < 2 * blocks) {
    in.parseError("%i bytes of 4x4 patches cannot fill %i x %i pixels", count, width, height);
  }
  size(width, height);
  size_t next = 0;
  const auto take = [&]() -> uint8_t {
    if (next >= records.size()) in.parseError("the 4x4 patches end early");
    return records[next++];
  };
  for (int32_t y0 = 0; y0 < heightE; y0 += kPatchSide) {
    const int32_t y1 = std::min(y0 + kPatchSide, heightE);
    for (int32_t x0 = 0; x0 < widthE; x0 += kPatchSide) {
      const int32_t x1 = std::min(x0 + kPatchSide, widthE);
      const int32_t bits = take();
      const uint8_t low = take();
      if (bits > 8) in.parseError("a 4x4 patch of %i bits", bits);
      const uint32_t mask = (1u << bits) - 1;
      uint32_t pending = 0;
      int32_t pendingBits = 0;
      for (int32_t y = y0; y < y1; ++y) {
        for (int32_t x = x0; x < x1; ++x) {
          while (pendingBits < bits) {
            pending = (pending << 8) | take();
            pendingBits += 8;
          }
          pendingBits -= bits;
          at(x, y) = static_cast<uint8_t>(low + ((pending >> pendingBits) & mask));
        }
      }
    }
  }
}

void eim_FloatImage::writeImage(esm_OutStream& out) const {
  eim_streams::writePixelImage(*this, out, Binary::kRawBlock);
}

void eim_FloatImage::readImage(esm_InStream& in) {
  eim_streams::readPixelImage(*this, in, Binary::kRawBlock, sizeof(float));
}

void eim_ComplexImage::writeImage(esm_OutStream& out) const {
  eim_streams::writePixelImage(*this, out, Binary::kEachPixel);
}

void eim_ComplexImage::readImage(esm_InStream& in) {
  eim_streams::readPixelImage(*this, in, Binary::kEachPixel, 2 * sizeof(float));
}

void eim_AbsPhaseImage::writeImage(esm_OutStream& out) const {
  eim_streams::writePixelImage(*this, out, Binary::kEachPixel);
}

void eim_AbsPhaseImage::readImage(esm_InStream& in) {
  eim_streams::readPixelImage(*this, in, Binary::kEachPixel, sizeof(float) + sizeof(int16_t));
}

// Integer images: rows of numbers each followed by a blank in text, a block in binary.
namespace {

template <class Image>
void writeIntegers(const Image& image, esm_OutStream& out) {
  image.ebs_Object::write(out);
  out << ebs_Version(kVersion);
  if (!out.isText()) {
    out << image.width() << image.height();
    out.writeBytes(image.data(), int64_t{image.size()} * sizeof(typename Image::PixelType));
    return;
  }
  out.field("width = ", image.width());
  out.field("height = ", image.height());
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      out << int32_t{image.at(x, y)};
      out.label(" ");
    }
    out.label("\n");
  }
}

template <class Image>
void readIntegers(Image& image, esm_InStream& in) {
  using Pixel = typename Image::PixelType;
  image.ebs_Object::read(in);
  ebs_Version(kVersion).readStored(in, image.classId());
  readSize(in, image, in.isText() ? 1 : sizeof(Pixel));
  if (in.isText()) {
    for (int32_t i = 0; i < image.size(); ++i) image.data()[i] = in.template value<Pixel>();
  } else {
    in.readBytes(image.data(), int64_t{image.size()} * sizeof(Pixel));
  }
}

}  // namespace

void eim_IntImage::writeImage(esm_OutStream& out) const { writeIntegers(*this, out); }
void eim_IntImage::readImage(esm_InStream& in) { readIntegers(*this, in); }
void eim_ShortImage::writeImage(esm_OutStream& out) const { writeIntegers(*this, out); }
void eim_ShortImage::readImage(esm_InStream& in) { readIntegers(*this, in); }

}  // namespace pictor
