// Windows bitmap files. Grey bitmaps are written as 8-bit files with a grey-ramp palette, all
// others as 24-bit files. Uncompressed 1-, 4-, 8- and 24-bit files are read, bottom-up or
// top-down: into a grey bitmap when the palette is the 256 greys, else into an egr_LONG_RGB one.
#pragma once

#include "pictor/face_toolkit/egr/bitmap.h"

namespace pictor {

class egr_Bmp {
 public:
  static const ebs_ClassId& classId();

  // Throws ert_NotImplementedError for a bit mask.
  void write(esm_OutStream& out, const egr_Bitmap& bitmap) const;

  // Re-creates the bitmap from the file. A file that is not a BMP of the kinds above, or whose
  // pixels are not all in the stream, throws ert_Error and leaves the bitmap as it was; the
  // reason also goes to ert_printMessage.
  void read(esm_InStream& in, egr_Bitmap& bitmap) const;
};

}  // namespace pictor
