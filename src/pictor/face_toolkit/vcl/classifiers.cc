#include "pictor/face_toolkit/vcl/classifiers.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vcl/modules.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_CLASS(vcl_BinClassifier);
void vcl_BinClassifier::describe(ebs_Schema<Self>&) {}

EBS_DEFINE_ABSTRACT_CLASS(vcl_MultiClassifier);
void vcl_MultiClassifier::describe(ebs_Schema<Self>&) {}

EBS_DEFINE_ABSTRACT_CLASS(vcl_Switch);
void vcl_Switch::describe(ebs_Schema<Self>&) {}

int32_t vcl_Switch::process(const egp_SpatialGraph&) const {
  throw ert_Error("%s:\nfunction is not available in %s",
                  "int32 vcl_Switch::process( const egp_SpatialGraph& graphA ) const", className());
}

EBS_DEFINE_CLASS(vcl_MultiBinClassifier);

void vcl_MultiBinClassifier::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("classifier arr = ", &Self::classifierArrE);
  s.field("scalar map =     ", &Self::scalarMapE);
  s.field("class tag = ", &Self::classTagE);
  s.afterRead(&Self::unwrapModules);
}

void vcl_MultiBinClassifier::unwrapModules() {
  for (int32_t i = 0; i < classifierArrE.size(); ++i) {
    auto* module = classifierArrE[i].as<vcl_BinClassifierModule>();
    if (!module) continue;
    // Keep the module's classifier alive while its holder is replaced.
    const ebs_ObjectPtr classifier = module->classifierE.ptr();
    classifierArrE[i].share(classifier);
  }
}

float vcl_MultiBinClassifier::process(const eim_Image& image, const egp_SpatialGraph& graph) const {
  ets_FloatVec scores(classifierArrE.size());
  for (int32_t i = 0; i < classifierArrE.size(); ++i) {
    scores[i] = classifierArrE[i].object<vcl_BinClassifier>().process(image, graph);
  }
  return scalarMapE.object<ets_ScalarMap>().map(scores);
}

EBS_DEFINE_CLASS(vcl_BinSwitch);

void vcl_BinSwitch::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("processor = ", &Self::processorE);
  s.field("decision =  ", &Self::decisionE);
}

namespace {

// Whether a switch's result meets the decision: equals its nearest integer, halves to the even
// one. Compared in double, so that a decision beyond the int32 range is met by no result.
bool meets(int32_t choice, float decision) {
  return static_cast<double>(choice) == std::nearbyint(double{decision});
}

}  // namespace

int32_t vcl_BinSwitch::process(const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "int32 vcl_BinSwitch::process( const egp_SpatialGraph& graphA ) const";
  if (processorE.empty()) throw ert_Error("%s:\nprocessor is missing", kSignature);
  if (const auto* other = processorE.as<vcl_Switch>()) {
    return meets(other->process(graph), decisionE) ? 1 : 0;
  }
  throw ert_Error("%s:\nunhandled processor '%s'", kSignature, processorE->className());
}

int32_t vcl_BinSwitch::process(const eim_Image& image, const egp_SpatialGraph& graph) const {
  constexpr const char* kSignature =
      "int32 vcl_BinSwitch::process( const eim_Image& imageA, const egp_SpatialGraph& graphA ) "
      "const";
  if (processorE.empty()) throw ert_Error("%s:\nprocessor is missing", kSignature);
  if (const auto* other = processorE.as<vcl_Switch>()) {
    return meets(other->process(image, graph), decisionE) ? 1 : 0;
  }
  if (const auto* classifier = processorE.as<vcl_BinClassifier>()) {
    return classifier->process(image, graph) >= decisionE ? 1 : 0;
  }
  throw ert_Error("%s:\nunhandled processor '%s'", kSignature, processorE->className());
}

}  // namespace pictor
