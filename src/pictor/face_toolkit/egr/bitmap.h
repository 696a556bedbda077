// The toolkit's raster: rows of pixels of one egr_PixelType, each row padded to a multiple of
// 2^alignExp bytes. Images move pixels to and from files through it, and it draws simple shapes
// into itself within its clip region, which is always the whole bitmap.
//
// Drawing takes a fill value and stores its low 8, 16 or 32 bits. It draws on 8-, 16- and 32-bit
// bitmaps only: on a bit mask it draws nothing and passes a warning to ert_printMessage.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/egr/pixel_type.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

class ebs_ClassId;
class esm_InStream;
class esm_OutStream;

class egr_Bitmap {
 public:
  static constexpr int32_t kDefaultAlignExp = 2;
  static constexpr int32_t kMaxAlignExp = 16;

  struct ClipRegion {
    int32_t xMin = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;  // exclusive
    int32_t yMax = 0;  // exclusive
  };

  egr_Bitmap() = default;
  egr_Bitmap(const egr_Bitmap& other) { *this = other; }
  virtual ~egr_Bitmap() = default;

  // Becomes a copy of the other bitmap's geometry and its whole memory, row padding included.
  egr_Bitmap& operator=(const egr_Bitmap& other);

  // Same geometry and the same bytes, row padding included.
  bool operator==(const egr_Bitmap& other) const;
  bool operator!=(const egr_Bitmap& other) const { return !(*this == other); }

  static const ebs_ClassId& staticClassId();
  virtual const ebs_ClassId& classId() const;

  // Gives the bitmap this geometry in memory of its own, keeping the old memory and its bytes when
  // it is large enough; new memory is zeroed. Throws ert_RangeError for a negative size or an
  // exponent outside 0 to kMaxAlignExp, and ert_Error when the memory cannot be had.
  void create(egr_PixelType pixelType, int32_t width, int32_t height,
              int32_t alignExp = kDefaultAlignExp);

  // Makes the bitmap a view of the caller's memory, laid out as `create` would, which must outlive
  // it. A later `create` allocates memory of its own.
  void assign(uint8_t* data, egr_PixelType pixelType, int32_t width, int32_t height,
              int32_t alignExp = kDefaultAlignExp);

  // Frees the memory; the geometry stays.
  void clear();

  // The stream forms: the toolkit's text and binary forms, or an image file for the image io
  // types (TIFF, BMP, PGM, PPM). Other io types throw. A read re-creates the bitmap.
  virtual void write(esm_OutStream& out) const;
  virtual void read(esm_InStream& in);

  // JPEG is not written: this always throws ert_NotImplementedError.
  esm_OutStream& writeJpg(esm_OutStream& out, int32_t quality) const;

  // Writes an uncompressed TIFF file of a grey or RGB bitmap; LZW compression is refused.
  esm_OutStream& writeTiff(esm_OutStream& out, bool lzwCompressed) const;

  int32_t width() const { return widthE; }
  int32_t height() const { return heightE; }
  egr_PixelType pixelType() const { return pixelTypeE; }
  int32_t alignExp() const { return alignExpE; }
  int32_t bytesPerRow() const { return bytesPerRowE; }
  int32_t bitsPerPixel() const { return bitsPerPixelE; }
  const ClipRegion& clipRegion() const { return clipE; }

  // height x bytesPerRow bytes, row 0 first.
  uint8_t* data() { return pixelsE.data(); }
  const uint8_t* data() const { return pixelsE.data(); }
  int32_t size() const { return pixelsE.size(); }
  uint8_t* row(int32_t y) { return data() + int64_t{y} * bytesPerRowE; }
  const uint8_t* row(int32_t y) const { return data() + int64_t{y} * bytesPerRowE; }

  // Unchecked pixel access. A 16-bit value comes back sign-extended; a mask pixel is 0 or 1, and a
  // non-zero value sets it.
  int32_t getPixel(int32_t x, int32_t y) const;
  void setPixel(int32_t x, int32_t y, uint32_t value);

  // Drawing, clipped to the clip region.
  void drawPixel(int32_t x, int32_t y, uint32_t fill);
  // A line by a floating-point digital differential analyser; the pixels do not depend on the
  // order of the end points.
  void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t fill);
  void drawRect(int32_t xMin, int32_t yMin, int32_t width, int32_t height, uint32_t fill);
  void fillRect(int32_t xMin, int32_t yMin, int32_t width, int32_t height, uint32_t fill);
  // The ellipse inscribed in the rectangle.
  void drawOval(int32_t xMin, int32_t yMin, int32_t width, int32_t height, uint32_t fill);
  void fillOval(int32_t xMin, int32_t yMin, int32_t width, int32_t height, uint32_t fill);

  // Copies the block shifted by (deltaX, deltaY), where source and destination overlap the clip
  // region; the rest of the bitmap stays. Needs whole bytes per pixel.
  void move(int32_t xMin, int32_t yMin, int32_t width, int32_t height, int32_t deltaX,
            int32_t deltaY);

  // Becomes the source converted to the pixel type and alignment. For an egr_LONG_ARGB source,
  // `useAlpha` converts the alpha byte in place of the colour. A pair of types without a
  // conversion throws ert_NotImplementedError and leaves this bitmap as it was.
  egr_Bitmap& import(const egr_Bitmap& source, egr_PixelType pixelType, int32_t alignExp,
                     bool useAlpha);

  // Fill a section of this bitmap from a section of the source, bilinearly or by the nearest
  // pixel. The sections' far edges are cut to their bitmaps, and a section that then holds no
  // pixel copies nothing; a negative near edge throws ert_RangeError. The source may be this
  // bitmap.
  void copyInterpolated(int32_t x, int32_t y, int32_t width, int32_t height,
                        const egr_Bitmap& source, int32_t srcX, int32_t srcY, int32_t srcWidth,
                        int32_t srcHeight);
  void copyReplicated(int32_t x, int32_t y, int32_t width, int32_t height, const egr_Bitmap& source,
                      int32_t srcX, int32_t srcY, int32_t srcWidth, int32_t srcHeight);

 private:
  void setGeometry(egr_PixelType pixelType, int32_t width, int32_t height, int32_t alignExp);
  void writeText(esm_OutStream& out) const;
  void readText(esm_InStream& in);
  void writeBinary(esm_OutStream& out) const;
  void readBinary(esm_InStream& in);

  ert_TmplArr<uint8_t> pixelsE;
  bool borrowedE = false;  // the memory is the caller's, from `assign`
  int32_t widthE = 0;
  int32_t heightE = 0;
  egr_PixelType pixelTypeE = egr_LONG_RGB;
  int32_t alignExpE = kDefaultAlignExp;
  int32_t bytesPerRowE = 0;
  int32_t bitsPerPixelE = 32;
  ClipRegion clipE;
};

}  // namespace pictor
