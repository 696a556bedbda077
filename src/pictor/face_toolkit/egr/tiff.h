// Uncompressed baseline TIFF files with one image: 8-bit grey, 24-bit RGB and 8-bit palette
// images are read, grey and RGB bitmaps written.
//
// Object streams are read front to back, so the reader holds the whole file in memory, in the
// stretch before the image file directory and the stretch after it, and resolves every offset
// into one of them. Written files carry the private tag 37502 with the file size, which tells the
// reader where the file ends; without it the file ends with the stream.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egr/bitmap.h"

namespace pictor {

// The field types of a directory entry.
enum egr_TiffType : int32_t {
  egr_TIFF_BYTE = 1,
  egr_TIFF_ASCII = 2,
  egr_TIFF_SHORT = 3,
  egr_TIFF_LONG = 4,
  egr_TIFF_RATIONAL = 5,
  egr_TIFF_SBYTE = 6,
  egr_TIFF_UNDEFINED = 7,
  egr_TIFF_SSHORT = 8,
  egr_TIFF_SLONG = 9,
  egr_TIFF_SRATIONAL = 10,
  egr_TIFF_FLOAT = 11,
  egr_TIFF_DOUBLE = 12,
};

class egr_Tiff {
 public:
  static const ebs_ClassId& classId();

  // The bytes of one value of the type; throws ert_Error for a type outside 1 to 12.
  static int32_t getTypeLength(egr_TiffType type);

  // Throws ert_NotImplementedError for LZW compression or a bitmap that is neither
  // egr_BYTE_GRAY nor egr_LONG_RGB, before writing anything.
  void write(esm_OutStream& out, const egr_Bitmap& bitmap, bool lzwCompressed) const;

  // Re-creates the bitmap from the file: egr_BYTE_GRAY for grey files, egr_LONG_RGB for the
  // others. Every flaw throws ert_Error; the bitmap may then be re-created and partly filled.
  void read(esm_InStream& in, egr_Bitmap& bitmap) const;
};

}  // namespace pictor
