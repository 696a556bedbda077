#include "pictor/face_toolkit/vtp/light_estimator.h"

#include <algorithm>
#include <cstdint>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/vtp/model.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_LightEstimator);

void vtp_LightEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("mesh =     ", &Self::meshE);
  s.field("relative = ", &Self::relativeE);
  s.field("ref distance = ", &Self::refDistanceE);
}

ets_FloatVec vtp_LightEstimator::estimate(const eim_Image& image,
                                          const egp_SpatialGraph& graph) const {
  // An implausible eye distance is more likely a wrong graph than a huge face.
  constexpr double kMostImageWidths = 10;
  const auto* mesh = meshE.as<vtp_Mesh>();
  // Without a mesh there is nothing to place: refused rather than read through an empty
  // reference.
  if (!mesh) {
    throw ert_Error("%s:\nmissing mesh",
                    "ets_FloatVec vtp_LightEstimator::process( const eim_Image& imageA, const "
                    "egp_SpatialGraph& graphA ) const");
  }
  // Checked before the mesh is placed, so that a graph without the nodes gives neutral light.
  const double distance = refDistanceE.distance(graph);
  if (distance <= 0 || distance > kMostImageWidths * image.width()) return {0, 0, 0, 1};
  vtp_Mesh placed = *mesh;
  placed.fitToGraph(graph);
  // A reference value that is not positive would divide by zero; it keeps full resolution. A
  // ratio beyond the integers is held at the largest, rather than converted out of range.
  const double ratio = refDistanceE.valueE > 0 ? distance / refDistanceE.valueE : 1.0;
  const auto downscale = static_cast<int32_t>(std::clamp(ratio, 1.0, double{INT32_MAX}));
  vtp_Model model;
  model.create(placed, image, false, downscale);
  return model.light(relativeE);
}

}  // namespace pictor
