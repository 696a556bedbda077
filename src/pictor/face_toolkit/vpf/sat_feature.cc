#include "pictor/face_toolkit/vpf/sat_feature.h"

#include <cfloat>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vpf/rect_feature.h"
#include "pictor/face_toolkit/vpf/sat_detector.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {
namespace {

constexpr const char* kRead = "esm_InStream& vpf_SatFeature::read( esm_InStream& inA )";

// The rectangle feature in fixed point; compact and other features as they are (in a list, where
// only its rectangle features are converted).
ebs_ObjectPtr compacted(const ebs_ObjectPtr& feature) {
  if (const auto* rect = ebs_cast<vpf_RectFeature>(feature.get())) {
    return ert_make<vpf_CompactRectFeature>(*rect);
  }
  return feature;
}

}  // namespace

void vpf_turn(vpf_Feature& feature, int32_t quarters) {
  // Four turns bring a feature back, so a count that a stored angle gives is done as at most four,
  // and a whole number of turns still asks the feature once whether it turns at all.
  const int32_t rest = quarters % 4;
  quarters = rest != 0 || quarters == 0 ? rest : (quarters > 0 ? 4 : -4);
  for (; quarters > 0; --quarters) feature.rotateRight90();
  for (; quarters < 0; ++quarters) feature.rotateLeft90();
}

void vpf_compactReference(ebs_ObjectRef& reference) {
  if (reference.empty()) return;
  // A compact feature stays as it is: a wrapper's features are converted whenever its detector is
  // prepared, and that happens again after every change of range, which would otherwise fail on
  // the features converted the first time. Any other single feature is no list and fails.
  if (reference.as<vpf_RectFeature>() || reference.as<vpf_CompactRectFeature>()) {
    ebs_ObjectPtr feature = compacted(reference.ptr());
    reference.share(std::move(feature));
    return;
  }
  auto list = ert_make<ebs_ObjectArr>();
  *list = *reference;  // the conversion error of a list for anything else
  for (int32_t i = 0; i < list->size(); ++i) {
    ebs_ObjectPtr feature = compacted(list->objectPtr(i));
    (*list)[i].share(std::move(feature));
  }
  reference.share(std::move(list));
}

egp_SpatialGraph vpf_mirroredGraph(const egp_SpatialGraph& graph, int32_t width) {
  egp_SpatialGraph mirrored = graph;
  for (egp_SpatialNode& node : mirrored.nodes()) {
    node.posE.x = static_cast<float>(width) - node.posE.x;
    for (const auto& [left, right] : {std::pair{0, 1}, std::pair{240, 241}}) {
      if (node.idE == left) {
        node.idE = right;
      } else if (node.idE == right) {
        node.idE = left;
      }
    }
  }
  return mirrored;
}

void vpf_refineRolls(const vpf_SatScanner& scanner, const vpf_RollEstimator& estimator,
                     int32_t rollFeatures, vde_DetInfoArr& detections) {
  const auto range = static_cast<float>(90.0 / rollFeatures);
  for (vde_DetInfo& detection : detections) {
    int32_t x = 0, y = 0;
    scanner.workPosition(detection.ulsE, x, y);
    detection.rollE = scanner.angDeg(estimator, x, y, detection.rollE, range);
  }
}

// ---- vpf_RollEstimator

EBS_DEFINE_CLASS(vpf_RollEstimator);

void vpf_RollEstimator::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("feature arr = ", &Self::featureArrE);
  // Every element is evaluated as a feature; one that is none would be used as one unchecked.
  s.afterRead([](Self& self) {
    for (int32_t i = 0; i < self.featureArrE.size(); ++i) {
      if (!self.featureArrE.objectPtr(i).as<vpf_Feature>()) {
        throw ert_Error("%s:\nelement %i is no vpf_Feature",
                        "esm_InStream& vpf_RollEstimator::read( esm_InStream& inA )", i);
      }
    }
  });
}

