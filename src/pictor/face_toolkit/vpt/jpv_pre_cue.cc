#include "pictor/face_toolkit/vpt/jpv_pre_cue.h"

#include <cmath>
#include <string>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vpi/stored_planes.h"
#include "pictor/face_toolkit/vpt/graph_codec.h"

namespace pictor {

// ---- vpt_JpvPreCue

EBS_DEFINE_CLASS(vpt_JpvPreCue);

namespace {

constexpr const char* kPreCueRead = "esm_InStream& vpt_JpvPreCue::read( esm_InStream& inA )";
constexpr const char* kGetUVByteImage =
    "void vpt_JpvPreCue::getUVByteImage( eim_UVByteImage& imageA ) const";
constexpr const char* kCreate =
    "void vpt_JpvPreCueCreator::createPreCue( const eim_Image& imageA, const egp_SpatialGraph& "
    "graphA, int32 idA, evc_PreCue& preCueA ) const";
constexpr float kWarpScaleThreshold = 3.0f;

template <class PreCue, class Stream>
void streamFields(PreCue& preCue, Stream& stream) {
  stream.field("id =          ", preCue.idE);
  stream.field("width =       ", preCue.widthE);
  stream.field("height =      ", preCue.heightE);
  stream.field("binary size = ", preCue.binarySizeE);
  stream.field("y data =      ", preCue.yDataE);
  stream.field("uv data =     ", preCue.uvDataE);
  stream.field("graph data =  ", preCue.graphDataE);
  stream.field("uv scale =    ", preCue.uvScaleE);
  stream.field("y param =     ", preCue.yParamE);
  stream.field("uv param =    ", preCue.uvParamE);
}

}  // namespace

void vpt_JpvPreCue::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("id =          ", &Self::idE).textOnly();
  s.field("width =       ", &Self::widthE).textOnly();
  s.field("height =      ", &Self::heightE).textOnly();
  s.field("binary size = ", &Self::binarySizeE).textOnly();
  s.field("y data =      ", &Self::yDataE).textOnly();
  s.field("uv data =     ", &Self::uvDataE).textOnly();
  s.field("graph data =  ", &Self::graphDataE).textOnly();
  s.field("uv scale =    ", &Self::uvScaleE).textOnly();
  s.field("y param =     ", &Self::yParamE).textOnly();
  s.field("uv param =    ", &Self::uvParamE).textOnly();
  s.custom(&Self::writeRecord, &Self::readRecord).binaryOnly();
}

void vpt_JpvPreCue::writeRecord(esm_OutStream& out) const {
  vpi_writeFieldRecord(*this, out, [](auto& self, auto& stream) { streamFields(self, stream); });
}

void vpt_JpvPreCue::readRecord(esm_InStream& in) {
  vpi_readFieldRecord(*this, in, kPreCueRead,
                      [](auto& self, auto& stream) { streamFields(self, stream); });
}

void vpt_JpvPreCue::getByteImage(eim_ByteImage& image) const {
  vpt_Jpv(yParamE).decode(yDataE, image);
}

void vpt_JpvPreCue::getUVByteImage(eim_UVByteImage& image) const {
  vpi_decodeScaledChroma(vpt_Jpv(uvParamE), uvDataE, uvScaleE, yDataE, widthE, heightE, image,
                         kGetUVByteImage);
}

void vpt_JpvPreCue::getGraph(egp_SpatialGraph& graph) const { graph = vpt_graphDecode(graphDataE); }

// ---- vpt_JpvPreCueCreator

EBS_DEFINE_CLASS(vpt_JpvPreCueCreator);

void vpt_JpvPreCueCreator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("ref graph =    ", &Self::refGraphE);
  s.field("upright =      ", &Self::uprightE);
  s.field("allow color =  ", &Self::allowColorE);
  s.field("ref distance = ", &Self::refDistanceE).since(101);
  // Older creators stored the distance of nodes 0 and 1 alone.
  s.dropped<float>("ref distance =", [](Self& self, float distance) {
     self.refDistanceE = vde_RefDistance(0, 1, distance);
   }).until(100);
  s.field("ref center =   ", &Self::refCenterE);
  s.field("ref width =    ", &Self::refWidthE);
  s.field("ref height =   ", &Self::refHeightE);
  s.field("uv scale = ", &Self::uvScaleE);
  s.field("y param =  ", &Self::yParamE);
  s.field("uv param = ", &Self::uvParamE);
  s.field("y ref contrast = ", &Self::yRefContrastE);
}

const ebs_ClassId& vpt_JpvPreCueCreator::preCueClassId() const {
  return vpt_JpvPreCue::staticClassId();
}

