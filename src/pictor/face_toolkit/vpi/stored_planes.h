// What the compressed pre-images and the pre-cues that hold coded planes share: the contrast that
// sets the grey steps, chroma kept at a reduced scale, and a binary record guarded by a byte sum.
#pragma once

#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {

// The factor for the grey plane's steps: the deviation of the pixels inside the codec's central
// ellipse (per pixel, the `radius` in percent as the codec has it) over the reference contrast.
// 1 when the reference is 0 or less; 0 when no pixel lies inside, as in an empty image.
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

// The binary record: the int32 length n of the payload, the n bytes, and their sum as uint32.
void vpi_writeSummedRecord(esm_OutStream& out, const std::string& payload);
// The payload of such a record; throws ert_Error "checksum test failed" under the signature when
// the sum differs, and a parse error for a length that the stream cannot hold.
std::string vpi_readSummedRecord(esm_InStream& in, const char* signature);

// The length of the object's binary stream form, header included.
int32_t vpi_binaryLength(const ebs_Object& object);

}  // namespace pictor
