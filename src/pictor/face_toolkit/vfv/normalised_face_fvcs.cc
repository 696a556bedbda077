#include "pictor/face_toolkit/vfv/normalised_face_fvcs.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/filter_warp.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;
constexpr float kWarpScaleThreshold = 3.0f;
// Below this, the x-y determinant of the face's fit stands for a degenerate fit.
constexpr float kMinFitDeterminant = 0.01f;

// The face picture of the advanced and patch creators, and the maps from the reference frame into
// it: cue positions go through alt and then the warp.
struct NormalisedFace {
  eim_ByteImage picture;
  ets_Float3DAlt alt;
  ege_RBFMap2D warp;
};

// The face warped so that scale, position and in-plane turn are gone but its turn in depth stays,
// cut to the box of the (mirror-paired) cues turned like the face, plus the border.
NormalisedFace normaliseFace(const eim_ByteImage& image, const egp_SpatialGraph& graph,
                             egp_SpatialGraph frame, const vfv_CueModel& pairs, float border,
                             bool equalize) {
  // The face's turn in depth, without its scale and in-plane angle.
  const ets_Float3DAlt fit = egp_rigidAlt3D(frame, graph);
  ets_Float3DMat unit = fit.mat;
  const double scale = unit.row(0).norm();
  if (scale > 0) unit *= static_cast<float>(1 / scale);
  ets_Float3DVec pose = vde_poseVec(unit, vde_CONVENTION_1);
  pose.z = 0;
  const ets_Float3DMat turn = vde_poseMat(pose, vde_CONVENTION_1);

  egp_SpatialGraph turned(frame);
  turned.rotate(turn, ets_Float3DVec());
  egp_SpatialGraph cues = vfv_cueGraph(pairs);
  cues.rotate(turn, ets_Float3DVec());
  const ets_FloatRect box = cues.boundingBox();
  const float x2 = box.x2() + border;
  const float y2 = box.y2() + border;
  const float x1 = std::min(box.x1() - border, x2);
  const float y1 = std::min(box.y1() - border, y2);
  const int32_t width = std::lrintf(x2 - x1);
  const int32_t height = std::lrintf(y2 - y1);
  turned.translate2D(ets_Float2DVec(-x1, -y1));

  NormalisedFace face;
  const ets_Float2DAlt intoFace = egp_alt2D(graph, turned, ets_RIGID_MIRROR);
  ebs_ByteArr buffer;
  eim_filterWarp(face.picture, image, intoFace, width, height, buffer, kWarpScaleThreshold, true);

  // The rigid fit into the face picture, corrected towards the landmarks by the warp.
  egp_SpatialGraph landmarks(graph);
  landmarks.mapXY(intoFace);
  face.alt = egp_rigidAlt3D(frame, landmarks);
  frame.transform(face.alt, frame);
  egp_rbfMap2DInit(frame, landmarks, face.warp, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  if (equalize) eim_HistEqualization::equalize(face.picture, face.picture);
  return face;
}

// How much the cue's side faces the viewer once turned like the face.
float facingWeight(const ets_Float3DAlt& alt, const vfv_CueInfo& cue, float weightExp) {
  ets_Float3DVec normal = alt.mat * cue.surfaceE;
  normal.normalize();
  return static_cast<float>(std::exp(double{-(normal.z * weightExp)}));
}

// Appends the vectors of a cue and its mirror, each scaled by its share of the facing weights.
void appendPair(const ets_FloatVec& a, float weightA, const ets_FloatVec& b, float weightB,
                ets_FloatVec& out) {
  const float total = weightA + weightB;
  for (const float value : a) out.append(value * (weightA / total));
  for (const float value : b) out.append(value * (weightB / total));
}

// The vectors of every cue and its mirror, each pair weighted by how its sides face the viewer.
template <class Sample>
ets_FloatVec samplePairs(const vfv_SymCueModel& pairs, const NormalisedFace& face, float weightExp,
                         Sample sample) {
  ets_FloatVec out, vecA, vecB;
  vfv_CueInfo cueA, cueB;
  for (int32_t i = 0; i < pairs.size(); i += 2) {
    pairs.cueInfo(i, cueA);
    pairs.cueInfo(i + 1, cueB);
    sample(cueA, vecA);
    sample(cueB, vecB);
    appendPair(vecA, facingWeight(face.alt, cueA, weightExp), vecB,
               facingWeight(face.alt, cueB, weightExp), out);
  }
  return out;
}

void finish(const ebs_ObjectRef& vectorMap, ets_FloatVec& out, ets_FloatVec& vec,
            const char* signature) {
  if (!vectorMap.empty()) vfv_applyVectorMap(vectorMap, out, signature);
  vec = std::move(out);
}

}  // namespace