namespace {

// The map from the photo into the output frame, and the frame's size.
struct Normalisation {
  ets_Float3DAlt toFrame;
  float width;
  float height;
};

// The reference graph scaled to the reference distance, with its node centre at -ref center.
egp_SpatialGraph placedReference(const vpt_JpvPreCueCreator& creator) {
  // A creator read without a reference graph, or with another object in its place, has no
  // reference nodes to fit; it is refused rather than followed.
  const auto* reference = ebs_cast<egp_SpatialGraph>(creator.refGraphE.get());
  if (!reference) throw ert_Error("%s:\nref graph is missing or not an egp_SpatialGraph", kCreate);
  egp_SpatialGraph placed = *reference;
  const float distance = creator.refDistanceE.distance(placed);
  // Without the two nodes, or with them in one place, the scale below would be infinite or NaN.
  if (!(distance > 0)) {
    throw ert_Error(
        "%s:\nref graph lacks the nodes %i and %i of the ref distance, or they coincide", kCreate,
        creator.refDistanceE.id1E, creator.refDistanceE.id2E);
  }
  placed.scale(creator.refDistanceE.valueE / distance, ets_Float3DVec(), placed);
  placed.translate3D(ets_Float3DVec() - creator.refCenterE - placed.center());
  return placed;
}

Normalisation normalisation(const vpt_JpvPreCueCreator& creator, const egp_SpatialGraph& graph) {
  // The fit of the placed reference onto the face: its matrix holds the face's scale and pose.
  ets_Float3DAlt fit = egp_rigidAlt3D(placedReference(creator), graph);
  const float determinant = fit.mat.det();
  // The face's scale is the determinant's cube root, by which the frame map divides.
  if (!(determinant > 0) || !std::isfinite(determinant)) {
    throw ert_Error("%s:\nthe reference graph does not fit graphA", kCreate);
  }

  Normalisation result;
  if (creator.uprightE) {
    // Only the roll and the scale stay: the face is turned upright, then centred.
    ets_FloatVec rigid = vde_rigidVec(fit.mat, vde_CONVENTION_1);
    rigid[0] = rigid[1] = 0;
    fit.mat = vde_rigidMat(rigid, vde_CONVENTION_1);
    result.toFrame = fit;
    result.toFrame.invert();
    result.toFrame.vec =
        result.toFrame.vec + ets_Float3DVec(creator.refWidthE / 2, creator.refHeightE / 2, 0);
    result.width = creator.refWidthE;
    result.height = creator.refHeightE;
    return result;
  }
  // The face keeps its roll, and the frame grows to hold the turned reference rectangle.
  const auto scale = static_cast<float>(std::cbrt(double{determinant}));
  const double rollDegrees = vde_poseVec(fit.mat, vde_CONVENTION_1).z;
  const double roll = rollDegrees * M_PI / 180.0;
  const auto sin2 = static_cast<float>(std::sin(roll) * std::sin(roll));
  const auto cos2 = static_cast<float>(std::cos(roll) * std::cos(roll));
  result.width = sin2 * creator.refHeightE + cos2 * creator.refWidthE;
  result.height = cos2 * creator.refHeightE + sin2 * creator.refWidthE;
  result.toFrame.mat = ets_Float3DMat::scaling(1.0f / scale);
  // The translation is divided by the scale, not multiplied by its reciprocal, as stored
  // pre-cues were made.
  const ets_Float3DVec shift(fit.vec.x / scale, fit.vec.y / scale, fit.vec.z / scale);
  result.toFrame.vec = ets_Float3DVec(result.width / 2, result.height / 2, 0) - shift;
  return result;
}

int32_t roundedSize(float size) { return base::SaturatingCast<int32_t>(std::nearbyint(size)); }

}  // namespace

void vpt_JpvPreCueCreator::createPreCue(const eim_Image& image, const egp_SpatialGraph& graph,
                                        int32_t id, evc_PreCue& preCue) const {
  auto* target = ebs_cast<vpt_JpvPreCue>(&preCue);
  if (!target) throw ert_Error("%s:\nincorrect preCueA (%s)", kCreate, preCue.className());

  const vpi_Planes planes = vpi_planesOf(image, allowColorE, kCreate);
  if (!planes.grey) {
    throw ert_Error("%s:\nunsupported imageA (%s); must be eim_ByteImage or eim_SegmLCByteImage",
                    kCreate, image.className());
  }
  const eim_ByteImage* grey = planes.grey;
  const eim_UVByteImage* chroma = planes.chroma;
  if (chroma) vpi_checkChromaScale(uvScaleE, kCreate);

  const Normalisation frame = normalisation(*this, graph);
  // The resampled planes are locals, not members, so that one creator may serve several threads.
  if (chroma) {
    ets_Float3DAlt toChroma = frame.toFrame;
    toChroma.mat = toChroma.mat * ets_Float3DMat::scaling(uvScaleE);
    toChroma.vec = toChroma.vec * uvScaleE;
    eim_UVByteImage chromaFrame;
    eim_filterWarp(chromaFrame, *chroma, ets_Float2DAlt(toChroma),
                   roundedSize(frame.width * uvScaleE), roundedSize(frame.height * uvScaleE),
                   kWarpScaleThreshold, true);
    vpt_Jpv(uvParamE).encodeUV(chromaFrame, target->uvDataE);
  } else {
    target->uvDataE.release();
  }
  eim_ByteImage greyFrame;
  ebs_ByteArr buffer;
  eim_filterWarp(greyFrame, *grey, ets_Float2DAlt(frame.toFrame), roundedSize(frame.width),
                 roundedSize(frame.height), buffer, kWarpScaleThreshold, true);
  egp_SpatialGraph frameGraph;
  frameGraph.transform(frame.toFrame, graph);

  // A NaN reference contrast leaves the steps as configured, as 0 or less does: dividing by it
  // would make every grey step NaN.
  const float contrast = vpi_contrastFactor(greyFrame, yParamE.radiusE, yRefContrastE);
  const vpt_JpvParam greyParam = vpi_scaledSteps(yParamE, contrast);
  vpt_Jpv(greyParam).encode(greyFrame, target->yDataE);

  vpt_graphEncode(frameGraph, target->graphDataE);
  target->idE = id;
  target->widthE = greyFrame.width();
  target->heightE = greyFrame.height();
  target->uvScaleE = uvScaleE;
  target->yParamE = greyParam;
  target->uvParamE = uvParamE;
  target->binarySizeE = 0;
  target->binarySizeE = vpi_binaryLength(*target);
}

}  // namespace pictor
