// Stands a rolled face upright: reads the roll from the principal matrix of the carrier's graph
// and turns image and graph back about the graph's centre.
#pragma once

#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"

namespace pictor {

// All six ids are required; by default the image, image info and graph are corrected in place.
// Afterwards the image info's box, polygon and principal matrix are those of the output graph.
// A graph without roll, or whose centre lies outside the image, leaves image and graph unturned.
class epi_PosCorCnv : public epi_Module {
  EBS_CLASS(epi_PosCorCnv, epi_Module);

 public:
  epi_PosCorCnv() { processApprovedOnlyE = false; }

  // Throws when the input image, image info or graph is missing.
  void inProcess() const override;

  // The centre of the last turn: the graph's mean position, x and y rounded to whole pixels.
  const ets_Float3DVec& lastCenter() const { return centerE; }

  epi_DCRID inImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID inImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID inGraphIdE = epi_MAIN_SPATIAL_GRAPH;
  epi_DCRID outImageIdE = epi_MAIN_BYTE_IMAGE;
  epi_DCRID outImageInfoIdE = epi_MAIN_IMAGE_INFO;
  epi_DCRID outGraphIdE = epi_MAIN_SPATIAL_GRAPH;

 private:
  mutable ets_Float3DVec centerE;
};

}  // namespace pictor