float vpf_RollEstimator::angleActivity(int32_t i, const uint32_t* integral, int32_t stride,
                                       float invDev) const {
  const int32_t n = featureArrE.size();
  const int32_t quarter = i / n;
  const auto& feature = featureArrE.object<vpf_Feature>(i - quarter * n);
  if (quarter == 0) return feature.activity(integral, stride, invDev);
  if (quarter > 3) return 0;
  // The working copy takes the class of the feature it copies, so that features of more than one
  // class can be turned; with one class, as trained, it is element 0's.
  if (!workE || workE->classId() != feature.classId()) workE.create(feature.classId());
  auto& work = workE.object<vpf_Feature>();
  work.assignFrom(feature);
  vpf_turn(work, quarter == 3 ? -1 : quarter);
  return work.activity(integral, stride, invDev);
}

float vpf_RollEstimator::estimate(const uint32_t* integral, int32_t stride, float invDev, float mid,
                                  float range, float* bestActivity) const {
  const int32_t n = featureArrE.size();
  float best = -FLT_MAX;
  float bestAngle = 0;
  if (n > 0) {
    const auto step = static_cast<float>(90.0 / n);
    for (int32_t i = 0; i < 4 * n; ++i) {
      float angle = static_cast<float>(i) * step;
      if (angle >= 180) angle -= 360;
      float distance = std::fabs(angle - mid);
      if (distance > 180) distance = 360 - distance;
      if (!(distance < range / 2)) continue;
      const float activity = angleActivity(i, integral, stride, invDev);
      if (activity > best) {
        best = activity;
        bestAngle = angle;
      }
    }
  }
  if (bestActivity) *bestActivity = best;
  return bestAngle;
}

// ---- vpf_SatFeature

EBS_DEFINE_CLASS(vpf_SatFeature);

void vpf_SatFeature::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("pre scan stride =   ", &Self::preScanStrideE);
  s.field("pre scan activity = ", &Self::preScanActivityE);
  s.field("graph ref =         ", &Self::graphRefE);
  s.field("pre feature ref =   ", &Self::preFeatureRefE);
  s.field("main feature ref =  ", &Self::mainFeatureRefE);
  s.field("roll estimator ref = ", &Self::rollEstimatorRefE).since(101);
  s.afterRead([](Self& self) {
    self.convertReferences();
    if (self.preScanStrideE > 1 && self.preFeatureRefE.empty()) {
      throw ert_Error("%s:\npreScanStrideE > 1 but no pre feature attached", kRead);
    }
  });
  s.afterChange([](Self& self) { self.initializedE = false; });
  s.afterAssign([](Self& self, const Self& source) {
    self.rollMinDegE = source.rollMinDegE;
    self.rollRangeDegE = source.rollRangeDegE;
  });
}

// A model may name a whole detector where a graph or a feature is meant: it stands for its own.
// Binary models are converted as text ones are, so that a detector named there never reaches the
// scan as a feature.
void vpf_SatFeature::convertReferences() {
  if (const auto* detector = graphRefE.as<vpf_SatDetector>()) {
    graphRefE = detector->refGraph();
  } else if (!graphRefE.empty() && !graphRefE.as<egp_SpatialGraph>()) {
    throw ert_Error("%s:\nreading feature object (%s)",
                    "void vpf_SatFeature_readGraph( esm_InStream& inA, ebs_ObjectRef& refA )",
                    graphRefE->className());
  }
  const auto featureOf = [](const ebs_ObjectPtr& object) -> ebs_ObjectPtr {
    if (const auto* detector = ebs_cast<vpf_SatDetector>(object.get())) {
      return detector->featureE.ptr();
    }
    return object;
  };
  for (ebs_ObjectRef* ref : {&preFeatureRefE, &mainFeatureRefE}) {
    if (ref->empty()) continue;
    if (const auto* detector = ref->as<vpf_SatDetector>()) {
      ebs_ObjectPtr feature = detector->featureE.ptr();
      ref->share(std::move(feature));
    } else if (const auto* collection = ref->as<ebs_ObjectCollection>()) {
      auto arr = ert_make<ebs_ObjectArr>();
      for (int32_t i = 0; i < collection->size(); ++i) {
        arr->append().share(featureOf(collection->objectPtr(i)));
      }
      ref->share(std::move(arr));
    } else if (!ref->as<vpf_Feature>()) {
      throw ert_Error("%s:\nreading feature object (%s)",
                      "void vpf_SatFeature_readFeature( esm_InStream& inA, ebs_ObjectRef& refA )",
                      (*ref)->className());
    }
  }
}

