// The gender feature that scores a trained rectangle feature on the integral images of the face's
// own window: the reference frame is carried into the picture by a rigid alignment, and the
// window that it spans, upright, is scanned at that scale. Faces smaller than the reference frame
// score 0. The result lies in (-1, 1).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

class vgc_RectGenderFeature : public ebs_Object {
  EBS_CLASS(vgc_RectGenderFeature, ebs_Object);

 public:
  vgc_RectGenderFeature() = default;

  // tanh(activity / 200) of the window; 0 when the face is smaller than the reference frame or its
  // window does not fit the scan. Throws when the scoring feature is missing or does not fit the
  // window, and for scan settings that the scanner refuses.
  float process(const eim_ByteImage& image, const egp_SpatialGraph& graph) const;

  ebs_ObjectArr featureArrE;  // element 0, a vpf_Feature, scores the window
  int32_t patchWidthE = 28;
  int32_t patchHeightE = 28;
  float scaleStepE = 1.18921f;  // 2^0.25
  int32_t borderWidthE = 2;
  int32_t borderHeightE = 2;
  egp_SpatialGraph refGraphE;  // the landmarks in the window's frame
  bool useSubimageE = false;   // scan a histogram-equalised cut-out of the window and its border
};

}  // namespace pictor