// The advanced creator.

EBS_DEFINE_CLASS(vfv_AdvancedFvc);

void vfv_AdvancedFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph =               ", &Self::refGraphE);
  s.field("eye distance =            ", &Self::eyeDistanceE);
  s.field("border =                  ", &Self::borderE);
  s.field("cue model =               ", &Self::cueModelE);
  s.field("hist equalization =       ", &Self::histEqualizationE);
  s.field("max gabor depth angle =   ", &Self::maxGaborDepthAngleE);
  s.field("weight exp =              ", &Self::weightExpE);
  s.field("vector map =              ", &Self::vectorMapE);
}

void vfv_AdvancedFvc::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  cueModelE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

void vfv_AdvancedFvc::getJet(const vfv_CueInfo& cue, const eim_ByteImage& image,
                             const ets_Float3DAlt& alt, const ets_VectorMap2D& warp,
                             const vfv_Gabor& gabor, ets_FloatVec& jet) const {
  vfv_JetSampling sampling;
  sampling.signature = "void vfv_AdvancedFvc::getJet(....)";
  sampling.alt = &alt;
  sampling.warp = &warp;
  sampling.maxDepthAngle = maxGaborDepthAngleE;
  vfv_sampleJet(cue, image, gabor, sampling, jet);
}

float vfv_AdvancedFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                               ets_FloatVec& vec) const {
  static const char* const kSignature =
      "float vfv_AdvancedFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const";
  const eim_ByteImage& picture = vfr_greyPicture(image, kSignature);
  vfv_cueModelOf(cueModelE, kSignature);
  gaborE.init();
  const vfv_SymCueModel pairs(cueModelE, 0);
  const NormalisedFace face =
      normaliseFace(picture, graph, vfv_referenceFrame(refGraphE, eyeDistanceE, kSignature), pairs,
                    borderE, histEqualizationE);

  ets_FloatVec out =
      samplePairs(pairs, face, weightExpE, [&](const vfv_CueInfo& cue, ets_FloatVec& jet) {
        getJet(cue, face.picture, face.alt, face.warp, gaborE, jet);
      });
  finish(vectorMapE, out, vec, kSignature);
  return 1.0f;
}

// The patch creator.

EBS_DEFINE_CLASS(vfv_PatchFvc);

void vfv_PatchFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("eye distance =      ", &Self::eyeDistanceE);
  s.field("border =            ", &Self::borderE);
  s.field("cue model =         ", &Self::cueModelE);
  s.field("hist equalization = ", &Self::histEqualizationE);
  s.field("max depth angle =   ", &Self::maxDepthAngleE);
  s.field("weight exp =        ", &Self::weightExpE);
  s.field("vector map =        ", &Self::vectorMapE);
}

void vfv_PatchFvc::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  cueModelE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

int32_t vfv_PatchFvc::cueVecSize(int32_t index) const {
  return 2 * cueModelE.object<vfv_CueModel>().cueSize(index);
}

