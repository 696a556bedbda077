#include "pictor/face_toolkit/vin/tracer_sequence.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vlf/feature.h"

namespace pictor {

EBS_DEFINE_CLASS(vin_TracerSequence);
EBS_DEFINE_CLASS(vin_Region);

void vin_TracerSequence::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.braced();
  s.field("tracer arr =    ", &Self::tracerArrE);
  s.field("ref graph ref = ", &Self::refGraphRefE);
  s.field("specs ref =     ", &Self::specsRefE);
  s.field("sample size =   ", &Self::sampleSizeE);
  // Binary data has the shared data from 1.01 on; text names it whenever it holds it.
  s.field("shared data =   ", &Self::sharedDataE).since(101).binaryOnly().notCopied();
  s.field("shared data =   ", &Self::sharedDataE).textOnly();
  s.afterChange([](Self& self) { self.attachOwnSharedData(); });
}

void vin_Region::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("offset = ", &Self::offsetE);
  s.field("size =   ", &Self::sizeE);
}

void vin_TracerSequence::getRefGraph(egp_SpatialGraph& graph) const {
  if (refGraphRefE.empty()) {
    throw ert_Error("%s:\nno ref graph specified",
                    "void vin_TracerSequence::getRefGraph( egp_SpatialGraph& graphA ) const");
  }
  graph = refGraphRefE.object<egp_SpatialGraph>();
}

void vin_TracerSequence::getSpecs(vlf_Specs& specs) const {
  if (specsRefE.empty()) {
    throw ert_Error("%s:\nno specs specified",
                    "void vin_TracerSequence::getSpecs( vlf_Specs& specsA ) const");
  }
  specs = specsRefE.object<vlf_Specs>();
}

// The checked access refuses an element that is no tracer, which a module file may hold; run as
// a tracer it would call into an object of another class.
vlf_Tracer& vin_TracerSequence::member(int32_t index) {
  return tracerArrE.object<vlf_Tracer>(index);
}

const vlf_Tracer& vin_TracerSequence::member(int32_t index) const {
  return tracerArrE.object<vlf_Tracer>(index);
}

int32_t vin_TracerSequence::evaluate(const eim_ByteImage& image, vlf_WayPoint& wayPoint) const {
  for (int32_t i = 0; i < tracerArrE.size(); ++i) {
    if (member(i).evaluate(image, wayPoint) != 0) break;
  }
  return wayPoint.statusE;
}

void vin_TracerSequence::initTiling(const eim_ByteImage& source, int32_t x0, int32_t y0,
                                    int32_t xStep, int32_t yStep, int32_t xSteps, int32_t ySteps) {
  for (int32_t i = 0; i < tracerArrE.size(); ++i) {
    member(i).initTiling(source, x0, y0, xStep, yStep, xSteps, ySteps);
  }
}

void vin_TracerSequence::attachSharedData(ebs_Object& shared) {
  for (int32_t i = 0; i < tracerArrE.size(); ++i) member(i).attachSharedData(shared);
}

void vin_TracerSequence::detachSharedData(ebs_Object& shared) {
  for (int32_t i = 0; i < tracerArrE.size(); ++i) member(i).detachSharedData(shared);
}

void vin_TracerSequence::attachOwnSharedData() {
  if (ebs_Object* shared = sharedDataE.get()) attachSharedData(*shared);
}

void vin_TracerSequence::clear() {
  tracerArrE.clear();
  refGraphRefE.release();
  specsRefE.release();
}

}  // namespace pictor
