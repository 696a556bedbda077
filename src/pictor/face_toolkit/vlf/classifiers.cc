#include "pictor/face_toolkit/vlf/classifiers.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vde/image_trafos.h"
#include "pictor/face_toolkit/vlf/feature.h"
#include "pictor/face_toolkit/vlf/patch_image_trafo.h"
#include "pictor/face_toolkit/vop/scalar_operators.h"

namespace pictor {

// ---- the patch scan ----

void vlf_PatchScan::cut(const ebs_ObjectRef& trafo, const eim_Image& image,
                        const egp_SpatialGraph& graph, const vlf_PatchSize& size, int32_t border,
                        const char* signature) {
  if (!ebs_cast<eim_ByteImage>(&image)) {
    throw ert_Error("%s:\nimageA must be eim_ByteImage", signature);
  }
  if (trafo.empty()) throw ert_Error("%s:\npatch trafo missing", signature);
  const auto* cutter = trafo.as<vde_ImageTrafo>();
  if (!cutter) throw ert_Error("%s:\ninvalid patch trafo", signature);
  // Stored sizes: checked before they size the work images.
  constexpr int64_t kMaxSide = 1 << 15;
  if (size.widthE < 1 || size.heightE < 1 || border < 0 ||
      size.widthE + 2 * int64_t{border} > kMaxSide ||
      size.heightE + 2 * int64_t{border} > kMaxSide) {
    throw ert_Error("%s:\ninvalid patch size ( %i, %i ) or border %i", signature, size.widthE,
                    size.heightE, border);
  }
  sizeE = size;
  borderE = border;
  workE.size(size.widthE + 2 * border, size.heightE + 2 * border);
  cutter->process(image, graph, workE);
  // The transform sizes the patch by its own settings; the offsets must all stay inside it.
  if (workE.width() < size.widthE + 2 * border || workE.height() < size.heightE + 2 * border) {
    throw ert_Error("%s:\npatch trafo gives %i x %i pixels; patch and border need %i x %i",
                    signature, workE.width(), workE.height(), size.widthE + 2 * border,
                    size.heightE + 2 * border);
  }
  vlf_integralImages(workE, sumE, squaredSumE);
}

void vlf_PatchScan::checkFits(const vlf_Feature& feature, const char* signature) const {
  if (feature.patchWidth() > sizeE.widthE || feature.patchHeight() > sizeE.heightE) {
    throw ert_Error("%s:\nfeature of %i x %i pixels does not fit the patch of %i x %i", signature,
                    feature.patchWidth(), feature.patchHeight(), sizeE.widthE, sizeE.heightE);
  }
}

float vlf_contribution(const vlf_Feature& feature, const vlf_Patch& patch, int32_t activeStages,
                       float stageBase) {
  vlf_Opinion opinion;
  opinion.statusE = vlf_kRejected;
  feature.process(patch, opinion);
  if (opinion.statusE != vlf_kRejected) return opinion.confidenceE;
  const int64_t missed = std::max<int64_t>(0, int64_t{activeStages} - opinion.stageE);
  return opinion.confidenceE * std::pow(stageBase, static_cast<float>(missed));
}

float vlf_PatchScan::meanContribution(const vlf_Feature& feature, float stageBase) {
  const int32_t activeStages = feature.activeStages();
  float sum = 0;
  forEachOffset([&](const vlf_Patch& patch) {
    sum += vlf_contribution(feature, patch, activeStages, stageBase);
  });
  return sum / static_cast<float>(offsets());
}

namespace {

// Features of stored classifiers are checked where they are used, so that a module file with a
// broken one fails at the face it is first asked about, with the classifier's own message.
const vlf_Feature& featureOf(const ebs_ObjectRef& ref, const char* missing, const char* invalid,
                             const char* signature) {
  if (ref.empty()) throw ert_Error("%s:\n%s", signature, missing);
  const auto* feature = ref.as<vlf_Feature>();
  if (!feature) throw ert_Error("%s:\n%s", signature, invalid);
  return *feature;
}

float operated(const ebs_ObjectRef& confOperator, float raw) {
  if (confOperator.empty()) return raw;
  return confOperator.object<ets_ScalarOperator>().map(raw);
}

// The stored forms of 1.00 had a reference graph and distance where later ones have a patch
// transform, and a logistic factor and offset in place of the conf operator.
template <class Classifier>
void describeOldTrafo(ebs_Schema<Classifier>& s) {
  s.template dropped<ebs_ObjectRef>("ref graph =", [](Classifier& self, ebs_ObjectRef& graph) {
     self.patchTrafoE.template create<vlf_PatchImageTrafo>().refGraphE = std::move(graph);
   }).until(100);
  s.template dropped<float>("ref distance =", [](Classifier& self, float distance) {
     self.patchTrafoE.template object<vlf_PatchImageTrafo>().refDistanceE.set(0, 1, distance);
   }).until(100);
}

template <class Classifier>
void describeOldConf(ebs_Schema<Classifier>& s, float offsetShift) {
  s.template dropped<float>("conf factor =", [](Classifier& self, float factor) {
     self.confOperatorE.share(ert_make<vop_LogitSclOp>(factor, 0.0f, 0.0f, 1.0f));
   }).until(100);
  s.template dropped<float>("conf offset =", [offsetShift](Classifier& self, float offset) {
     self.confOperatorE.template object<vop_LogitSclOp>().offsetE = offset + offsetShift;
   }).until(100);
}

}  // namespace

// ---- binary classifier ----

EBS_DEFINE_CLASS(vlf_BinClassifier);

void vlf_BinClassifier::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("tag =            ", &Self::tagE);
  s.field("patch size =     ", &Self::patchSizeE);
  s.field("border =         ", &Self::borderE);
  s.field("feature switch = ", &Self::featureSwitchE).optional().textOnly();
  s.field("feature switch = ", &Self::featureSwitchE).binaryOnly().since(102).notCopied();
  describeOldTrafo(s);
  s.field("patch trafo =    ", &Self::patchTrafoE).since(101);
  s.field("feature =        ", &Self::featureE);
  s.field("stage base =     ", &Self::stageBaseE);
  describeOldConf(s, -1.0f);
  s.field("conf operator =  ", &Self::confOperatorE).since(101);
}

