#include "pictor/face_toolkit/vtr/scan_revisor.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vtr/tracker_parts.h"

namespace pictor {

EBS_DEFINE_CLASS(vtr_ScanRevisor);

void vtr_ScanRevisor::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("region =       ", &Self::regionE);
  s.field("ref distance = ", &Self::refDistanceE).since(101);
  s.field("size ratio =   ", &Self::sizeRatioE);
  s.field("roll range =   ", &Self::rollRangeE);
  s.field("pan range =    ", &Self::panRangeE);
  s.field("sensitivity =  ", &Self::sensitivityE);
}

float vtr_ScanRevisor::process(const eim_Image& image, const egp_SpatialGraph& inGraph,
                               egp_SpatialGraph& outGraph) const {
  if (!detectorE) {
    throw ert_Error("%s:\nno detector specified",
                    "float vtr_ScanRevisor::process( const eim_Image& imageA, const "
                    "egp_SpatialGraph& inGraphA, egp_SpatialGraph& outGraphA ) const");
  }
  const ets_IntRect scanRegion(regionE.box(inGraph));

  const float size = refDistanceE.distance(inGraph);
  const float spread = std::sqrt(sizeRatioE);
  detectorE->adjustRange(size / spread, size * spread);

  const ets_Float3DVec pose = vde_poseVec(inGraph.principalMatE, vde_CONVENTION_1);
  detectorE->setRollRange(pose.z - rollRangeE * 0.5f, rollRangeE);
  detectorE->setPanRange(pose.y - panRangeE * 0.5f, panRangeE);

  detectorE->process(image, scanRegion, detectionsE);
  return vtr_graphOfBestDetection(*detectorE, image, detectionsE, -1.0f, outGraph);
}

}  // namespace pictor
