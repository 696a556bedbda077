#include "pictor/face_toolkit/epi/motion_correction.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

constexpr const char* kInitDCR = "void epi_MotionCor::initDCR() const";

// The frame count stops here: from the third frame on every frame predicts.
constexpr int32_t kFullHistory = 3;
constexpr int32_t kFramesBeforePrediction = 2;

}  // namespace

// ---- epi_MotionCorState

EBS_DEFINE_CLASS(epi_MotionCorState);

void epi_MotionCorState::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelledValue);
  s.field("seq count =        ", &Self::seqCountE);
  s.field("time =             ", &Self::timeE);
  s.field("time Q =           ", &Self::timeQE);
  s.field("time R =           ", &Self::timeRE);
  s.field("in spatial graph = ", &Self::inGraphE);
  s.field("momentum arr =     ", &Self::momentumArrE);
  s.copied(&Self::positionArrE);
  s.afterRead([](Self& self) {
    self.positionArrE.size(self.inGraphE.nodeCount());
    for (int32_t i = 0; i < self.inGraphE.nodeCount(); ++i) {
      self.positionArrE[i] = self.inGraphE.node(i).posE;
    }
  });
}

void epi_MotionCorState::reset() {
  seqCountE = 0;
  timeE = timeQE = timeRE = 0;
}

void epi_MotionCorState::clear() {
  inGraphE.clear();
  momentumArrE.size(0);
  positionArrE.size(0);
}

// ---- epi_MotionCor

EBS_DEFINE_CLASS(epi_MotionCor);

void epi_MotionCor::describe(ebs_Schema<Self>& s) {
  s.version(203, "epi_MotionCor version =  ");
  s.field("in image info id =       ", &Self::inImageInfoIdE);
  s.field("out image info id =      ", &Self::outImageInfoIdE);
  s.field("in graph id =            ", &Self::inGraphIdE);
  s.field("out graph id =           ", &Self::outGraphIdE);
  s.field("select group mask =      ", &Self::selectGroupMaskE);
  // A mode that older data names has no use any more; binary data only held it before 0.20.
  s.dropped<epi_MotionCorMode>("motion correction mode =").until(202).textOnly();
  s.dropped<int32_t>("motion correction mode =").until(19).binaryOnly();
  s.field("factor =                 ", &Self::factorE);
  s.field("use time stamps = ", &Self::useTimeStampsE);
  s.field("estimate collective motion = ", &Self::estimateCollectiveMotionE).since(201);
  s.field("process module =         ", &Self::processModuleE).since(202);
  s.dropped<ebs_ObjectFRef>(
       "process module ", [](Self& self, const ebs_ObjectFRef& old) { self.processModuleE = old; })
      .until(201)
      .textOnly();
  s.dropped<ebs_ObjectFRPtr>(
       "process module ",
       [](Self& self, const ebs_ObjectFRPtr& old) { self.processModuleE = ebs_ObjectFRef(old); })
      .until(201)
      .binaryOnly();
  s.beforeRead([](Self& self) { self.estimateCollectiveMotionE = false; });
  epi_closingLine(s);
}

// The tracking module sits inside this converter, not in the module list, so the list's reset
// never reaches it: without passing it on, a new sequence would start from the momenta's zero
// state but with the tracker's state of the old one.
void epi_MotionCor::reset() {
  stateE.reset();
  if (processModuleE.loaded()) processModuleE.object<epi_Module>().reset();
}

void epi_MotionCor::clear() {
  processModuleE = ebs_ObjectFRef();
  stateE.clear();
  stateE.reset();
}

void epi_MotionCor::resolveFileRefs() { processModuleE.resolveFileRefs(); }

void epi_MotionCor::initDCR() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(inImageInfoIdE)) {
    throw ert_Error("%s: input image info '%s' not found in data carrier", kInitDCR,
                    epi_name(inImageInfoIdE));
  }
  if (outImageInfoIdE != inImageInfoIdE && outImageInfoIdE != epi_UNUSED) {
    const eim_ImageInfo info = carrier.imageInfo(inImageInfoIdE);
    carrier.set<eim_ImageInfo>(outImageInfoIdE) = info;
  }
  if (!carrier.contains(inGraphIdE)) {
    throw ert_Error("%s: input graph '%s' not found in data carrier", kInitDCR,
                    epi_name(inGraphIdE));
  }
  if (carrier.item(inGraphIdE).classId() == egp_RawGraph::staticClassId()) {
    throw ert_Error("%s: cannot determine node positions from input RAW graph", kInitDCR);
  }
  if (outGraphIdE != inGraphIdE) {
    throw ert_Error("%s: cannot write result to graph object of type '%s'", kInitDCR,
                    epi_name(outGraphIdE));
  }
}