const vlf_Feature& vlf_BinClassifier::chosenFeature(const eim_Image& image,
                                                    const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "float vlf_BinClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) "
      "const";
  if (featureE.empty()) throw ert_Error("%s:\nfeature missing", kSignature);
  if (featureSwitchE.empty()) {
    return featureOf(featureE, "feature missing", "invalid feature", kSignature);
  }
  const auto* choice = featureSwitchE.as<vcl_Switch>();
  if (!choice) {
    throw ert_Error("%s:\ninvalid switch %s", kSignature, featureSwitchE->className());
  }
  const auto* features = featureE.as<ebs_ObjectCollection>();
  if (!features) {
    throw ert_Error("%s:\ninvalid feature (ebs_ObjectCollection required when switchE is defined)",
                    kSignature);
  }
  const int32_t index = choice->process(image, graph);
  if (index < 0 || index >= features->size()) {
    throw ert_Error("%s:\nindex %i out of range", kSignature, index);
  }
  const auto* feature = ebs_cast<vlf_Feature>(features->objectPtrAt(index).get());
  if (!feature) throw ert_Error("%s:\ninvalid feature", kSignature);
  return *feature;
}

float vlf_BinClassifier::process(const eim_Image& image, const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "float vlf_BinClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) "
      "const";
  const vlf_Feature& feature = chosenFeature(image, graph);
  scanE.cut(patchTrafoE, image, graph, patchSizeE, borderE, kSignature);
  scanE.checkFits(feature, kSignature);
  return operated(confOperatorE, scanE.meanContribution(feature, stageBaseE));
}

// ---- symmetric binary classifier ----

EBS_DEFINE_CLASS(vlf_BinSymClassifier);

void vlf_BinSymClassifier::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("tag = ", &Self::tagE);
  s.field("patch size =    ", &Self::patchSizeE);
  s.field("border =        ", &Self::borderE);
  describeOldTrafo(s);
  s.field("patch trafo =   ", &Self::patchTrafoE).since(101);
  s.field("pos feature =   ", &Self::posFeatureE);
  s.field("neg feature =   ", &Self::negFeatureE);
  s.field("stage base =    ", &Self::stageBaseE);
  describeOldConf(s, 0.0f);
  s.field("conf operator = ", &Self::confOperatorE).since(101);
}