void vfv_PatchFvc::getData(const vfv_CueInfo& cue, const eim_ByteImage& image,
                           const ets_Float3DAlt& alt, const ets_VectorMap2D& warp,
                           ets_FloatVec& vec) const {
  static const char* const kSignature = "void vfv_PatchFvc::getData(....)";
  if (cue.radiusE < 1) throw ert_Error("%s:\nradius < 1", kSignature);
  ets_Float2DMat toPatch = vfv_inPlane(vfv_cueFrame(cue, &alt, maxDepthAngleE));
  toPatch.invert();
  const ets_Float2DVec centre = warp.apply((alt * cue.posE).xy());
  ebs_ByteArr buffer;
  const eim_ByteImage patch =
      vfv_samplePatch(image, centre, toPatch, std::lrintf(2 * cue.radiusE), cue.spinE < 0, buffer);
  vfv_patchVector(patch, vec);
  if (!cue.mapE.empty()) vfv_applyVectorMap(cue.mapE, vec, kSignature);
}

float vfv_PatchFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                            ets_FloatVec& vec) const {
  static const char* const kSignature =
      "float vfv_PatchFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const";
  const eim_ByteImage& picture = vfr_greyPicture(image, kSignature);
  vfv_cueModelOf(cueModelE, kSignature);
  const vfv_SymCueModel pairs(cueModelE, 0);
  const NormalisedFace face =
      normaliseFace(picture, graph, vfv_referenceFrame(refGraphE, eyeDistanceE, kSignature), pairs,
                    borderE, histEqualizationE);

  if (pairs.size() > 0) {
    const float radius = pairs.cueInfo(0).radiusE;
    vfv_CueInfo cue;
    for (int32_t i = 1; i < pairs.size(); ++i) {
      pairs.cueInfo(i, cue);
      if (cue.radiusE != radius) throw ert_Error("%s:\nradius mismatch", kSignature);
    }
  }
  ets_FloatVec out =
      samplePairs(pairs, face, weightExpE, [&](const vfv_CueInfo& cue, ets_FloatVec& data) {
        getData(cue, face.picture, face.alt, face.warp, data);
      });
  finish(vectorMapE, out, vec, kSignature);
  return 1.0f;
}

// The compact creator.

EBS_DEFINE_CLASS(vfv_CompactFvc);

void vfv_CompactFvc::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("eye distance =      ", &Self::eyeDistanceE);
  s.field("scale margin =      ", &Self::scaleMarginE);
  s.field("cue model =         ", &Self::cueModelE);
  s.field("symmetric =         ", &Self::symmetricE);
  s.field("hist equalization = ", &Self::histEqualizationE);
  s.field("max depth angle =   ", &Self::maxDepthAngleE);
  s.field("weight influence =  ", &Self::weightInfluenceE).since(101);
  s.field("vector map =        ", &Self::vectorMapE);
}

void vfv_CompactFvc::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  cueModelE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

int32_t vfv_CompactFvc::cueVecSize(int32_t index) const {
  const int32_t size = cueModelE.object<vfv_CueModel>().cueSize(index);
  return symmetricE ? 2 * size : size;
}

eim_ByteImage vfv_boxAverage(const eim_ByteImage& image, const ets_IntRect& rect, int32_t step) {
  eim_ByteImage face;
  if (step <= 1) {
    // The section as the picture's section copy cuts it: where it leaves the picture, the
    // nearest edge pixel is repeated.
    face.copy(image, rect);
    return face;
  }
  const ets_IntRect cut = rect.intersection(image.rect());
  face.size(cut.width() / step, cut.height() / step);
  const auto inverseArea = static_cast<float>(1.0 / (step * step));
  for (int32_t y = 0; y < face.height(); ++y) {
    for (int32_t x = 0; x < face.width(); ++x) {
      int32_t sum = 0;
      for (int32_t j = 0; j < step; ++j) {
        const uint8_t* row = image.data() +
                             static_cast<int64_t>(cut.y1() + y * step + j) * image.width() +
                             cut.x1() + x * step;
        for (int32_t i = 0; i < step; ++i) sum += row[i];
      }
      face.data()[static_cast<int64_t>(y) * face.width() + x] =
          static_cast<uint8_t>(std::lrintf(static_cast<float>(sum) * inverseArea));
    }
  }
  return face;
}

