// What input and output streams share: io types, seek origins and the stream layer's errors.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

// The form of a stream's content. Everything but esm_IO_ASCII is encoded as binary; the image types
// only tell the image classes that the whole stream is an image file.
enum esm_IOType : int32_t {
  esm_IO_UNSPECIFIED = 0,
  esm_IO_DETECT = 1,  // only when opening an input stream
  esm_IO_ASCII = 2,
  esm_IO_BINARY = 3,
  esm_IO_BINARY_2 = 4,  // older generations of the binary form
  esm_IO_BINARY_3 = 5,
  esm_IO_TIFF = 6,
  esm_IO_BMP = 7,
  esm_IO_JPEG = 8,
  esm_IO_TIFF_LZW = 9,
  esm_IO_GIF = 10,
  esm_IO_PCX = 11,
  esm_IO_TGA = 12,
  esm_IO_PNM = 13,
  esm_IO_PNG = 14,
  esm_IO_PGM = 15,
  esm_IO_PPM = 16,
};

enum esm_SeekType : int32_t { esm_SEEK_START = 0, esm_SEEK_CURRENT = 1, esm_SEEK_END = 2 };

ERT_ERROR_CLASS(esm_Error, ert_Error);
ERT_ERROR_CLASS(esm_AccessError, esm_Error);    // no permission to read a file
ERT_ERROR_CLASS(esm_HandleError, esm_Error);    // the process has no file handle left
ERT_ERROR_CLASS(esm_NotFoundError, esm_Error);  // a file does not exist
ERT_ERROR_CLASS(esm_BoundsError, esm_Error);    // a write position outside the file

}  // namespace pictor
