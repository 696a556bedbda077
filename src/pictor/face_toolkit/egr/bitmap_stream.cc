// The stream forms of a bitmap: its own text and binary forms, and the image files that the image
// io types stand for.
#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/egr/bitmap.h"
#include "pictor/face_toolkit/egr/bmp.h"
#include "pictor/face_toolkit/egr/pnm.h"
#include "pictor/face_toolkit/egr/tiff.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kVersion = 100;
constexpr int32_t kJpegQuality = 95;

constexpr const char* kWriteSignature = "egr_Bitmap::write( esm_OutStream& outA ) const";
constexpr const char* kReadSignature = "esm_InStream& egr_Bitmap::read(  esm_InStream& inA )";

}  // namespace

void egr_Bitmap::write(esm_OutStream& out) const {
  switch (out.ioType()) {
    case esm_IO_ASCII:
      writeText(out);
      return;
    case esm_IO_BINARY:
      writeBinary(out);
      return;
    case esm_IO_TIFF:
      writeTiff(out, false);
      return;
    case esm_IO_BMP:
      egr_Bmp().write(out, *this);
      return;
    case esm_IO_JPEG:
      writeJpg(out, kJpegQuality);
      return;
    case esm_IO_TIFF_LZW:
      throw esm_Error("%s:\nCreation of LZW image types is diabled", kWriteSignature);
    case esm_IO_GIF:
      throw ert_NotImplementedError(
          "esm_OutStream& egr_Bitmap::write(esm_OutStream& outA ) const: GIF format is not "
          "supported yet ");
    case esm_IO_PNG:
      throw ert_NotImplementedError(
          "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: PNG format is not "
          "supported");
    case esm_IO_PGM:
    case esm_IO_PPM: {
      const bool pgm = out.ioType() == esm_IO_PGM;
      if (pixelTypeE != (pgm ? egr_BYTE_GRAY : egr_LONG_RGB)) {
        throw ert_Error(
            "esm_OutStream& egr_Bitmap::write( esm_OutStream& outA ) const: %s format does not "
            "support writing bitmap of pixeltype '%s'",
            pgm ? "pgm" : "ppm", egr_string(pixelTypeE));
      }
      if (pgm) {
        egr_Pgm().write(out, *this);
      } else {
        egr_Ppm().write(out, *this);
      }
      return;
    }
    default:
      throw esm_Error("%s: unsupported io type", kWriteSignature);
  }
}

void egr_Bitmap::read(esm_InStream& in) {
  switch (in.ioType()) {
    case esm_IO_ASCII:
      readText(in);
      return;
    case esm_IO_BINARY:
      readBinary(in);
      return;
    case esm_IO_TIFF:
      egr_Tiff().read(in, *this);
      return;
    case esm_IO_BMP:
      egr_Bmp().read(in, *this);
      return;
    case esm_IO_GIF:
      throw ert_NotImplementedError("%s: not implemented for GIF format", kReadSignature);
    case esm_IO_PNG:
      throw ert_NotImplementedError(
          "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for PNG format");
    case esm_IO_PGM:
      if (!egr_Pgm::canRead(in)) {
        throw ert_NotImplementedError(
            "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type "
            "esm_IO_PGM");
      }
      egr_Pgm().read(in, *this);
      return;
    case esm_IO_PPM:
      if (!egr_Ppm::canRead(in)) {
        throw ert_NotImplementedError(
            "esm_InStream& egr_Bitmap::read( esm_InStream& inA ): not implemented for io type "
            "esm_IO_PPM");
      }
      egr_Ppm().read(in, *this);
      return;
    default:
      throw ert_NotImplementedError("%s: not implemented for given io type", kReadSignature);
  }
}

esm_OutStream& egr_Bitmap::writeJpg(esm_OutStream&, int32_t) const {
  throw ert_NotImplementedError(
      "esm_OutStream& egr_Bitmap::writeJpg( esm_OutStream& outA, int32 qualityA ) const: not "
      "implemented for given io type");
}

esm_OutStream& egr_Bitmap::writeTiff(esm_OutStream& out, bool lzwCompressed) const {
  if (lzwCompressed) {
    throw esm_Error(
        "esm_OutStream& egr_Bitmap::writeTiff( esm_OutStream& outA, bool lzwCmprA ) "
        "const:\nCreation of LZW image types is diabled");
  }
  egr_Tiff().write(out, *this, false);
  return out;
}

// Text: the geometry as labelled lines, then "array =" and one line of numbers per row. Each pixel
// is getPixel's value as an unsigned number, so 16-bit pixels appear sign-extended.
void egr_Bitmap::writeText(esm_OutStream& out) const {
  out.label("egr_Bitmap version = ") << ebs_Version(kVersion);
  out.label("\n");
  out.field("width =              ", widthE);
  out.field("height =             ", heightE);
  out.field("pixel type =         ", pixelTypeE);
  out.field("alignment exponent = ", alignExpE);
  out.label("array =              ");
  for (int32_t y = 0; y < heightE; ++y) {
    for (int32_t x = 0; x < widthE; ++x) {
      out << static_cast<uint32_t>(getPixel(x, y));
      out.label(" ");
    }
    out.label("\n");
  }
}

void egr_Bitmap::readText(esm_InStream& in) {
  in.label("egr_Bitmap version =");
  const ebs_Version stored = in.value<ebs_Version>();
  ebs_Version(kVersion).checkNewer(stored, staticClassId());
  const auto width = in.label("width =").value<int32_t>();
  const auto height = in.label("height =").value<int32_t>();
  const auto pixelType = in.label("pixel type =").value<egr_PixelType>();
  const auto alignExp = in.label("alignment exponent =").value<int32_t>();
  in.label("array =");
  // The geometry is checked, and the pixels counted against what the stream still holds, before
  // the bitmap is re-created: a damaged stream neither makes a bitmap for pixels it lacks nor
  // leaves this one half read.
  egr_Bitmap layout;
  layout.setGeometry(pixelType, width, height, alignExp);
  in.checkCount(int64_t{width} * height);
  create(pixelType, width, height, alignExp);
  for (int32_t y = 0; y < heightE; ++y) {
    for (int32_t x = 0; x < widthE; ++x) setPixel(x, y, in.value<uint32_t>());
  }
}

// Binary: the version, the geometry as int32 values and the whole pixel memory, row padding
// included. 16- and 32-bit pixels are little-endian in memory already.
void egr_Bitmap::writeBinary(esm_OutStream& out) const {
  out << kVersion << widthE << heightE << static_cast<int32_t>(pixelTypeE) << alignExpE;
  out.writeBytes(data(), size());
}

void egr_Bitmap::readBinary(esm_InStream& in) {
  const ebs_Version stored = in.value<ebs_Version>();
  ebs_Version(kVersion).checkNewer(stored, staticClassId());
  const auto width = in.value<int32_t>();
  const auto height = in.value<int32_t>();
  const auto pixelType = static_cast<egr_PixelType>(in.value<int32_t>());
  const auto alignExp = in.value<int32_t>();
  // Checked before the bitmap is re-created, as for the text form.
  egr_Bitmap layout;
  layout.setGeometry(pixelType, width, height, alignExp);
  in.checkCount(int64_t{layout.bytesPerRowE} * height);
  create(pixelType, width, height, alignExp);
  in.readBytes(data(), size());
}

}  // namespace pictor