float vfv_depthWeightScale(float facing, float influence) {
  const float kept = 1 - influence;
  const float weighted = facing * influence;
  return static_cast<float>(double{kept} + double{weighted});
}

float vfv_CompactFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                              ets_FloatVec& vec) const {
  static const char* const kSignature =
      "float vfv_CompactFvc::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ets_FloatVec& vecA ) const";
  const eim_ByteImage& picture = vfr_greyPicture(image, kSignature);
  const vfv_CueModel& cues = vfv_cueModelOf(cueModelE, kSignature);
  gaborE.init();
  const vfv_SymCueModel pairs(cueModelE, 0);
  const vfv_CueModel& model = symmetricE ? static_cast<const vfv_CueModel&>(pairs) : cues;
  egp_SpatialGraph frame = vfv_referenceFrame(refGraphE, eyeDistanceE, kSignature);
  if (model.size() == 0) {
    vec.size(0);
    return 1.0f;
  }
  const ets_Float3DAlt fit = egp_rigidAlt3D(frame, graph);
  const float faceScale = std::sqrt(std::max(fit.xy().mat.det(), kMinFitDeterminant));

  // The box of every cue's widest kernel in the picture.
  float x1 = FLT_MAX, y1 = FLT_MAX, x2 = -FLT_MAX, y2 = -FLT_MAX;
  vfv_CueInfo cue;
  for (int32_t i = 0; i < model.size(); ++i) {
    model.cueInfo(i, cue);
    const ets_Float3DVec p = fit * cue.posE;
    const float r = cue.effRadius() * faceScale;
    x1 = std::min(x1, p.x - r);
    y1 = std::min(y1, p.y - r);
    x2 = std::max(x2, p.x + r);
    y2 = std::max(y2, p.y + r);
  }
  ets_IntRect rect(std::lrintf(std::floor(x1)), std::lrintf(std::floor(y1)),
                   std::lrintf(std::ceil(x2)), std::lrintf(std::ceil(y2)));
  const float reduction = faceScale - scaleMarginE;
  const int32_t step = reduction < 1 ? 1 : std::lrintf(reduction);

  egp_SpatialGraph landmarks(graph);
  if (step > 1) rect = rect.intersection(picture.rect());
  eim_ByteImage face = vfv_boxAverage(picture, rect, step);
  landmarks.translate2D(
      ets_Float2DVec(static_cast<float>(-rect.x1()), static_cast<float>(-rect.y1())));
  if (step > 1) landmarks.scale(static_cast<float>(1.0 / step), ets_Float3DVec(), landmarks);

  const ets_Float3DAlt alt = egp_rigidAlt3D(frame, landmarks);
  frame.transform(alt, frame);
  ege_RBFMap2D warp;
  egp_rbfMap2DInit(frame, landmarks, warp, ets_RIGID_MIRROR, ege_RBF_LINEAR);
  if (histEqualizationE) eim_HistEqualization::equalize(face, face);

  const auto minFacing = static_cast<float>(std::cos(maxDepthAngleE * kPi / 180));
  ets_FloatVec out;
  out.reserve(model.totalSize());
  ets_FloatVec jet;
  for (int32_t i = 0; i < model.size(); ++i) {
    model.cueInfo(i, cue);
    cue.getAbsGaborJet(face, alt, warp, gaborE, jet);
    const float length2 = jet.sqrNorm();
    if (length2 > 0) jet *= static_cast<float>(1 / std::sqrt(double{length2}));
    ets_Float3DVec normal = alt.mat * cue.surfaceE;
    normal.normalize();
    const float facing = std::max(0.0f, -normal.z - minFacing);
    jet *= vfv_depthWeightScale(facing, weightInfluenceE);
    for (const float value : jet) out.append(value);
  }
  finish(vectorMapE, out, vec, kSignature);
  return 1.0f;
}

}  // namespace pictor