float vlf_BinSymClassifier::process(const eim_Image& image, const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "float vlf_BinSymClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA ) "
      "const";
  const vlf_Feature& positive =
      featureOf(posFeatureE, "positive feature missing", "invalid positive feature", kSignature);
  const vlf_Feature& negative =
      featureOf(negFeatureE, "negative feature missing", "invalid negative feature", kSignature);
  const int32_t activeStages = positive.activeStages();
  if (negative.activeStages() != activeStages) {
    throw ert_Error("%s:\nactive stages mismatch", kSignature);
  }
  scanE.cut(patchTrafoE, image, graph, patchSizeE, borderE, kSignature);
  scanE.checkFits(positive, kSignature);
  scanE.checkFits(negative, kSignature);
  float sum = 0;
  scanE.forEachOffset([&](const vlf_Patch& patch) {
    sum += vlf_contribution(positive, patch, activeStages, stageBaseE) -
           vlf_contribution(negative, patch, activeStages, stageBaseE);
  });
  return operated(confOperatorE, sum / static_cast<float>(scanE.offsets()));
}

// ---- multi-class classifier ----

EBS_DEFINE_CLASS(vlf_MultiClassifier);

void vlf_MultiClassifier::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("patch size =    ", &Self::patchSizeE);
  s.field("border =        ", &Self::borderE);
  s.field("patch trafo =   ", &Self::patchTrafoE);
  s.field("stage base =    ", &Self::stageBaseE);
  s.field("feature arr =   ", &Self::featureArrE);
  s.field("vector map =    ", &Self::vectorMapE);
  s.field("conf factor =   ", &Self::confFactorE);
  s.field("conf offset =   ", &Self::confOffsetE);
  s.field("tag list = ", &Self::tagListE).suffix("");
  s.field("class val map = ", &Self::classValMapE);
  s.field("conf map =      ", &Self::confMapE);
}

const char* vlf_MultiClassifier::classTag(int32_t classIndex) const {
  if (classIndex < 0 || classIndex >= tagListE.size()) return nullptr;
  return tagListE[classIndex].c_str();
}

float vlf_MultiClassifier::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                   ebs_FloatArr& classValues, int32_t* classIndex,
                                   float* classValue) const {
  constexpr const char* kSignature =
      "float vlf_MultiClassifier::process( eim_Image& imageA, const egp_SpatialGraph& graphA, "
      "ebs_FloatArr& classValuesA, int32* classIdxPtrA, float* classValuePtrA ) const";
  if (featureArrE.empty()) throw ert_Error("%s:\npositive feature missing", kSignature);
  const auto* features = featureArrE.as<ebs_ObjectCollection>();
  if (!features) throw ert_Error("%s:\ninvalid feature array", kSignature);
  if (features->size() == 0) throw ert_Error("%s:\nno features available", kSignature);
  for (int32_t i = 0; i < features->size(); ++i) {
    if (!ebs_cast<vlf_Feature>(features->objectPtrAt(i).get())) {
      throw ert_Error("%s:\ninvalid feature", kSignature);
    }
  }

  scanE.cut(patchTrafoE, image, graph, patchSizeE, borderE, kSignature);
  ets_FloatVec outputs(features->size());
  for (int32_t i = 0; i < features->size(); ++i) {
    const auto& feature = ebs_checkedCast<vlf_Feature>(*features->objectPtrAt(i));
    scanE.checkFits(feature, kSignature);
    outputs[i] = scanE.meanContribution(feature, stageBaseE);
  }
  if (!vectorMapE.empty()) outputs = vectorMapE.object<ets_VectorMap>().apply(outputs);
  if (outputs.size() != tagListE.size()) {
    throw ert_Error("%s:\nnumber of tags mismatch", kSignature);
  }

  ets_FloatVec values(outputs.size());
  for (int32_t i = 0; i < outputs.size(); ++i) {
    const double x = double{confOffsetE} + double{confFactorE} * outputs[i];
    values[i] = static_cast<float>(ets_halfTanh(x));
  }
  classValues = values;
  const int32_t winner =
      static_cast<int32_t>(std::max_element(values.begin(), values.end()) - values.begin());
  if (classIndex) *classIndex = winner;
  if (classValue && !classValMapE.empty()) {
    *classValue = classValMapE.object<ets_ScalarMap>().map(values);
  }
  if (classValue && !confMapE.empty()) return confMapE.object<ets_ScalarMap>().map(values);
  return values[winner];
}

}  // namespace pictor
