// The filtered warps: a byte image cut out of another by an affine transform, in 16.16 fixed
// point. When the transform shrinks by more than the scale threshold, the part of the source that
// the result needs is first reduced by 2x2 box filtering, so that small patches of large images
// neither alias nor cost more than their footprint.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/eim/uv_byte_image.h"

namespace pictor {

// The largest source or result side that the fixed-point positions can address.
constexpr int32_t eim_kMaxFilterWarpSide = 32768;

// The destination becomes width x height, pixel (x, y) showing the source at the inverse of the
// transform, bilinearly (`interpolate`) or by the nearest pixel. `buffer` holds the reduced
// source between calls. Positions outside the source take its nearest edge pixel. A source
// without pixels or a singular transform gives zeros. Throws ert_Error for a side above
// eim_kMaxFilterWarpSide, before anything changes. Destination and source may be one image.
void eim_filterWarp(eim_ByteImage& destination, const eim_ByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    ebs_ByteArr& buffer, float scaleThreshold, bool interpolate);
void eim_filterWarp(eim_ByteImage& destination, const eim_ByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    float scaleThreshold, bool interpolate);

void eim_filterWarpInterpolation(eim_ByteImage& destination, const eim_ByteImage& source,
                                 const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                 ebs_ByteArr& buffer, float scaleThreshold);
void eim_filterWarpPixelReplication(eim_ByteImage& destination, const eim_ByteImage& source,
                                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                    ebs_ByteArr& buffer, float scaleThreshold);

// The same for chroma images, each channel alike; pixel replication is refused.
void eim_filterWarp(eim_UVByteImage& destination, const eim_UVByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    ebs_ByteArr& buffer, float scaleThreshold, bool interpolate);
void eim_filterWarp(eim_UVByteImage& destination, const eim_UVByteImage& source,
                    const ets_Float2DAlt& transform, int32_t width, int32_t height,
                    float scaleThreshold, bool interpolate);
void eim_filterWarpInterpolation(eim_UVByteImage& destination, const eim_UVByteImage& source,
                                 const ets_Float2DAlt& transform, int32_t width, int32_t height,
                                 ebs_ByteArr& buffer, float scaleThreshold);

}  // namespace pictor
