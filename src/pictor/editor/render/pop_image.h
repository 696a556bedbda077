// The pop image: what the pop slider blends into a photo. It is planar and of the photo's size.
// Channels 0 to 2 hold the local contrast, offset by 128; channel 3 is 0 on faces and 255 away from
// them. Every failure is logged.
#pragma once

#include <memory>

#include "pictor/faces/face_util.h"
#include "pictor/image/pixel_bytes.h"

namespace kelvra_editing_mobile {

struct FaceBoundingBoxes {
  int count = 0;

  // One row of four floats a face: left, top, right and bottom in fractions of the image. Without
  // faces it is one byte.
  std::unique_ptr<pictor::PixelBytes> boxes;
};

// Keeps the ten largest faces, and none whose record lacks an image size.
bool ComputeFaceBoundingBoxes(FaceBoundingBoxes* out, const pictor::EditListFaceData& faces);

class PopBlenderUtil {
 public:
  // Each makes `out` a pop image of the planar input's size, unless it is one, and fills its part.
  // The three numbers go to the pop_details pipeline: whether flat areas are masked (non-zero
  // masks them), the remapping offset from the top and the strength; the editor passes 1, 7 and
  // 2.25.
  static bool ComputePopAndFaceProtectionMask(const buffer_t& input, int use_structure_mask,
                                              int remapping_offset_from_top, float strength,
                                              const buffer_t& face_boxes, pictor::PixelBytes* out);
  static bool ComputePopOnly(const buffer_t& input, int use_structure_mask,
                             int remapping_offset_from_top, float strength,
                             pictor::PixelBytes* out);
  static bool ComputeFaceProtectionMask(const buffer_t& input, const buffer_t& face_boxes,
                                        pictor::PixelBytes* out);

  // Views of channels 0 to 2, and of channel 3 of exactly four.
  static bool GetBufferRGBChannels(const buffer_t& buffer, buffer_t* view);
  static bool GetBufferAlphaChannel(const buffer_t& buffer, buffer_t* view);
};

}  // namespace kelvra_editing_mobile
