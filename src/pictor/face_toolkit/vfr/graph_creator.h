// The module that turns a face's landmark graph into the graph that the public interface
// reports: it sets the toolkit box to the landmarks' bounding box and the toolkit graph either to
// a fixed output graph placed onto the landmarks, or to chosen landmarks picked by node id. It
// changes neither the confidence nor the approval, and has no commands.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/values/bit_field.h"
#include "pictor/face_toolkit/epi/module.h"

namespace pictor {

class vfr_ToolkitGraphCreator : public epi_Module {
  EBS_CLASS(vfr_ToolkitGraphCreator, epi_Module);

 public:
  vfr_ToolkitGraphCreator() = default;

  // Without an output graph: for each id of `idArrE`, the first landmark of that id whose flags
  // hold all of `groupBfMaskE`, then further landmarks in graph order, min(landmarks,
  // `maxNodesE`) nodes in all. Throws when an id has no such landmark, and when fewer nodes than
  // ids fit (after copying those that do); the box is set either way.
  void inProcess() const override;
  void resolveFileRefs() override;

  ebs_IntArr idArrE;
  ebs_BitField groupBfMaskE = 0;  // no flag required
  int32_t maxNodesE = 3;
  ebs_ObjectRef outGraphE;  // an egp_SpatialGraph, or none
};

}  // namespace pictor
