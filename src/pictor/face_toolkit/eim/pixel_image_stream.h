// The stream form that most pixel images share: the class header, version 1.00, the width and
// height, then in text the rows of pixels separated by ", ", and in binary the pixels, as a raw
// block of their bytes or each in its own binary form.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/version.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor::eim_streams {

constexpr int32_t kPixelImageVersion = 100;

// Reads the geometry, checks that `bytesPerPixel` bytes of each pixel can follow, and sizes.
// A damaged stream can give a negative size, or one far beyond what it holds: refusing both keeps
// it from sizing the image to nonsense or allocating for pixels that never come.
template <class Image>
void readSize(esm_InStream& in, Image& image, int64_t bytesPerPixel) {
  const auto width = in.label("width =").template value<int32_t>();
  const auto height = in.label("height =").template value<int32_t>();
  if (width < 0 || height < 0) in.parseError("negative image size %i x %i", width, height);
  in.checkCount(int64_t{width} * height, bytesPerPixel);
  image.size(width, height);
}

enum class Binary { kRawBlock, kEachPixel };

template <class Image>
void writePixelImage(const Image& image, esm_OutStream& out, Binary binary) {
  image.ebs_Object::write(out);
  out << ebs_Version(kPixelImageVersion);
  out.field("width = ", image.width());
  out.field("height = ", image.height());
  if (!out.isText()) {
    if (binary == Binary::kRawBlock) {
      out.writeBytes(image.data(), int64_t{image.size()} * sizeof(typename Image::PixelType));
    } else {
      for (int32_t i = 0; i < image.size(); ++i) out << image.data()[i];
    }
    return;
  }
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      if (x > 0) out.label(", ");
      out << image.at(x, y);
    }
    out.label("\n");
  }
}

// `binaryBytesPerPixel` is the least that a pixel takes in binary.
template <class Image>
void readPixelImage(Image& image, esm_InStream& in, Binary binary, int64_t binaryBytesPerPixel) {
  image.ebs_Object::read(in);
  ebs_Version(kPixelImageVersion).readStored(in, image.classId());
  readSize(in, image, in.isText() ? 1 : binaryBytesPerPixel);
  if (!in.isText()) {
    if (binary == Binary::kRawBlock) {
      in.readBytes(image.data(), int64_t{image.size()} * sizeof(typename Image::PixelType));
    } else {
      for (int32_t i = 0; i < image.size(); ++i) in >> image.data()[i];
    }
    return;
  }
  for (int32_t y = 0; y < image.height(); ++y) {
    for (int32_t x = 0; x < image.width(); ++x) {
      if (x > 0) in.label(",");
      in >> image.at(x, y);
    }
  }
}

}  // namespace pictor::eim_streams
