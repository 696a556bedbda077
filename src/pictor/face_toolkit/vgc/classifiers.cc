#include "pictor/face_toolkit/vgc/classifiers.h"

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/vcl/classifiers.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vgc/gabor_features.h"
#include "pictor/face_toolkit/vgc/rect_gender_feature.h"

namespace pictor {

namespace {

// Replaces the class information with the values of the two classes.
void writeClassInfo(epi_CommonDCR& carrier, double first, double second) {
  ebs_ObjectSet info;
  info.set(1, ebs_FloatObj(static_cast<float>(first)));
  info.set(2, ebs_FloatObj(static_cast<float>(second)));
  carrier.setObject(epi_CLASS_INFO, info);
}

// The score of a gender feature of any of the three kinds, or none.
bool featureScore(const ebs_Object* feature, const eim_ByteImage& image,
                  const egp_SpatialGraph& graph, float& score) {
  if (const auto* rect = ebs_cast<vgc_RectGenderFeature>(feature)) {
    score = rect->process(image, graph);
  } else if (const auto* gabor = ebs_cast<vgc_GaborGenderFeature>(feature)) {
    score = gabor->process(image, graph);
  } else if (const auto* linear = ebs_cast<vgc_LogLossGaborFeature>(feature)) {
    score = linear->process(image, graph);
  } else {
    return false;
  }
  return true;
}

}  // namespace

// ---- weighted gender features ----

EBS_DEFINE_CLASS(vgc_Classifier);

void vgc_Classifier::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("gender feature arr = ", &Self::genderFeatureArrE);
  s.field("weight arr = ", &Self::weightArrE);
  s.afterRead(&Self::prepare);
}

namespace {

// The stored weights, or 1 / n for each of the n features when they are not one per feature.
ebs_FloatArr fittingWeights(const ebs_FloatArr& weights, int32_t features) {
  if (weights.size() == features) return weights;
  ebs_FloatArr uniform(features);
  for (float& weight : uniform) weight = 1.0f / static_cast<float>(features);
  return uniform;
}

}  // namespace

void vgc_Classifier::prepare() {
  weightArrE = fittingWeights(weightArrE, genderFeatureArrE.size());
}

ebs_FloatArr vgc_Classifier::weights() const {
  return fittingWeights(weightArrE, genderFeatureArrE.size());
}

void vgc_Classifier::inProcess() const {
  constexpr const char* kSignature = "void vgc_Classifier::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(epi_MAIN_SPATIAL_GRAPH)) {
    throw ert_Error(
        "%s:\nGraph missing!\nThis module should be placed behind a landmarker module.\n",
        kSignature);
  }
  const auto& image = ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
  const egp_SpatialGraph& graph = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);

  // The weights and their sum are derived for each run, summed in order as they were trained,
  // rather than kept from the last read: a classifier filled by assignment (which copies the
  // weights but no sum) would otherwise divide by a stale sum, and one with fewer weights than
  // features would read past them. A classifier read and run gives what the kept sum gives.
  const ebs_FloatArr weightsInUse = weights();
  float weightSum = 0;
  for (const float weight : weightsInUse) weightSum += weight;
  float sum = 0;
  for (int32_t i = 0; i < genderFeatureArrE.size(); ++i) {
    float score = 0;
    if (featureScore(genderFeatureArrE[i].get(), image, graph, score)) {
      sum += weightsInUse[i] * score;
    }
  }
  const float s = sum / weightSum;
  writeClassInfo(carrier, (1.0 - s) * 0.5, (s + 1.0) * 0.5);
}

// ---- any binary face classifier ----

EBS_DEFINE_CLASS(vgc_VclClassifier);

void vgc_VclClassifier::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("bin classifier =   ", &Self::binClassifierE);
  s.field("class type =       ", &Self::classTypeE);
  s.field("pass color image = ", &Self::passColorImageE);
}

void vgc_VclClassifier::inProcess() const {
  constexpr const char* kSignature = "void vgc_VclClassifier::inProcess() const";
  if (binClassifierE.empty()) throw ert_Error("%s:\ndetector is missing", kSignature);
  const auto* classifier = binClassifierE.as<vcl_BinClassifier>();
  if (!classifier) {
    throw ert_Error("%s:\nincorrect classifier attached (%s); must be vcl_BinClassifier",
                    kSignature, binClassifierE->className());
  }
  epi_CommonDCR& carrier = inputDCR();
  if (!carrier.contains(epi_MAIN_SPATIAL_GRAPH)) {
    throw ert_Error("%s:\nepi_MAIN_SPATIAL_GRAPH missing in dcr", kSignature);
  }
  const ert_TmplPtr<eim_Image> image =
      vde_moduleImage(carrier.items(), passColorImageE, kSignature);
  const float score = classifier->process(*image, carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH));
  const float first = classTypeE == kSwappedClasses ? 1 - score : score;
  writeClassInfo(carrier, first, 1 - first);
}

}  // namespace pictor
