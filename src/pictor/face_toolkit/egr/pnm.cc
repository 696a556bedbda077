#include "pictor/face_toolkit/egr/pnm.h"

#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/egr/pixel_access.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

constexpr int32_t kMaxDigits = 1024;
constexpr uint8_t kLastBlankByte = 32;  // blanks and control bytes end a number
constexpr uint8_t kCarriageReturn = 13;
constexpr int32_t kRgbBytes = 3;

// The error frame of the codecs' writers: the function, where it failed, and the message. The
// place is the one these messages have always named, file and line together, so that the texts
// stay those that logs and callers know; it is not this file's own.
[[noreturn]] void throwFramed(const char* function, const char* file, int32_t line,
                              const char* message) {
  throw ert_Error("Function: %s\nFile    : %s\nLine    : %d\nMessage : %s\n", function, file, line,
                  message);
}

bool hasMagic(esm_InStream& in, char digit) {
  char magic[2] = {};
  return in.peek(magic, 1, 2) == 2 && (magic[0] == 'P' || magic[0] == 'p') && magic[1] == digit;
}

struct Header {
  int32_t width;
  int32_t height;
};

// The magic, width, height, maximum value and one separating byte; a carriage return takes one
// more byte with it.
Header readHeader(esm_InStream& in, char digit, const char* signature, const char* format) {
  if (!hasMagic(in, digit)) {
    throw ert_NotImplementedError("%s ): This is not a binary %s file", signature, format);
  }
  in.get();
  in.get();
  int32_t numbers[3];
  for (int32_t& number : numbers) {
    in.skipWhiteSpace();
    number = egr_Pgm::readNumber(in);
    if (number < 0) throw ert_NotImplementedError("%s ): Corrupt %s header", signature, format);
  }
  if (in.get() == kCarriageReturn) in.get();
  return {numbers[0], numbers[1]};
}

void writeHeader(esm_OutStream& out, char digit, const egr_Bitmap& bitmap) {
  const std::string header =
      ert_format("P%c\n#\n%d %d\n255\n", digit, bitmap.width(), bitmap.height());
  out.writeBytes(header.data(), static_cast<int64_t>(header.size()));
}

constexpr const char* kPgmRead =
    "esm_InStream& egr_Pgm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const";
constexpr const char* kPpmRead =
    "esm_InStream& egr_Ppm::read( esm_InStream& inA, egr_Bitmap& bitmapA ) const";

}  // namespace

const ebs_ClassId& egr_Pgm::classId() {
  static const ebs_ClassId& record = ebs_classId("egr_Pgm");
  return record;
}

bool egr_Pgm::canRead(esm_InStream& in) { return hasMagic(in, '5'); }

int32_t egr_Pgm::readNumber(esm_InStream& in) {
  int64_t value = 0;
  int32_t digits = 0;
  while (!in.eof()) {
    const uint8_t byte = in.get();
    if (byte >= '0' && byte <= '9') {
      if (++digits > kMaxDigits) return -1;
      value = value * 10 + (byte - '0');
      // A number past the int32 range has no value to give: it is corrupt, as one of too many
      // digits is, rather than wrapped round.
      if (value > INT32_MAX) return -1;
    } else if (byte == '#') {
      in.putBack(byte);
      in.skipWhiteSpace();
    } else if (byte <= kLastBlankByte) {
      in.putBack(byte);
      break;
    } else {
      return -1;
    }
  }
  return static_cast<int32_t>(value);
}

esm_OutStream& egr_Pgm::write(esm_OutStream& out, const egr_Bitmap& bitmap) const {
  if (bitmap.pixelType() != egr_BYTE_GRAY) {
    throwFramed(
        "esm_OutStream& egr_Pgm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const",
        "vision/ardel_legacy/Kernel/common/src/Graphics/Pgm", 250,
        "ERROR.Attempting to write non-greyscale bitmap");
  }
  writeHeader(out, '5', bitmap);
  for (int32_t y = 0; y < bitmap.height(); ++y) out.writeBytes(bitmap.row(y), bitmap.width());
  return out;
}

esm_InStream& egr_Pgm::read(esm_InStream& in, egr_Bitmap& bitmap) const {
  const Header header = readHeader(in, '5', kPgmRead, "PGM");
  // A damaged header can claim far more pixels than the stream holds; the stream refuses it
  // before the bitmap is re-created for them.
  in.checkCount(int64_t{header.width} * header.height);
  bitmap.create(egr_BYTE_GRAY, header.width, header.height, egr_Bitmap::kDefaultAlignExp);
  // Rows of a width divisible by four have no padding and come in one block.
  if (bitmap.bytesPerRow() == bitmap.width()) {
    in.readBytes(bitmap.data(), bitmap.size());
  } else {
    for (int32_t y = 0; y < bitmap.height(); ++y) in.readBytes(bitmap.row(y), bitmap.width());
  }
  return in;
}

const ebs_ClassId& egr_Ppm::classId() {
  static const ebs_ClassId& record = ebs_classId("egr_Ppm");
  return record;
}

bool egr_Ppm::canRead(esm_InStream& in) { return hasMagic(in, '6'); }

esm_OutStream& egr_Ppm::write(esm_OutStream& out, const egr_Bitmap& bitmap) const {
  if (bitmap.pixelType() != egr_LONG_RGB) {
    throwFramed(
        "esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const",
        "vision/ardel_legacy/Kernel/common/src/Graphics/Ppm", 249,
        "ERROR.Attempting to write improper bitmap");
  }
  if (bitmap.alignExp() != egr_Bitmap::kDefaultAlignExp) {
    throw ert_NotImplementedError(
        "esm_OutStream& egr_Ppm::write( esm_OutStream& outA, const egr_Bitmap& bitmapA ) const: "
        "Handling of alignment exponents != 2 not implemented");
  }
  writeHeader(out, '6', bitmap);
  const int64_t pixels = int64_t{bitmap.width()} * bitmap.height();
  std::vector<uint8_t> bytes(static_cast<size_t>(pixels * kRgbBytes));
  for (int64_t i = 0; i < pixels; ++i) {
    const uint32_t value = egr_pixels::Longs::get(bitmap.data(), i);
    bytes[kRgbBytes * i] = static_cast<uint8_t>(value >> 16);
    bytes[kRgbBytes * i + 1] = static_cast<uint8_t>(value >> 8);
    bytes[kRgbBytes * i + 2] = static_cast<uint8_t>(value);
  }
  out.writeBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  return out;
}

esm_InStream& egr_Ppm::read(esm_InStream& in, egr_Bitmap& bitmap) const {
  const Header header = readHeader(in, '6', kPpmRead, "PPM");
  const int64_t pixels = int64_t{header.width} * header.height;
  in.checkCount(pixels, kRgbBytes);  // as for PGM
  bitmap.create(egr_LONG_RGB, header.width, header.height, egr_Bitmap::kDefaultAlignExp);
  std::vector<uint8_t> bytes(static_cast<size_t>(pixels * kRgbBytes));
  in.readBytes(bytes.data(), static_cast<int64_t>(bytes.size()));
  // Four-byte pixels fill four-byte rows without gaps.
  for (int64_t i = 0; i < pixels; ++i) {
    const uint8_t* rgb = &bytes[kRgbBytes * i];
    egr_pixels::Longs::set(bitmap.data(), i,
                           (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
  }
  return in;
}

}  // namespace pictor