const vpf_Feature& vpf_SatFeature::firstMain(const char* signature) const {
  const ebs_Object* main = mainFeatureRefE.get();
  if (const auto* collection = ebs_cast<ebs_ObjectCollection>(main)) {
    // An empty collection has no element 0 to ask: it counts as no main feature.
    main = collection->size() > 0 ? collection->objectPtr(0).get() : nullptr;
  }
  const auto* feature = ebs_cast<vpf_Feature>(main);
  if (!feature) throw ert_Error("%s:\nmain feature missing", signature);
  return *feature;
}

int32_t vpf_SatFeature::patchWidth() const {
  return firstMain("int32 vpf_SatFeature::patchWidth() const").patchWidth();
}

int32_t vpf_SatFeature::patchHeight() const {
  return firstMain("int32 vpf_SatFeature::patchHeight() const").patchHeight();
}

bool vpf_SatFeature::hasGraph() const { return graphRefE.as<egp_SpatialGraph>() != nullptr; }

const egp_SpatialGraph& vpf_SatFeature::graph() const {
  const auto* graph = graphRefE.as<egp_SpatialGraph>();
  if (!graph) {
    throw ert_Error("%s:\nno graph available",
                    "const egp_SpatialGraph& vpf_SatFeature::graph() const");
  }
  return *graph;
}

bool vpf_SatFeature::isRollCapable() const {
  return mainFeatureRefE.as<ebs_ObjectCollection>() != nullptr;
}

float vpf_SatFeature::activity(const uint8_t*, int32_t, float, float) const {
  throw ert_Error("%s:\nfunction is not implemented",
                  "float vpf_SatFeature::activity( const uint8* patchA, int32 imageWidthA, float "
                  "avgA, float invDevA ) const");
}

int32_t vpf_SatFeature::rollFeatures() const {
  if (mainFeatureRefE.empty()) {
    throw ert_Error("%s:\nno main feature attached", "int32 vpf_SatFeature::rollFeatures() const");
  }
  const auto* collection = mainFeatureRefE.as<ebs_ObjectCollection>();
  return collection ? collection->size() : 0;
}

void vpf_SatFeature::buildList(const ebs_ObjectRef& features, ebs_ObjectArr& list,
                               ebs_FloatArr* angles) const {
  const auto& collection = features.object<ebs_ObjectCollection>();
  const int32_t n = collection.size();
  list.size(0);
  if (angles) angles->size(0);
  const auto step = static_cast<float>(90.0 / n);
  const float low = rollMinDegE - step / 2;
  const float high = rollMinDegE + rollRangeDegE + step / 2;
  for (int32_t k = -2 * n; k < 2 * n; ++k) {
    const float angle = static_cast<float>(k) * step;
    if (!(low < angle && angle < high)) continue;
    const int32_t index = (k + 2 * n) % n;
    const int32_t quarters = (k + 2 * n) / n - 2;
    const ebs_ObjectPtr& feature = collection.objectPtr(index);
    // A collection read or assigned with other objects would be scanned as features unchecked.
    if (!ebs_cast<vpf_Feature>(feature.get())) {
      throw ert_Error("%s:\nroll feature %i is no vpf_Feature", "void vpf_SatFeature::init() const",
                      index);
    }
    if (quarters == 0) {
      list.append().share(feature);
    } else {
      ebs_ObjectRef turned(*feature);
      vpf_turn(turned.object<vpf_Feature>(), quarters);
      list.append(std::move(turned));
    }
    if (angles) angles->append(angle);
  }
}

