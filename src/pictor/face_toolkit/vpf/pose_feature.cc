#include "pictor/face_toolkit/vpf/pose_feature.h"

#include <cmath>

#include "base/numeric.h"
#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/vpf/pyramid_sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_feature.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {
namespace {

constexpr const char* kPyramidInit = "void vpf_PyramidSatFeature::init() const";

// The quarter turns that a mirrored classifier takes: 2 * roll / 90 for the roll in degrees that
// it was trained for, truncated; a stored roll beyond any count gives the nearest one, NaN none.
int32_t quartersOf(float roll) { return base::SaturatingCast<int32_t>(2 * roll / 90); }

[[noreturn]] void notImplemented(const char* className) {
  throw ert_Error("%s:\nfunction is not implemented",
                  ert_format("float %s::activity( const uint8* patchA, int32 imageWidthA, float "
                             "avgA, float invDevA ) const",
                             className));
}

}  // namespace

// ---- vpf_PyramidSatFeature

EBS_DEFINE_CLASS(vpf_PyramidSatFeature);

void vpf_PyramidSatFeature::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("pre scan stride =   ", &Self::preScanStrideE);
  s.field("pre scan activity = ", &Self::preScanActivityE);
  s.field("pre feature ref =   ", &Self::preFeatureRefE);
  s.field("main feature ref =  ", &Self::mainFeatureRefE);
  s.field("main pose list =    ", &Self::mainPoseListE);
  s.field("main graph list =   ", &Self::mainGraphListE);
  s.field("main weight arr =   ", &Self::mainWeightArrE).since(102);
  s.afterRead([](Self& self) {
    self.convertReferences();
    if (self.preScanStrideE > 1 && self.preFeatureRefE.empty()) {
      throw ert_Error("%s:\npreScanStrideE > 1 but no pre feature attached",
                      "esm_InStream& vpf_PyramidSatFeature::read( esm_InStream& inA )");
    }
    self.init();
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
  s.afterAssign([](Self& self, const Self& source) {
    self.rollAngleE = source.rollAngleE;
    self.graphIdsE = source.graphIdsE;
  });
}

// A model may name a whole detector, of either kind, where a feature is meant: it stands for its
// feature; so does each detector in a collection of classifiers.
void vpf_PyramidSatFeature::convertReferences() {
  const auto featureOf = [](const ebs_ObjectPtr& object) -> ebs_ObjectPtr {
    if (const auto* detector = ebs_cast<vpf_SatDetector>(object.get())) {
      return detector->featureE.ptr();
    }
    if (const auto* detector = ebs_cast<vpf_PyramidSatDetector>(object.get())) {
      return detector->featureE.ptr();
    }
    return object;
  };
  for (ebs_ObjectRef* ref : {&preFeatureRefE, &mainFeatureRefE}) {
    if (ref->empty()) continue;
    if (ref->as<vpf_SatDetector>() || ref->as<vpf_PyramidSatDetector>()) {
      ebs_ObjectPtr feature = featureOf(ref->ptr());
      ref->share(std::move(feature));
    } else if (const auto* collection = ref->as<ebs_ObjectCollection>()) {
      auto arr = ert_make<ebs_ObjectArr>();
      for (int32_t i = 0; i < collection->size(); ++i) {
        arr->append().share(featureOf(collection->objectPtr(i)));
      }
      ref->share(std::move(arr));
    } else if (!ref->as<vpf_Feature>()) {
      throw ert_Error("%s:\nreading feature object (%s)",
                      "void vpf_PyramidSatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& "
                      "refA )",
                      (*ref)->className());
    }
  }
}

int32_t vpf_PyramidSatFeature::classifierCount() const {
  const auto* collection = mainFeatureRefE.as<ebs_ObjectCollection>();
  return collection ? collection->size() : 1;
}

void vpf_PyramidSatFeature::init() const {
  if (initializedE) return;
  preListE.size(0);
  mainListE.size(0);
  if (preFeatureRefE.as<ebs_ObjectCollection>()) {
    throw ert_Error("%s:\n there can only be one pre feature in \n", kPyramidInit);
  }
  if (!preFeatureRefE.empty()) {
    // Features set by assignment are not converted as read ones are: an object that is no
    // feature, here or among the classifiers and graphs below, would be used as one unchecked.
    if (!preFeatureRefE.as<vpf_Feature>()) {
      throw ert_Error("%s:\npre feature is no vpf_Feature", kPyramidInit);
    }
    preListE.append().share(preFeatureRefE.ptr());
  }
  if (mainFeatureRefE.empty()) throw ert_Error("%s:\n no main feature attached\n", kPyramidInit);
  const int32_t n = classifierCount();
  if (mainPoseListE.size() != n || mainGraphListE.size() != n) {
    throw ert_Error("%s:\n mismatch in main feature size with pose and/or graph \n", kPyramidInit);
  }
  for (int32_t j = 0; j < n; ++j) {
    if (!mainGraphListE.objectPtr(j).as<egp_SpatialGraph>()) {
      throw ert_Error("%s:\ngraph %i is no egp_SpatialGraph", kPyramidInit, j);
    }
  }
  if (mainWeightArrE.size() != n) {
    mainWeightArrE.size(n);
    for (float& weight : mainWeightArrE) weight = 1;
  }
  const auto* collection = mainFeatureRefE.as<ebs_ObjectCollection>();
  for (int32_t j = 0; j < n; ++j) {
    const ebs_ObjectPtr& feature = collection ? collection->objectPtr(j) : mainFeatureRefE.ptr();
    if (!ebs_cast<vpf_Feature>(feature.get())) {
      throw ert_Error("%s:\nclassifier %i is no vpf_Feature", kPyramidInit, j);
    }
    mainListE.append().share(feature);
  }
  initializedE = true;
}

vpf_Feature& vpf_PyramidSatFeature::classifier(int32_t index) {
  init();
  return mainListE.object<vpf_Feature>(index);
}

const vpf_Feature& vpf_PyramidSatFeature::firstClassifier(const char* signature) const {
  if (mainFeatureRefE.empty() || classifierCount() == 0) {
    throw ert_Error("%s:\nmain feature missing", signature);
  }
  init();
  return mainListE.object<vpf_Feature>(0);
}

int32_t vpf_PyramidSatFeature::patchWidth() const {
  return firstClassifier("int32 vpf_PyramidSatFeature::patchWidth() const").patchWidth();
}

int32_t vpf_PyramidSatFeature::patchHeight() const {
  return firstClassifier("int32 vpf_PyramidSatFeature::patchHeight() const").patchHeight();
}

bool vpf_PyramidSatFeature::isRollCapable() const {
  return mainFeatureRefE.as<ebs_ObjectCollection>() != nullptr;
}

float vpf_PyramidSatFeature::activity(const uint8_t*, int32_t, float, float) const {
  notImplemented("vpf_PyramidSatFeature");
}

void vpf_PyramidSatFeature::setRoll(int32_t quarters, float angle) {
  init();
  for (int32_t i = 0; i < preListE.size(); ++i) vpf_turn(preListE.object<vpf_Feature>(i), quarters);
  for (int32_t j = 0; j < mainListE.size(); ++j) vpf_turn(classifier(j), quarters);
  rollAngleE = angle;
}

void vpf_PyramidSatFeature::setGraphId(ebs_ObjectList& graphs) {
  init();
  const int32_t n = classifierCount();
  graphIdsE.size(n);
  for (int32_t j = 0; j < n; ++j) {
    graphIdsE[j] = graphs.size();
    graphs.append(ebs_ObjectRef(mainGraphListE.object<egp_SpatialGraph>(j)));
  }
}

void vpf_PyramidSatFeature::compactFeatures() {
  vpf_compactReference(preFeatureRefE);
  vpf_compactReference(mainFeatureRefE);
  initializedE = false;
  init();
}

void vpf_PyramidSatFeature::mirrorX() {
  constexpr const char* kNotRectangles = " %s, non rectangle feature detected ";
  constexpr const char* kSignature = "float vpf_PyramidSatFeature::mirrorX() ";
  initializedE = false;
  preListE.size(0);
  mainListE.size(0);
  // Each classifier's pose and graph are changed with it: lists that do not hold one of each would
  // be read past, so they are refused before anything is mirrored.
  const int32_t n = classifierCount();
  if (mainFeatureRefE.empty() || mainPoseListE.size() != n || mainGraphListE.size() != n) {
    init();
  }
  if (!preFeatureRefE.empty()) {
    auto* pre = preFeatureRefE.as<vpf_Feature>();
    if (!pre) throw ert_Error(kNotRectangles, kSignature);
    pre->mirrorX();
    vpf_turn(*pre, quartersOf(mainPoseListE.size() > 0 ? mainPoseListE[0].z : 0));
  }
  auto* collection = mainFeatureRefE.as<ebs_ObjectCollection>();
  const auto classifierAt = [&](int32_t j) -> vpf_Feature* {
    return collection ? collection->objectPtr(j).as<vpf_Feature>()
                      : mainFeatureRefE.as<vpf_Feature>();
  };
  for (int32_t j = 0; j < n; ++j) {
    vpf_Feature* feature = classifierAt(j);
    if (!feature) throw ert_Error(kNotRectangles, kSignature);
    feature->mirrorX();
    ets_Float3DVec& pose = mainPoseListE[j];
    pose.y = -pose.y;
    vpf_turn(*feature, quartersOf(pose.z));
    // The window as the classifiers now have it: the first one has been turned already.
    const int32_t width = classifierAt(0)->patchWidth();
    mainGraphListE[j] = vpf_mirroredGraph(mainGraphListE.object<egp_SpatialGraph>(j), width);
  }
  init();
}

void vpf_PyramidSatFeature::scan(const vpf_SatScanner& scanner, float contrastLimit,
                                 vde_DetInfoArr& detections, vde_DetInfo& best) const {
  init();
  const int32_t n = mainListE.size();
  // One contrast test for all classifiers of a window.
  const auto visit = [&] {
    const float invDev = scanner.windowInvDev(contrastLimit);
    for (int32_t j = 0; j < n; ++j) {
      const float activity =
          invDev < 0 ? -1 : scanner.activityAt(mainListE.object<vpf_Feature>(j), invDev);
      const ets_Float3DVec& pose = mainPoseListE[j];
      const int32_t graphId = j < graphIdsE.size() ? graphIdsE[j] : j;
      const vde_DetInfo hit(scanner.uls(), activity * mainWeightArrE[j], pose.x, pose.y, rollAngleE,
                            graphId, 1);
      if (activity >= 0) detections.append(hit);
      if (activity > best.actE) best = hit;
    }
  };
  const auto* pre = preListE.size() > 0 ? &preListE.object<vpf_Feature>(0) : nullptr;
  vpf_visitWindows(scanner, pre, preScanStrideE, preScanActivityE, contrastLimit, patchWidth(),
                   patchHeight(), visit);
}

// ---- vpf_PoseFeature

EBS_DEFINE_CLASS(vpf_PoseFeature);

void vpf_PoseFeature::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("pyramid feature list = ", &Self::pyramidFeatureListE);
  s.field("roll estimator ref = ", &Self::rollEstimatorRefE);
  s.field("ref id 1 = ", &Self::refId1E);
  s.field("ref id 2 = ", &Self::refId2E);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("hit limit = ", &Self::hitLimitE);
  s.field("mirror X flag = ", &Self::mirrorXFlagE).since(102);
  s.field("ref distance scale factor = ", &Self::refDistScaleE).since(102);
  s.afterRead([](Self& self) {
    // The scan refines rolls only through a vpf_RollEstimator: a model holding an object of
    // another class there would otherwise read fine and then report every face at its
    // per-angle feature's roll, the estimator it names silently never asked.
    if (!self.rollEstimatorRefE.empty() && !self.rollEstimatorRefE.as<vpf_RollEstimator>()) {
      throw ert_Error("%s:\nthe roll estimator is a %s",
                      "esm_InStream& vpf_PoseFeature::read( esm_InStream& inA )",
                      self.rollEstimatorRefE->className());
    }
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
  s.afterAssign([](Self& self, const Self& source) {
    self.rollMinDegE = source.rollMinDegE;
    self.rollRangeDegE = source.rollRangeDegE;
  });
}

void vpf_PoseFeature::checkList(const char* signature) const {
  if (pyramidFeatureListE.size() == 0)
    throw ert_Error("%s\n:empty pyramidFeatureList\n", signature);
  for (int32_t i = 0; i < pyramidFeatureListE.size(); ++i) {
    if (!pyramidFeatureListE.objectPtr(i).as<vpf_PyramidSatFeature>()) {
      throw ert_Error("%s\n:only vpf_PyramidSatFeature is supported\n", signature);
    }
  }
}

int32_t vpf_PoseFeature::patchWidth() const {
  checkList("int32 vpf_PoseFeature::patchWidth() const");
  return pyramidFeatureListE.object<vpf_PyramidSatFeature>(0).patchWidth();
}

int32_t vpf_PoseFeature::patchHeight() const {
  checkList("int32 vpf_PoseFeature::patchHeight() const");
  return pyramidFeatureListE.object<vpf_PyramidSatFeature>(0).patchHeight();
}

float vpf_PoseFeature::activity(const uint8_t*, int32_t, float, float) const {
  notImplemented("vpf_PoseFeature");
}

void vpf_PoseFeature::init() const {
  if (initializedE) return;
  checkList("void vpf_PoseFeature::init() const");
  const int32_t n = pyramidFeatureListE.size();
  const auto step = static_cast<float>(90.0 / n);
  const float low = rollMinDegE - step / 2;
  const float high = rollMinDegE + rollRangeDegE + step / 2;
  perAngleE.size(0);
  for (int32_t k = -2 * n; k < 2 * n; ++k) {
    const float angle = static_cast<float>(k) * step;
    if (!(low < angle && angle < high)) continue;
    const int32_t index = (k + 2 * n) % n;
    const int32_t quarters = (k + 2 * n) / n - 2;
    const ebs_ObjectPtr& feature = pyramidFeatureListE.objectPtr(index);
    if (quarters == 0) {
      static_cast<vpf_PyramidSatFeature&>(*feature).setRoll(0, angle);
      perAngleE.append().share(feature);
    } else {
      ebs_ObjectRef turned(*feature);
      turned.object<vpf_PyramidSatFeature>().setRoll(quarters, angle);
      perAngleE.append(std::move(turned));
    }
  }
  initializedE = true;
}

void vpf_PoseFeature::setGraphId(ebs_ObjectList& graphs) {
  checkList("void vpf_PoseFeature::setGraphId( ebs_ObjectList &graphListA ) const");
  for (int32_t i = 0; i < pyramidFeatureListE.size(); ++i) {
    pyramidFeatureListE.object<vpf_PyramidSatFeature>(i).setGraphId(graphs);
  }
  // The turned copies take the new ids when they are made again.
  initializedE = false;
}

int32_t vpf_PoseFeature::compactFeatures() {
  checkList("int32 vpf_PoseFeature::compactFeatures() const");
  for (int32_t i = 0; i < pyramidFeatureListE.size(); ++i) {
    pyramidFeatureListE.object<vpf_PyramidSatFeature>(i).compactFeatures();
  }
  initializedE = false;
  return pyramidFeatureListE.size();
}

void vpf_PoseFeature::mirrorX() {
  // An empty list fails as the window's width does when the graph is mirrored, but before any
  // reference id has changed; an element of another class would be mirrored as what it is not.
  checkList("int32 vpf_PoseFeature::patchWidth() const");
  for (int32_t i = 0; i < pyramidFeatureListE.size(); ++i) {
    pyramidFeatureListE.object<vpf_PyramidSatFeature>(i).mirrorX();
  }
  const int32_t width = patchWidth();  // of the mirrored, and perhaps turned, classifiers
  if (refId1E == 0 && refId2E == 45) {
    refId1E = 1;
  } else if (refId1E == 1 && refId2E == 45) {
    refId1E = 0;
  }
  refGraphE = vpf_mirroredGraph(refGraphE, width);
  mirrorXFlagE = false;
  initializedE = false;
  init();
}

void vpf_PoseFeature::scanScale(const vpf_SatScanner& scanner, float rollMin, float rollRange,
                                float overlap, float contrastLimit, vde_DetInfoArr& detections,
                                vde_DetInfo& best) const {
  if (rollMin != rollMinDegE || rollRange != rollRangeDegE) {
    rollMinDegE = rollMin;
    rollRangeDegE = rollRange;
    initializedE = false;
  }
  init();
  detections.size(0);
  for (int32_t a = 0; a < perAngleE.size(); ++a) {
    perAngleE.object<vpf_PyramidSatFeature>(a).scan(scanner, contrastLimit, detections, best);
  }
  if (detections.size() > 0) detections.mergePoseOverlaps(overlap, patchWidth(), patchHeight());

  const int32_t n = pyramidFeatureListE.size();
  const auto* estimator = rollEstimatorRefE.as<vpf_RollEstimator>();
  if (n > 0 && estimator) vpf_refineRolls(scanner, *estimator, n, detections);
}

}  // namespace pictor
