// Uncompressed baseline TIFF files with one image: 8-bit grey, 24-bit RGB and 8-bit palette
// images are read, grey and RGB bitmaps written.
//
// Object streams are read front to back, so the reader holds the whole file in memory, in the
// stretch before the image file directory and the stretch after it, and resolves every offset
// into one of them. Written files carry the private tag 37502 with the file size, which tells the
// reader where the file ends; without it the file ends with the stream.
#pragma once

#include <cstdint>
#include <vector>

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

// One entry of an image file directory, its fields in the machine's byte order.
struct egr_TiffEntry {
  uint16_t tag;
  uint16_t type;   // an egr_TiffType
  uint32_t count;  // of values
  uint32_t value;  // the values themselves where they fit into four bytes, else their offset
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
  // others. Every flaw throws ert_Error; the bitmap may then be re-created and partly filled. The
  // file is held here only while it is read.
  void read(esm_InStream& in, egr_Bitmap& bitmap);

  // The steps of a read. Each works on the file that `read` holds; called on their own they see
  // the state that the last step left.

  // Reads the 8-byte header, sets the byte order and returns the offset of the directory.
  uint32_t readHeader(esm_InStream& in);
  // Interprets one directory entry for the bitmap: its size, depth, compression and kind, the
  // strips and the pixels. Tags it does not know are ignored.
  void parseEntry(const egr_TiffEntry& entry, egr_Bitmap& bitmap);
  // Makes a file offset the current position in the bytes held; throws for one outside them.
  void memSeek(int32_t offset);
  // Copies bytes from the current position and moves it on; throws unless all of them are held.
  void readFromMemory(char* buffer, int32_t numberOfBytes);
  // The value in the machine's byte order: reversed when the file's order differs.
  uint16_t swap16(uint16_t value) const;
  uint32_t swap32(uint32_t value) const;
  // The SHORT in the first two bytes of the entry's value field.
  uint16_t shortValue(const egr_TiffEntry& entry) const;
  // Where the file ends: the size that tag 37502 gives, else the end of the stream.
  int64_t fileSize(esm_InStream& in) const;
  // Reads the 256 colours of a palette image, then its pixels as indices into them.
  void readColorMap(const egr_TiffEntry& entry, egr_Bitmap& bitmap);

 private:
  void reset();
  void createBitmap(uint32_t photometric, egr_Bitmap& bitmap);
  void checkBitsPerSample(const egr_TiffEntry& entry);
  void readStripOffsets(const egr_TiffEntry& entry);
  void requireBitmap(const egr_Bitmap& bitmap) const;
  template <class Row>
  void readStrips(egr_Bitmap& bitmap, int64_t rowBytes, Row row);
  void readPlainStrips(egr_Bitmap& bitmap);
  void checkComplete(const egr_Bitmap& bitmap) const;

  bool swapE = false;     // the file's byte order is not the machine's
  bool paletteE = false;  // a palette image
  uint32_t widthE = 0;
  uint32_t heightE = 0;
  bool widthSeenE = false;
  bool heightSeenE = false;
  bool createdE = false;       // the bitmap was made from this file's size
  std::vector<uint8_t> preE;   // file bytes 8 ... directory offset - 1
  std::vector<uint8_t> postE;  // the bytes after the directory
  int64_t postStartE = 0;      // the file offset of postE's first byte
  std::vector<egr_TiffEntry> entriesE;
  const std::vector<uint8_t>* regionE = nullptr;  // the current position's region
  int64_t positionE = 0;                          // and its index there
  std::vector<uint32_t> stripOffsetsE;
  uint32_t rowsPerStripE = UINT32_MAX;  // all rows in one strip
  int32_t rowsReadE = 0;
};

}  // namespace pictor
