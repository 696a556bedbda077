#include "pictor/face_toolkit/vpf/sat_detector.h"

#include "pictor/face_toolkit/egp/spatial_graph.h"

namespace pictor {
namespace {

constexpr const char* kInit = "void vpf_SatDetector::init() const";
constexpr const char* kProcess =
    "int32 vpf_SatDetector::process( const eim_ByteImage& imageA, vde_DetInfoArr& infoArrA ) "
    "const";

}  // namespace

EBS_DEFINE_CLASS(vpf_SatDetector);

void vpf_SatDetector::describe(ebs_Schema<Self>& s) {
  describeFields(s, "esm_InStream& vpf_SatDetector::read( esm_InStream& inA )");
  s.afterRead([](Self& self) {
    self.invalidateScan();
    self.init();
  });
  s.afterAssign([](Self& self, const Self& source) {
    self.initializedE = false;
    self.minScaleE = source.minScaleE;
    self.maxScaleE = source.maxScaleE;
  });
}

const egp_SpatialGraph& vpf_SatDetector::refGraph() const {
  return refGraphE.object<egp_SpatialGraph>();
}

const egp_SpatialGraph& vpf_SatDetector::refGraph(int32_t index) const {
  // The feature list is prepared first: a detector just assigned or given a new range still held
  // its earlier list, or none, and would answer for features it no longer has.
  init();
  return scanRefGraph(index, "egp_SpatialGraph& vpf_SatDetector::refGraph( int32 indexA ) const");
}

void vpf_SatDetector::init() const { prepareScan(kInit, true); }

int32_t vpf_SatDetector::process(const eim_ByteImage& image, const ets_IntRect& region,
                                 vde_DetInfoArr& detections) const {
  init();
  const auto scanScale = [this](float contrastLimit, vde_DetInfoArr& hits, vde_DetInfo& best) {
    scanEveryFeature(contrastLimit, hits, best);
  };
  return scan(image, region, false, kProcess, scanScale, detections);
}

void vpf_SatDetector::setRange(float minDistance, float maxDistance) {
  setScanRange(refGraphE.as<egp_SpatialGraph>(), refId1E, refId2E, minDistance, maxDistance,
               "void vpf_SatDetector::setRange( float minDistA, float maxDistA )");
}

void vpf_SatDetector::releaseBuffers() { releaseScan(); }

}  // namespace pictor
