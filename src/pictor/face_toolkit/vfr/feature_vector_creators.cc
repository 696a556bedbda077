#include "pictor/face_toolkit/vfr/feature_vector_creators.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vfs/image_projector.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vfr_FeatureVectorCreator);

void vfr_FeatureVectorCreator::describe(ebs_Schema<Self>& s) { s.equalsDerived(); }

const eim_ByteImage& vfr_greyPicture(const eim_Image& image, const char* signature) {
  const auto* grey = ebs_cast<eim_ByteImage>(&image);
  if (!grey) throw ert_Error("%s:\nimageA must be eim_ByteImage", signature);
  return *grey;
}

float vfr_eyeDistance(const egp_SpatialGraph& graph) {
  const egp_SpatialNode* leftEye = graph.findNode(0);
  const egp_SpatialNode* rightEye = graph.findNode(1);
  if (!leftEye || !rightEye) return -1;
  return std::hypot(rightEye->posE.x - leftEye->posE.x, rightEye->posE.y - leftEye->posE.y);
}

egp_SpatialGraph vfr_workReference(const ebs_ObjectRef& reference, float eyeDistance, int32_t width,
                                   const char* signature) {
  // A work picture needs at least one pixel a side: of a negative side the creators would read
  // the square of it from a picture that has none.
  if (width < 1) throw ert_Error("%s:\nwidth of working image is %i", signature, width);
  const auto* graph = reference.as<egp_SpatialGraph>();
  const float distance = graph ? vfr_eyeDistance(*graph) : -1;
  if (distance == -1) throw ert_Error("%s:\nreference graph has no eye nodes", signature);
  if (!(distance > 0)) throw ert_Error("%s:\nreference graph's eye nodes coincide", signature);

  egp_SpatialGraph work(*graph);
  work.scale(eyeDistance / distance, work.center(), work);
  const auto middle = static_cast<float>(width >> 1);
  work.translate3D(ets_Float3DVec(middle, middle, 0) - work.center());
  return work;
}

void vfr_finishVector(ets_FloatVec& vec, bool normalize, const ebs_ObjectRef& vectorMap,
                      const char* signature) {
  if (normalize) vec.normalize();
  if (vectorMap.empty()) return;
  const auto* map = vectorMap.as<ets_VectorMap>();
  if (!map) throw ert_Error("%s:\n'%s' is no vector map", signature, vectorMap->className());
  vec = map->apply(vec);
}

EBS_DEFINE_CLASS(vfr_DirectFeatureVectorCreator);

void vfr_DirectFeatureVectorCreator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("ref graph =           ", &Self::refGraphE);
  s.field("eye distance =        ", &Self::eyeDistanceE);
  s.field("image width =         ", &Self::imageWidthE);
  s.field("normalize landmarks = ", &Self::normalizeLandmarksE);
  s.field("separate symmetric halves = ", &Self::separateSymmetricHalvesE).since(101);
  s.field("normalize vector = ", &Self::normalizeVectorE);
  s.field("vector map =      ", &Self::vectorMapE);
}

void vfr_DirectFeatureVectorCreator::resolveFileRefs() {
  refGraphE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

float vfr_DirectFeatureVectorCreator::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                              ets_FloatVec& vec) const {
  static const char* const kSignature =
      "void vfr_DirectFeatureVectorCreator::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  const eim_ByteImage& picture = vfr_greyPicture(image, kSignature);
  const int32_t width = imageWidthE;
  const egp_SpatialGraph reference = vfr_workReference(refGraphE, eyeDistanceE, width, kSignature);
  if (separateSymmetricHalvesE && width % 2 != 0) {
    throw ert_Error("%s:\nwidth of working image (imageWidthE) must be even", kSignature);
  }
  const eim_ByteImage face =
      vfs_warpFace(picture, graph, reference, normalizeLandmarksE, width, width);

  vec.size(width * width);
  float* out = vec.data();
  if (separateSymmetricHalvesE) {
    const int32_t half = width / 2;
    for (int32_t y = 0; y < width; ++y) {
      const uint8_t* row = face.data() + y * width;
      for (int32_t x = 0; x < half; ++x) *out++ = row[x];
    }
    for (int32_t y = 0; y < width; ++y) {
      const uint8_t* row = face.data() + y * width;
      for (int32_t x = width - 1; x >= half; --x) *out++ = row[x];
    }
  } else {
    for (int32_t i = 0; i < width * width; ++i) *out++ = face.data()[i];
  }
  const float mean = vec.mean();
  for (float& value : vec) value -= mean;
  vfr_finishVector(vec, normalizeVectorE, vectorMapE, kSignature);
  return 1.0f;
}

EBS_DEFINE_CLASS(vfr_FeatureVectorCreatorArr);

void vfr_FeatureVectorCreatorArr::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("arr = ", &Self::arrE);
  s.field("weight by confidence = ", &Self::weightByConfidenceE).since(101);
  s.field("normalize vector = ", &Self::normalizeVectorE);
  s.field("vector map =       ", &Self::vectorMapE);
}

void vfr_FeatureVectorCreatorArr::resolveFileRefs() {
  arrE.resolveFileRefs();
  vectorMapE.resolveFileRefs();
}

float vfr_FeatureVectorCreatorArr::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                           ets_FloatVec& vec) const {
  static const char* const kSignature =
      "float vfr_FeatureVectorCreatorArr::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  vec.reserve(lastLengthE);
  vec.size(0);
  int32_t count = 0;
  float total = 0;
  for (int32_t i = 0; i < arrE.size(); ++i) {
    const auto* member = arrE[i].as<vfr_FeatureVectorCreator>();
    // A member of another class, or none, would be called through a null pointer.
    if (!member) {
      throw ert_Error("%s:\narrE[ %i ] is '%s', no feature-vector creator", kSignature, i,
                      arrE[i].empty() ? "NULL" : arrE[i]->className());
    }
    const float confidence = member->process(image, graph, partE);
    count += partE.size();
    total += confidence * static_cast<float>(partE.size());
    for (const float value : partE) vec.append(weightByConfidenceE ? value * confidence : value);
  }
  lastLengthE = vec.size();
  vfr_finishVector(vec, normalizeVectorE, vectorMapE, kSignature);
  return count == 0 ? 0.0f : total / static_cast<float>(count);
}

}  // namespace pictor