void vpf_SatFeature::init() const {
  if (initializedE) return;
  constexpr const char* kInit = "void vpf_SatFeature::init() const";
  const int32_t n = rollFeatures();
  preListE.size(0);
  mainListE.size(0);
  anglesE.size(0);
  if (n == 0) {
    if (rollRangeDegE != 0) {
      throw ert_Error("%s:\nSatFeature is not configured for roll handling", kInit);
    }
    // Features set by assignment are not converted as read ones are: an object that is no feature
    // would be scanned as one unchecked.
    if (!mainFeatureRefE.as<vpf_Feature>()) throw ert_Error("%s:\nmain feature missing", kInit);
    if (!preFeatureRefE.empty() && !preFeatureRefE.as<vpf_Feature>()) {
      throw ert_Error("%s:\npre feature is no vpf_Feature", kInit);
    }
    preListE.append().share(preFeatureRefE.ptr());
    mainListE.append().share(mainFeatureRefE.ptr());
    anglesE.append(0);
  } else {
    if (!preFeatureRefE.empty()) {
      // Pre features organised otherwise than the roll features would give other angles, or too
      // few entries, and the coarse pass would read past its list or screen with another angle.
      const auto* pre = preFeatureRefE.as<ebs_ObjectCollection>();
      if (!pre || pre->size() != n) {
        throw ert_Error("%s:\nthe pre feature must hold one feature per roll feature", kInit);
      }
      buildList(preFeatureRefE, preListE, nullptr);
    }
    buildList(mainFeatureRefE, mainListE, &anglesE);
  }
  initializedE = true;
}

void vpf_SatFeature::scanScale(const vpf_SatScanner& scanner, float rollMin, float rollRange,
                               float overlap, float contrastLimit, vde_DetInfoArr& detections,
                               vde_DetInfo& best) const {
  if (rollMin != rollMinDegE || rollRange != rollRangeDegE) {
    rollMinDegE = rollMin;
    rollRangeDegE = rollRange;
    initializedE = false;
  }
  init();
  detections.size(0);
  const int32_t width = patchWidth();
  const int32_t height = patchHeight();
  for (int32_t a = 0; a < mainListE.size(); ++a) {
    const auto& main = mainListE.object<vpf_Feature>(a);
    const float roll = anglesE[a];
    const auto* pre = preScanStrideE > 1 ? &preListE.object<vpf_Feature>(a) : nullptr;
    vpf_visitWindows(scanner, pre, preScanStrideE, preScanActivityE, contrastLimit, width, height,
                     [&] {
                       const float activity = scanner.evaluate(main, contrastLimit);
                       const vde_DetInfo hit(scanner.uls(), activity, 0, 0, roll, 0, 1);
                       if (activity >= 0) detections.append(hit);
                       if (activity > best.actE) best = hit;
                     });
  }
  // Overlapping windows merge whatever their roll: the strongest stays, with the hits of those of
  // its own roll only.
  if (detections.size() > 0) detections.mergeOverlaps(overlap, width, height);

  const int32_t n = rollFeatures();
  const auto* estimator = rollEstimatorRefE.as<vpf_RollEstimator>();
  if (n > 0 && estimator) vpf_refineRolls(scanner, *estimator, n, detections);
}

void vpf_SatFeature::compact() {
  vpf_compactReference(preFeatureRefE);
  vpf_compactReference(mainFeatureRefE);
  initializedE = false;
}

void vpf_SatFeature::mirrorX() {
  // Asked before the lists are rebuilt, which would need the main feature's roll count; so a
  // wrapper without one is refused before anything has been mirrored.
  if (mainFeatureRefE.empty()) throw ert_Error("vpf_SatFeature::mirrorX(): no main feature");
  initializedE = false;
  init();
  if (!preFeatureRefE.empty()) {
    for (int32_t i = 0; i < preListE.size(); ++i) preListE.object<vpf_Feature>(i).mirrorX();
  }
  const int32_t width = mainListE.object<vpf_Feature>(0).patchWidth();
  for (int32_t i = 0; i < mainListE.size(); ++i) mainListE.object<vpf_Feature>(i).mirrorX();
  if (const auto* graph = graphRefE.as<egp_SpatialGraph>()) {
    graphRefE = vpf_mirroredGraph(*graph, width);
  }
}

}  // namespace pictor
