#include "pictor/face_toolkit/vtr/track.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/vtr/filters.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vtr_Track);
EBS_DEFINE_CLASS(vtr_StdTrack);

void vtr_Track::describe(ebs_Schema<Self>&) {}

namespace {

[[noreturn]] void NotImplemented(const char* signature, const char* className) {
  throw ert_Error("%s:\nfunction is not implemented in %s", signature, className);
}

constexpr const char* kInit =
    "void vtr_Track::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
    "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )";
constexpr const char* kStdInit =
    "void vtr_StdTrack::init( vde_Detector* detectorPtrA, const eim_Image& imageA, const "
    "egp_SpatialGraph& graphA, float confidenceA, double timeA, int32 idA )";
constexpr const char* kStdProcess =
    "float vtr_StdTrack::process( const eim_Image& imageA, double timeA )";

}  // namespace

const egp_SpatialGraph& vtr_Track::graph() const {
  NotImplemented("const egp_SpatialGraph& vtr_Track::graph() const", className());
}
float vtr_Track::confidence() const {
  NotImplemented("float vtr_Track::confidence() const", className());
}
int32_t vtr_Track::trackId() const {
  NotImplemented("int32 vtr_Track::trackId() const", className());
}
vde_TrackInfo vtr_Track::trackInfo() const {
  NotImplemented("vde_TrackInfo vtr_Track::trackInfo() const", className());
}
void vtr_Track::quality(float) {
  NotImplemented("void vtr_Track::quality( float qualityA )", className());
}
void vtr_Track::smoothness(float) {
  NotImplemented("void vtr_Track::smoothness( float smoothnessA )", className());
}
void vtr_Track::init(vde_Detector*, const eim_Image&, const egp_SpatialGraph&, float, double,
                     int32_t) {
  NotImplemented(kInit, className());
}
float vtr_Track::process(const eim_Image&, double) {
  NotImplemented("float vtr_Track::process( const eim_Image& imageA, double timeA )", className());
}
void vtr_Track::inject(const eim_Image&, const egp_SpatialGraph&, float, double) {
  NotImplemented(
      "void vtr_Track::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, float "
      "confidenceA, double timeA )",
      className());
}

void vtr_StdTrack::describe(ebs_Schema<Self>& s) {
  s.version(101);
  vtr_skipRepeatedHeader(s);
  s.field("revisor =           ", &Self::revisorE);
  s.field("flow =              ", &Self::flowE);
  s.field("filter =            ", &Self::filterE);
  s.field("graph sim thr =     ", &Self::graphSimThrE);
  s.field("revision interval = ", &Self::revisionIntE);
  s.field("quality =           ", &Self::qualityE);
  s.field("smoothness =        ", &Self::smoothnessE);
  s.afterRead([](Self& self) { self.smoothness(self.smoothnessE); });
}

vde_TrackInfo vtr_StdTrack::trackInfo() const {
  vde_TrackInfo info;
  info.graphE = graphE;
  info.idE = trackIdE;
  info.confE = confidenceE;
  return info;
}

void vtr_StdTrack::smoothness(float smoothness) {
  smoothnessE = smoothness;
  if (auto* filter = filterE.as<vtr_Filter>()) filter->setSmoothness(smoothness);
}

vtr_Flow& vtr_StdTrack::flow(const char* signature) {
  auto* flow = flowE.as<vtr_Flow>();
  if (!flow) throw ert_Error("%s:\nno flow\n", signature);
  return *flow;
}

void vtr_StdTrack::init(vde_Detector* detector, const eim_Image& image,
                        const egp_SpatialGraph& graph, float confidence, double time, int32_t id) {
  auto* revisor = revisorE.as<vtr_Revisor>();
  if (!revisor) throw ert_Error("%s:\nno revisor\n", kStdInit);
  vtr_Flow& graphFlow = flow(kStdInit);
  revisor->setDetector(detector);
  detectorE = detector;
  lastRevisionE = time;
  graphE = graph;
  baseConfidenceE = confidenceE = confidence;
  trackIdE = id;
  graphFlow.init(image, graphE);
}

void vtr_StdTrack::revise(const eim_Image& image, double time) {
  auto* revisor = revisorE.as<vtr_Revisor>();
  // init requires the revisor, but the reference can be emptied or replaced by another class
  // afterwards; it is then named rather than used.
  if (!revisor) throw ert_Error("%s:\nno revisor\n", kStdProcess);
  egp_SpatialGraph candidate;
  const float confidence = revisor->process(image, graphE, candidate);
  baseConfidenceE = confidenceE = confidence;
  if (confidence > 0 && egp_sim2D(candidate, graphE) < similarityThreshold()) {
    graphE = candidate;
    flow(kStdProcess).init(image, graphE);
  }
  lastRevisionE = time;
}

float vtr_StdTrack::process(const eim_Image& image, double time) {
  if (!detectorE) throw ert_Error("%s:\nno detector pointer set", kStdProcess);
  vtr_Flow& graphFlow = flow(kStdProcess);

  bool lost = false;
  if (confidenceE > 0) {
    confidenceE = graphFlow.process(image, graphE) * baseConfidenceE;
    lost = confidenceE <= 0;
  }
  if (lost || time - lastRevisionE > revisionIntE.towardsMin(qualityE)) revise(image, time);

  if (auto* filter = filterE.as<vtr_Filter>()) {
    if (confidenceE > 0) {
      egp_SpatialGraph filtered;
      filter->process(confidenceE, time, graphE, filtered);
      if (egp_sim2D(filtered, graphE) > similarityThreshold()) {
        graphE = filtered;
      } else {
        filter->reset();
      }
    } else {
      filter->reset();
    }
  }
  return confidenceE;
}

void vtr_StdTrack::inject(const eim_Image& image, const egp_SpatialGraph& graph, float confidence,
                          double time) {
  // A track that still holds its face keeps a graph close to the detection; a lost one takes
  // the detection wherever it lies.
  if (confidenceE >= 0 && egp_sim2D(graph, graphE) >= similarityThreshold()) return;
  lastRevisionE = time;
  graphE = graph;
  baseConfidenceE = confidenceE = confidence;
  flow(
      "void vtr_StdTrack::inject( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "float confidenceA, double timeA )")
      .init(image, graphE);
  if (auto* filter = filterE.as<vtr_Filter>()) filter->reset();
}

void vtr_StdTrack::attachSharedData(ebs_Object* data) {
  if (auto* revisor = revisorE.as<vtr_Revisor>()) revisor->attachSharedData(data);
  if (auto* graphFlow = flowE.as<vtr_Flow>()) graphFlow->attachSharedData(data);
}

void vtr_StdTrack::detachSharedData(ebs_Object* data) {
  if (auto* revisor = revisorE.as<vtr_Revisor>()) revisor->detachSharedData(data);
  if (auto* graphFlow = flowE.as<vtr_Flow>()) graphFlow->detachSharedData(data);
}

}  // namespace pictor
