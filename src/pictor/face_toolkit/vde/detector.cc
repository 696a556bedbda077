#include "pictor/face_toolkit/vde/detector.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vde_Detector);

void vde_Detector::describe(ebs_Schema<Self>&) {}

const egp_SpatialGraph& vde_Detector::refGraph() const {
  throw ert_Error("%s:\nfunction is not implemented in %s",
                  "const egp_SpatialGraph& vde_Detector::refGraph() const", className());
}

void vde_Detector::createHeatMap(const eim_Image&, eim_Image&) const {
  throw ert_Error("%s:\nFunction is not available in %s",
                  "void vde_Detector::createHeatMap( const eim_Image& inImageA, eim_Image& "
                  "outImageA ) const",
                  className());
}

int32_t vde_Detector::process(const eim_Image& image, const ets_IntRect& region,
                              vde_DetInfoArr& detections) const {
  const auto* bytes = ebs_cast<eim_ByteImage>(&image);
  if (!bytes) {
    throw ert_Error("%s:\n%s is not handled in %s",
                    "int32 process( const eim_Image& imageA, const ets_IntRect& regionA, "
                    "vde_DetInfoArr& infoArrA ) const",
                    image.className(), className());
  }
  return process(*bytes, region, detections);
}

int32_t vde_Detector::process(const eim_ByteImage& image, const ets_IntRect& region,
                              vde_DetInfoArr& detections) const {
  return process(static_cast<const eim_Image&>(image), region, detections);
}

int32_t vde_Detector::process(const eim_ByteImage& image, vde_DetInfoArr& detections) const {
  return process(image, ets_IntRect(), detections);
}

const ebs_ClassId& vde_Detector::graphClassId() const { return egp_SpatialGraph::staticClassId(); }

bool vde_Detector::createGraph(const vde_DetInfo& info, const eim_Image&, egp_SpatialGraph& graph,
                               float* confidence) const {
  const bool created = createGraph(info, graph);
  if (created && confidence) *confidence = info.actE;
  return created;
}

}  // namespace pictor