void epi_MotionCor::applyMomenta() const {
  epi_CommonDCR& carrier = inputDCR();
  egp_SpatialGraph& graph = carrier.spatialGraph(inGraphIdE);
  stateE.inGraphE = graph;
  if (useTimeStampsE) stateE.timeE = carrier.imageInfo(inImageInfoIdE).acquisitionTime.time();
  if (stateE.seqCountE < kFramesBeforePrediction) return;

  const ets_Float3DVecArr& momenta = stateE.momentumArrE;
  if (graph.nodeCount() != momenta.size()) {
    throw ert_Error(
        "epi_MotionCor::applyMomenta(): incoming graph has %d nodes, but size of stored momentum "
        "array is %d ",
        graph.nodeCount(), momenta.size());
  }
  // Predictions stretch with the frame interval, when the intervals are known.
  const double interval = stateE.timeE - stateE.timeQE;
  const double lastInterval = stateE.timeQE - stateE.timeRE;
  const bool scaling = useTimeStampsE && interval > 0 && lastInterval > 0;
  const auto scale = static_cast<float>(scaling ? interval / lastInterval : 1);
  for (int32_t i = 0; i < graph.nodeCount(); ++i) {
    egp_SpatialNode& node = graph.node(i);
    if (!node.bfE.intersects(selectGroupMaskE)) continue;
    node.posE += scaling ? momenta[i] * scale : momenta[i];
  }
}

void epi_MotionCor::updateMomenta() const {
  const egp_SpatialGraph& tracked = inputDCR().spatialGraph(inGraphIdE);
  const egp_SpatialGraph& stored = stateE.inGraphE;
  const int32_t count = tracked.nodeCount();
  ets_Float3DVecArr& momenta = stateE.momentumArrE;
  ets_Float3DVecArr& positions = stateE.positionArrE;
  momenta.size(count);
  positions.size(count);
  if (stateE.seqCountE > 0) {
    if (!stored.equal(tracked, egp_EQUAL_TOPOLOGY)) {
      throw ert_Error("epi_MotionCor::updateMomenta(): graph in DCR has new topology ");
    }
    for (int32_t i = 0; i < count; ++i) {
      const ets_Float3DVec& from = stored.node(i).posE;
      momenta[i] = (tracked.node(i).posE - from) * factorE;
      positions[i] = from;
    }
    if (estimateCollectiveMotionE) fitCollectiveMotion();
  }
  stateE.timeRE = stateE.timeQE;
  stateE.timeQE = stateE.timeE;
  if (stateE.seqCountE < kFullHistory) ++stateE.seqCountE;
}

void epi_MotionCor::fitCollectiveMotion() const {
  ets_Float3DVecArr& momenta = stateE.momentumArrE;
  const ets_Float3DVecArr& positions = stateE.positionArrE;
  const int32_t n = momenta.size();
  if (n == 0) return;
  ets_Float3DVec meanMomentum;
  ets_Float3DVec meanPosition;
  for (int32_t i = 0; i < n; ++i) {
    meanMomentum += momenta[i];
    meanPosition += positions[i];
  }
  meanMomentum *= 1.0f / n;
  meanPosition *= 1.0f / n;

  // Least squares of the centred momenta (u, v) on the centred positions q.
  double sxx = 0, sxy = 0, syy = 0, sxu = 0, sxv = 0, syu = 0, syv = 0;
  for (int32_t i = 0; i < n; ++i) {
    const ets_Float3DVec q = positions[i] - meanPosition;
    const ets_Float3DVec m = momenta[i] - meanMomentum;
    sxx += q.x * q.x;
    sxy += q.x * q.y;
    syy += q.y * q.y;
    sxu += q.x * m.x;
    sxv += q.x * m.y;
    syu += q.y * m.x;
    syv += q.y * m.y;
  }
  // Positions on one line fix no linear part: the field is then the mean motion alone.
  const double det = sxx * syy - sxy * sxy;
  const double d = det != 0 ? 1 / det : 0;
  const auto l00 = static_cast<float>((sxu * syy - sxy * syu) * d);
  const auto l01 = static_cast<float>((sxx * syu - sxu * sxy) * d);
  const auto l10 = static_cast<float>((sxv * syy - sxy * syv) * d);
  const auto l11 = static_cast<float>((sxx * syv - sxv * sxy) * d);
  for (int32_t i = 0; i < n; ++i) {
    const ets_Float3DVec q = positions[i] - meanPosition;
    momenta[i] = meanMomentum + ets_Float3DVec(l00 * q.x + l01 * q.y, l10 * q.x + l11 * q.y, 0);
  }
}

const epi_Module& epi_MotionCor::processModule() const {
  if (!processModuleE.accessible()) {
    throw ert_Error(
        "void epi_MotionCor::inProcess() const: cannot do motion correction, no tracking module "
        "accessible ");
  }
  return processModuleE.object<epi_Module>();
}

void epi_MotionCor::inProcess() const {
  initDCR();
  applyMomenta();
  const epi_Module& tracker = processModule();
  tracker.in(inputDCR());
  inputDCR() = tracker.out();

  initDCR();
  updateMomenta();
  if (outImageInfoIdE != epi_UNUSED) {
    epi_CommonDCR& carrier = inputDCR();
    const egp_SpatialGraph& graph = carrier.spatialGraph(inGraphIdE);
    eim_ImageInfo& info = carrier.set<eim_ImageInfo>(outImageInfoIdE);
    info.boundingBox = graph.boundingBox();
    info.boundingPolygon = graph.convexHull();
  }
}

}  // namespace pictor
