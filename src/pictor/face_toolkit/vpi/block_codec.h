// The block image codec of the pre-images: 8 x 8 blocks, an integer cosine transform, steps that
// grow with frequency and outside a central ellipse, DC prediction from the left and upper blocks,
// a compact per-block byte layout, and one Huffman pass (entropy_coders.h) over the whole stream.
// Grey images and chroma images (a U and a V byte per pixel) are coded.
//
// Image stream, before Huffman coding: width and height (uint32, little-endian), then one record
// per block, block rows top to bottom, blocks left to right. Each quantised coefficient q is kept
// as the 16 bits q + 0x8080; a record is (NH + 128) mod 256, 128 - NL, then the NH high bytes and
// the NL low bytes in falling zigzag position, where the positions past NH (NL) have the high
// (low) byte 0x80. Chroma stream: the U stream's length as a biased field, the U stream, the V
// stream.
//
// The pre-cue library carries the same classes under its own names (vpt/), so the two parameter
// classes share vpi_JpvSettings and the two coders vpi_TmplJpv.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"

namespace pictor {

// The five parameters from which the step tables follow.
class vpi_JpvSettings : public ebs_Object {
 public:
  float floorE = 10.0f;     // the smallest step
  float factorE = 7.0f;     // growth of the step per unit of u + v
  float baseE = 40.0f;      // extra step of the DC coefficient
  int32_t radiusE = 100;    // the central ellipse, in percent of the image
  int32_t outDownExpE = 0;  // steps outside the ellipse are 2^this larger

 protected:
  vpi_JpvSettings() = default;
};

template <class Param>
void vpi_describeJpvParam(ebs_Schema<Param>& s) {
  s.version(100);
  s.field("floor =  ", &Param::floorE);
  s.field("factor = ", &Param::factorE);
  s.field("base =   ", &Param::baseE);
  s.field("radius = ", &Param::radiusE);
  s.field("out down exp = ", &Param::outDownExpE);
}

class vpi_JpvParam : public vpi_JpvSettings {
  EBS_CLASS(vpi_JpvParam, ebs_Object);

 public:
  vpi_JpvParam() = default;
};

// The longest side that the codec takes, which keeps the ellipse arithmetic inside 64 bits.
constexpr int32_t vpi_kMaxCodedSide = 1 << 20;

// The squared radius of the central ellipse, width ((width r^2) / 10000) for the radius r in
// percent, as blocks and pixels are measured against it (doubled offsets from the centre). Radii
// beyond 10000 percent leave every point inside, and count as that; the result saturates.
int64_t vpi_ellipseRadius2(int64_t width, int32_t radius);

// The coding operations. `className` names the coder in the messages. Decoding throws ert_Error
// for what the entropy decoder refuses, for a stream too short for its blocks, a block record
// that is malformed or runs past the end, and a chroma stream whose planes differ in size.
// Coding with an out down exp outside 0 to 30, or an image with a side above vpi_kMaxCodedSide,
// throws too.
void vpi_jpvEncode(const vpi_JpvSettings& param, const eim_ByteImage& image, ebs_ByteArr& out,
                   const char* className);
void vpi_jpvDecode(const vpi_JpvSettings& param, const ebs_ByteArr& in, eim_ByteImage& image,
                   const char* className);
struct vpi_ImageSize {
  int32_t width;
  int32_t height;
};
// The size of the grey image that `in` holds, as decoding it gives it, read from the head of its
// stream. Throws ert_Error as decoding does for a damaged head.
vpi_ImageSize vpi_jpvDecodedSize(const ebs_ByteArr& in, const char* className);
void vpi_jpvEncodeUV(const vpi_JpvSettings& param, const eim_UVByteImage& image, ebs_ByteArr& out,
                     const char* className);
void vpi_jpvDecodeUV(const vpi_JpvSettings& param, const ebs_ByteArr& in, eim_UVByteImage& image,
                     const char* className);

// A coder that stores its parameters. None of the operations changes them, and each builds its
// tables and buffers afresh as locals, so that one coder may serve several threads.
template <class Param>
class vpi_TmplJpv : public ebs_Object {
 public:
  Param paramE;

  void encode(const eim_ByteImage& image, ebs_ByteArr& out) const {
    vpi_jpvEncode(paramE, image, out, className());
  }
  void decode(const ebs_ByteArr& in, eim_ByteImage& image) const {
    vpi_jpvDecode(paramE, in, image, className());
  }
  void encodeUV(const eim_UVByteImage& image, ebs_ByteArr& out) const {
    vpi_jpvEncodeUV(paramE, image, out, className());
  }
  void decodeUV(const ebs_ByteArr& in, eim_UVByteImage& image) const {
    vpi_jpvDecodeUV(paramE, in, image, className());
  }
  vpi_ImageSize decodedSize(const ebs_ByteArr& in) const {
    return vpi_jpvDecodedSize(in, className());
  }

 protected:
  vpi_TmplJpv() = default;
  explicit vpi_TmplJpv(const Param& param) { paramE = param; }
};

template <class Coder>
void vpi_describeJpv(ebs_Schema<Coder>& s) {
  s.version(100);
  s.field("param = ", &Coder::paramE);
}

class vpi_Jpv : public vpi_TmplJpv<vpi_JpvParam> {
  EBS_CLASS(vpi_Jpv, ebs_Object);

 public:
  vpi_Jpv() = default;
  explicit vpi_Jpv(const vpi_JpvParam& param) : vpi_TmplJpv(param) {}
};

}  // namespace pictor
