// Converters that prepare the face region of the carrier's image for later modules: one tones down
// the background outside an image section, the other equalises the histogram inside one.
//
// The section comes from the image info (its bounding box or polygon) or is the whole image. Each
// marks in the output image info that it ran; under any action type but epi_ENFORCE an input
// image info that is already marked skips the step. With equal input and output ids the step
// works in place on a byte image.
#pragma once

#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/eim/tone_down.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

// Keeps the section and fades the rest. The sub bounding box narrows the whole image and the
// bounding box sections. An "in image info id" of epi_UNUSED takes a default image info, an
// "out image info id" of epi_UNUSED writes none.
class epi_BckSupCnv : public epi_Module {
  EBS_CLASS(epi_BckSupCnv, epi_Module);

 public:
  epi_BckSupCnv() { processApprovedOnlyE = false; }

  // Throws for a polygon section without a polygon and for the graph and point sections.
  void inProcess() const override;

  epi_ActionType actionTypeE = epi_ENFORCE;
  epi_ImageSectionType imageSectionTypeE = epi_BOUNDING_POLYGON;
  mutable eim_ToneDownBckSpp suppressorE;  // keeps the background grey of its last run
  epi_DCRID inImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID outImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  ets_FloatRect subBoundingBoxE{0, 0, 1, 1};

 private:
  ets_IntPolygon keptRegion(const eim_Image& image, const eim_ImageInfo& info) const;
};

// Equalises a byte image by the histogram of the section; both image info ids are required.
class epi_HstEquCnv : public epi_Module {
  EBS_CLASS(epi_HstEquCnv, epi_Module);

 public:
  epi_HstEquCnv() { processApprovedOnlyE = false; }

  // Throws before writing anything when the input image or image info is missing; throws for a
  // polygon section without a polygon and for the graph and point sections.
  void inProcess() const override;

  epi_ActionType actionTypeE = epi_ENFORCE;
  epi_ImageSectionType imageSectionTypeE = epi_BOUNDING_BOX;
  epi_DCRID inImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID outImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  eim_HistEqualization equalizationE;  // has no settings
};

}  // namespace pictor
