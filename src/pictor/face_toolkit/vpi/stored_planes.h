// What the compressed pre-images and the pre-cues that hold coded planes share: the contrast that
// sets the grey steps, chroma kept at a reduced scale, and a binary record guarded by a byte sum.
#pragma once

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/vpi/block_codec.h"

namespace pictor {

// The planes of a grey or luma/chroma picture: its grey plane (null for another class) and, when
// colour is allowed and the picture has it, its chroma. Throws ert_Error under the signature for
// chroma of another size than the grey plane or with an offset against it.
struct vpi_Planes {
  const eim_ByteImage* grey = nullptr;
  const eim_UVByteImage* chroma = nullptr;
};
vpi_Planes vpi_planesOf(const eim_Image& image, bool allowColour, const char* signature);

// The factor for the grey plane's steps: the deviation of the pixels inside the codec's central
// ellipse (per pixel, the `radius` in percent as the codec has it) over the reference contrast.
// 1 unless the reference is above 0 (so also for NaN); 0 when no pixel lies inside, as in an
// empty image.
float vpi_contrastFactor(const eim_ByteImage& grey, int32_t radius, float referenceContrast);

// The parameters with the growth and the DC step scaled by the factor; the floor stays.
template <class Param>
Param vpi_scaledSteps(const Param& param, float factor) {
  Param scaled = param;
  scaled.factorE *= factor;
  scaled.baseE *= factor;
  return scaled;
}

// The chroma scaled by `scale` about the origin into width x height pixels, interpolating.
void vpi_scaleChroma(const eim_UVByteImage& source, float scale, int32_t width, int32_t height,
                     eim_UVByteImage& target);

// Throws ert_Error "uv scale %g is not positive" under the signature unless it is. A scale of 0
// or less, or NaN, would size the chroma plane at no pixels or fewer than none, and reading it
// back would warp by 1 / scale; the creators and the readers of the pre-images refuse it.
void vpi_checkChromaScale(float scale, const char* signature);

// Throws ert_Error under the signature unless the grey plane has that width and height.
void vpi_checkGreySize(const vpi_ImageSize& grey, int32_t width, int32_t height,
                       const char* signature);

// Decodes chroma that was kept at `scale` against a width x height grey plane, brought back to
// that size. The grey plane's coded data must hold that size: it bounds the picture, where the two
// numbers alone could ask for gigabytes. Throws ert_Error under the signature for a scale that is
// not positive and for another size, and what the codec throws.
template <class Coder>
void vpi_decodeScaledChroma(const Coder& coder, const ebs_ByteArr& data, float scale,
                            const ebs_ByteArr& greyData, int32_t width, int32_t height,
                            eim_UVByteImage& image, const char* signature) {
  if (scale == 1.0f) {
    coder.decodeUV(data, image);
    return;
  }
  vpi_checkChromaScale(scale, signature);
  vpi_checkGreySize(coder.decodedSize(greyData), width, height, signature);
  eim_UVByteImage stored;
  coder.decodeUV(data, stored);
  vpi_scaleChroma(stored, 1.0f / scale, width, height, image);
}

// The binary record: the int32 length n of the payload, the n bytes, and their sum as uint32.
void vpi_writeSummedRecord(esm_OutStream& out, const std::string& payload);
// The payload of such a record; throws ert_Error "checksum test failed" under the signature when
// the sum differs, and a parse error for a length that the stream cannot hold.
std::string vpi_readSummedRecord(esm_InStream& in, const char* signature);

// The record of the fields that fields(object, stream) streams.
template <class Object, class Fields>
void vpi_writeFieldRecord(const Object& object, esm_OutStream& out, Fields fields) {
  esm_OutMemStream record(esm_IO_BINARY);
  fields(object, record);
  vpi_writeSummedRecord(out, record.bytes());
}

// Reads such a record aside and then assigns it, so that a damaged record leaves the object as it
// was.
template <class Object, class Fields>
void vpi_readFieldRecord(Object& object, esm_InStream& in, const char* signature, Fields fields) {
  const std::string bytes = vpi_readSummedRecord(in, signature);
  esm_InMemStream record(bytes, esm_IO_BINARY);
  Object read;
  fields(read, record);
  object = read;
}

// The length of the object's binary stream form, header included.
int32_t vpi_binaryLength(const ebs_Object& object);

}  // namespace pictor
