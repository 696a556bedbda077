#include "pictor/face_toolkit/vlf/tracer.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/format.h"
#include "pictor/face_toolkit/vlf/patch.h"

namespace pictor {

EBS_DEFINE_CLASS(vlf_WayPoint);
EBS_DEFINE_ABSTRACT_CLASS(vlf_Tracer);

void vlf_WayPoint::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("pos =        ", &Self::posE);
  s.field("activity =   ", &Self::activityE);
  s.field("stage =      ", &Self::stageE);
  s.field("status =     ", &Self::statusE);
  s.field("confidence = ", &Self::confidenceE);
  s.field("l scale =    ", &Self::lScaleE);
  s.field("roll =       ", &Self::rollE);
  s.field("tilt =       ", &Self::tiltE);
  s.field("pan =        ", &Self::panE);
}

void vlf_WayPoint::reset(const ets_Float2DVec& pos) {
  if (poolE.size() != 0) {
    throw ert_Error("%s:\nattempting to reset while objects are on stack",
                    "void vlf_WayPoint::reset( const ets_Float2DVec& posA )");
  }
  posE = pos;
  activityE = 0;
  stageE = 0;
  statusE = 0;
  confidenceE = 0;
}

// A tracer equals any other tracer unless its class compares more.
void vlf_Tracer::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

namespace {

[[noreturn]] void notAvailable(const char* signature, const ebs_Object& tracer) {
  throw ert_Error("%s:\nFunction is not available in %s\n", signature, tracer.className());
}

}  // namespace

void vlf_Tracer::getRefGraph(egp_SpatialGraph&) const {
  notAvailable("void vlf_Tracer::getRefGraph( egp_SpatialGraph& graphA ) const", *this);
}

void vlf_Tracer::getSpecs(vlf_Specs&) const {
  notAvailable("void vlf_Tracer::getSpecs( vlf_Specs& specsA ) const", *this);
}

vlf_PatchSize vlf_Tracer::sampleSize() const {
  notAvailable("vlf_PatchSize vlf_Tracer::sampleSize() const", *this);
}

void vlf_Tracer::specs(const vlf_Specs&) {
  notAvailable("void vlf_Tracer::specs( const vlf_Specs& specsA )", *this);
}

void vlf_Tracer::refGraph(const egp_SpatialGraph&) {
  notAvailable("void vlf_Tracer::refGraph( const egp_SpatialGraph& graphA )", *this);
}

}  // namespace pictor
