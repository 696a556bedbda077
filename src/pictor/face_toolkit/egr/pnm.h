// The binary portable graymap and pixmap files (P5 and P6): 8-bit grey images as egr_BYTE_GRAY
// bitmaps and 8-bit RGB images as egr_LONG_RGB bitmaps. The stated maximum value is read but
// samples are always single bytes.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egr/bitmap.h"

namespace pictor {

class egr_Pgm {
 public:
  static const ebs_ClassId& classId();

  // Whether the next two bytes, which stay in the stream, are "P5" or "p5".
  static bool canRead(esm_InStream& in);

  // A header number: its decimal digits up to the next blank or control byte, which stays in the
  // stream. '#' comments may interrupt it. Returns -1 for more than 1024 digits, a value beyond
  // int32 or another byte.
  static int32_t readNumber(esm_InStream& in);

  // Throws ert_Error for a bitmap that is not egr_BYTE_GRAY, before writing anything.
  esm_OutStream& write(esm_OutStream& out, const egr_Bitmap& bitmap) const;

  // Re-creates the bitmap. A stream without the magic or with a corrupt header throws
  // ert_NotImplementedError, one with too few pixels a parse error.
  esm_InStream& read(esm_InStream& in, egr_Bitmap& bitmap) const;
};

class egr_Ppm {
 public:
  static const ebs_ClassId& classId();

  // Whether the next two bytes, which stay in the stream, are "P6" or "p6".
  static bool canRead(esm_InStream& in);

  // Throws for a bitmap that is not egr_LONG_RGB with alignment exponent 2, before writing
  // anything. The alpha byte is not written.
  esm_OutStream& write(esm_OutStream& out, const egr_Bitmap& bitmap) const;

  // As egr_Pgm::read.
  esm_InStream& read(esm_InStream& in, egr_Bitmap& bitmap) const;
};

}  // namespace pictor
