#include "pictor/face_toolkit/epi/position_correction.h"

#include <cmath>

#include "base/numeric.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/epi/converter_parts.h"
#include "pictor/face_toolkit/ert/error.h"

namespace pictor {

namespace {

// Below this the graph counts as upright; the angle is compared in double.
constexpr double kNoRoll = 1e-20;

// A centre far outside any image saturates, and stays outside. The half is added in double: in
// float, 0.49999997 + 0.5 rounds to 1, and so would the centre.
int32_t roundHalfUp(float value) {
  return base::SaturatingCast<int32_t>(std::floor(static_cast<double>(value) + 0.5));
}

}  // namespace

EBS_DEFINE_CLASS(epi_PosCorCnv);

void epi_PosCorCnv::describe(ebs_Schema<Self>& s) {
  s.version(200, ebs_VersionForm::kLabelledValue);
  s.field("in image id =           ", &Self::inImageIdE);
  s.field("in image info id =      ", &Self::inImageInfoIdE);
  s.field("in spatial graph id =   ", &Self::inGraphIdE);
  s.field("out image id =          ", &Self::outImageIdE);
  s.field("out image info id =     ", &Self::outImageInfoIdE);
  s.field("out spatial graph id =  ", &Self::outGraphIdE);
  epi_closingLine(s);
}

void epi_PosCorCnv::inProcess() const {
  constexpr const char* kSignature = "void epi_PosCorCnv::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  const auto require = [&](epi_DCRID id, const char* what) {
    if (!carrier.contains(id)) {
      throw ert_Error("%s: input %s '%s' not found in data carrier", kSignature, what,
                      epi_name(id));
    }
  };
  require(inImageIdE, "image");
  require(inImageInfoIdE, "image info");
  require(inGraphIdE, "graph");

  // The inputs are held or copied, since an output may replace them under the same id.
  const ert_TmplPtr<eim_Image> held = epi_heldImage(carrier, inImageIdE);
  const eim_Image& input = *held;
  const eim_ImageInfo inputInfo = carrier.imageInfo(inImageInfoIdE);
  const egp_SpatialGraph graph = carrier.spatialGraph(inGraphIdE);
  eim_ByteImage& output = carrier.set<eim_ByteImage>(outImageIdE);
  eim_ImageInfo& outputInfo = carrier.set<eim_ImageInfo>(outImageInfoIdE);
  egp_SpatialGraph& outputGraph = carrier.set<egp_SpatialGraph>(outGraphIdE);
  outputInfo = inputInfo;

  ets_Float3DVec center = graph.center();
  const ets_Int2DVec pixel(roundHalfUp(center.x), roundHalfUp(center.y));
  center.x = static_cast<float>(pixel.x);
  center.y = static_cast<float>(pixel.y);
  centerE = center;

  const float angle = graph.principalAngle();
  const bool inside =
      pixel.x >= 0 && pixel.x < input.width() && pixel.y >= 0 && pixel.y < input.height();
  if (std::fabs(static_cast<double>(angle)) >= kNoRoll && inside) {
    output.rotate(input, angle, pixel);
    outputGraph = graph;
    outputGraph.rotateXY(-angle, center, outputGraph);
  } else {
    if (&output != &input) output.assignFrom(input);
    outputGraph = graph;
  }

  outputInfo.boundingBox = outputGraph.boundingBox();
  outputInfo.boundingPolygon = outputGraph.convexHull();
  outputInfo.principalMatrix = outputGraph.principalMatE;
}

}  // namespace pictor
