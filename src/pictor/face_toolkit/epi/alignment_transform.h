// Aligns carrier items to a fixed reference: estimates the transform that takes an object of the
// carrier (the source reference, for example the landmark graph) onto a reference object that the
// converter holds (a rectangle, a graph or a point cluster), wraps it between two optional fixed
// transforms, stores it, and applies it to a list of further items.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/epi/module.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"

namespace pictor {

// The effective transform is post * estimated * pre; without a target reference the estimated
// part is the identity. Images are warped into width x height, graphs, point clusters and image
// infos are mapped; a pair (s, s) converts in place and a pair whose source is absent is skipped.
// When the list held both a graph and an image info, the last image info ends with the box and
// hull of the last graph. "group bf" selects the graph nodes that take part in the estimate.
class epi_AltCnv : public epi_Module {
  EBS_CLASS(epi_AltCnv, epi_Module);

 public:
  epi_AltCnv() { processApprovedOnlyE = false; }

  // Throws for a source reference that cannot be compared with the target reference, a target
  // reference of another class or whose file cannot be read, and an item that cannot be
  // converted; the items converted before stay converted.
  void inProcess() const override;

  // Forgets the target reference, both transforms and the list.
  void clear() override;
  void resolveFileRefs() override;

  // The transform that the alt type allows from the source reference onto the target reference,
  // lifted to 3D; the identity when either is missing.
  ets_Float3DAlt estimatedAlt(const epi_CommonDCR& carrier) const;

  // Appends an item to convert.
  void add(epi_DCRID source, epi_DCRID target);

  epi_DCRID srcRefObjIdE = epi_MAIN_SPATIAL_GRAPH;
  ebs_ObjectFRef dstRefObjRefE;  // an ets_FloatRect, an egp_SpatialGraph or an ege_Cluster2D
  ebs_BitField groupBfE = ebs_BitField::all();
  ets_AltType altTypeE = ets_RIGID;
  ebs_ObjectRef preAltRefE;   // an ets_Float3DAlt, or nothing
  ebs_ObjectRef postAltRefE;  // an ets_Float3DAlt, or nothing
  epi_DCRID effAltIdE = epi_TEMP_ALT;
  ebs_IntArr sourceIdsE;  // with targetIdsE, the items to convert, pairwise in order
  ebs_IntArr targetIdsE;
  int32_t widthE = 128;
  int32_t heightE = 128;

 private:
  void writePairs(esm_OutStream& out) const;
  void readPairs(esm_InStream& in);
};

}  // namespace pictor
