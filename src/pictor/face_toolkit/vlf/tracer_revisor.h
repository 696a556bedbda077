// A revisor that follows a face with tracers: the main tracer's reference graph is aligned to the
// graph found earlier, the tracer's normalised sample is cut out of the image, the tracer moves a
// way point from the sample centre, and the reference graph is mapped back into the image through
// the way point's position, scale and pose. An optional post tracer refines the accepted way
// point further.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

class vlf_TracerRevisor : public vtr_Revisor {
  EBS_CLASS(vlf_TracerRevisor, vtr_Revisor);

 public:
  vlf_TracerRevisor() = default;

  // The revised graph and q / (q + 1) for q = confidence - stage of the main tracer's run; -1
  // with the output untouched when the way point is rejected. Throws unless the image is an
  // eim_ByteImage and the main tracer is set; the tracers' errors pass through.
  float process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                egp_SpatialGraph& outGraph) const override;

  // Passed on to the main tracer, then to the post tracer, as far as they are set.
  void attachSharedData(ebs_Object* data) override;
  void detachSharedData(ebs_Object* data) override;

  ebs_ObjectRef mainTracerRefE;  // vlf_Tracer
  ebs_ObjectRef postTracerRefE;  // vlf_Tracer, optional
  // A run that reached this many stages counts even when its last stage rejected; -1: off.
  int32_t minStageE = -1;
};

}  // namespace pictor
