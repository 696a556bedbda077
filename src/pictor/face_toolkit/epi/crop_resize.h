// Cuts a region of interest around an object out of the carrier's image and rescales it to a fixed
// size, so that later modules see a normalised patch.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

// The region comes from the first source that the image section type names: the bounding box of
// the graph's selected nodes, of a point cluster, of the image info, or the whole image. Under
// epi_FALLBACK a missing or empty source passes on to the next in that order; under any other
// action it is an error. The region is the source's sub bounding box, enlarged by 1 / object size
// ratio (not for the whole image), widened to the output's aspect ratio when that is locked; in
// crop-only mode it is a window of exactly width x height pixels around the source's centre.
//
// The output image is the region rescaled to width x height, toned down where the region leaves
// the input image. The image info, graph and point cluster follow into the output's coordinates,
// and epi_MAIN_ROI holds the region used. Every output is a new object, so that carriers which
// share the input items keep them as they were.
class epi_CrpRszCnv : public epi_Module {
  EBS_CLASS(epi_CrpRszCnv, epi_Module);

 public:
  epi_CrpRszCnv() { processApprovedOnlyE = false; }

  void inProcess() const override;

  epi_ActionType actionTypeE = epi_FALLBACK;
  epi_ImageSectionType imageSectionTypeE = epi_BOUNDING_BOX;
  ebs_BitField groupIdMaskE = ebs_BitField::all();
  ets_FloatRect subBoundingBoxE{0, 0, 1, 1};
  int32_t widthE = 128;
  int32_t heightE = 128;
  float objectSizeRatioE = 0.7f;
  epi_DCRID inImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID inPoiClusterIdE = epi_UNUSED;
  epi_DCRID outImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID outGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outPoiClusterIdE = epi_UNUSED;
  bool lockAspectRatioE = true;
  float srcWidthE = 0;  // with srcHeightE, a window of this share of the image around the source
  float srcHeightE = 0;
  bool cropOnlyE = false;

 private:
  // The source box, and the factor by which it is enlarged into the region.
  struct Source {
    ets_FloatRect box;
    float enlargement;
  };
  Source sourceBox(const epi_CommonDCR& carrier, const eim_Image& image) const;
  ets_FloatRect regionOf(const Source& source) const;
  bool windowed() const { return srcWidthE > 0 && srcHeightE > 0; }
};

}  // namespace pictor
