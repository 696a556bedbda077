// What the two integral-image detectors share: their stored settings, in one stream layout, and
// the scan that slides a window over the image at a rising sequence of scales, asks the features
// at every position and merges the windows of activity zero or more into detections with
// confidences tanh(activity / 200).
#pragma once

#include <cstdint>
#include <functional>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vpf/sat_scanner.h"

namespace pictor {

class egp_SpatialGraph;
class vpf_Feature;

// Compact features sum in fixed point and would overflow below a contrast limit of 1: throws the
// models' refusal under the signature.
void vpf_checkCompactContrast(float minContrast, const char* signature);

// The limit that a window's variance times the squared pixel count must pass for a minimum
// standard deviation over windows of width x height pixels: (minContrast * width * height)^2 in
// float, each product rounded in turn.
float vpf_contrastLimit(float minContrast, int32_t width, int32_t height);

class vpf_SatScan {
 public:
  // The features' hits at the scanner's current scale, appended, and the strongest window.
  using ScanScale =
      std::function<void(float contrastLimit, vde_DetInfoArr& hits, vde_DetInfo& best)>;

  int32_t patchWidthE = -1;  // -1: the feature's
  int32_t patchHeightE = -1;
  float minDefScaleE = 1;
  float maxDefScaleE = -1;  // negative: as large as the image allows
  float scaleStepE = 1.07176995f;
  float overlapThrE = 0.25f;  // 1 or more: no final merge
  int32_t borderWidthE = 6;
  int32_t borderHeightE = 8;
  ebs_ObjectRef refGraphE;  // egp_SpatialGraph in window coordinates
  int32_t refId1E = 0;
  int32_t refId2E = 1;
  int32_t hitLimitE = 1;
  ebs_ObjectRef featureE;  // a vpf_Feature, or an ebs_ObjectCollection of them
  bool compactFeaturesE = false;
  float minContrastE = 0;  // windows of no larger standard deviation are not evaluated

  // The stored layout, version 1.06, whose older versions the reader takes; `read` is the
  // signature of the messages for retired fields.
  template <class Self>
  static void describeFields(ebs_Schema<Self>& s, const char* read);

 protected:
  // The stored size, or else the feature's (of its first element for a collection); -1 without a
  // feature.
  int32_t scanPatchWidth() const;
  int32_t scanPatchHeight() const;
  const vpf_Feature* firstFeature() const;

  // The graph of feature `index`, or for index 0 the detector's own.
  const egp_SpatialGraph& scanRefGraph(int32_t index, const char* signature) const;

  // Prepares the scanner and the feature list and, with `compact`, turns rectangle features into
  // compact ones when the model asks (refusing a contrast limit below 1 first). Does nothing while
  // prepared.
  bool prepareScan(const char* signature, bool compact) const;

  // Scans the image, or the region of it (all zero: the whole image). When nothing is found the
  // single entry is the strongest window, with a negative confidence.
  int32_t scan(const eim_ByteImage& image, const ets_IntRect& region, bool mergePoses,
               const char* signature, const ScanScale& scanScale, vde_DetInfoArr& detections) const;

  // A face of reference distance D is scanned at scale D / d, d being that of the graph; throws
  // under the signature when the graph does not give a distance.
  void setScanRange(const egp_SpatialGraph* graph, int32_t id1, int32_t id2, float minDistance,
                    float maxDistance, const char* signature);
  bool setScanRollRange(float minRoll, float rollRange);

  // Turns the windows of all scales into faces of at least the hit limit: those that overlap by
  // `overlapThrE` merge (below 1), then the hit limit judges what is left.
  void mergeWindows(bool mergePoses, int32_t width, int32_t height,
                    vde_DetInfoArr& detections) const;

  // The scan of one scale by every feature of the list; hits keep the index of their feature.
  void scanEveryFeature(float contrastLimit, vde_DetInfoArr& hits, vde_DetInfo& best) const;

  void invalidateScan() {
    initializedE = false;
    minScaleE = maxScaleE = -1;
  }
  void releaseScan();

  mutable bool initializedE = false;
  mutable float minScaleE = -1;  // the scan range; -1 until set or prepared
  mutable float maxScaleE = -1;
  float rollMinDegE = 0;
  float rollRangeDegE = 0;
  mutable vpf_SatScanner scannerE;
  mutable ebs_ObjectArr featureArrE;
  mutable vde_DetInfoArr rawE;
};

template <class Self>
void vpf_SatScan::describeFields(ebs_Schema<Self>& s, const char* read) {
  s.version(106);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min def scale = ", &Self::minDefScaleE);
  s.field("max def scale = ", &Self::maxDefScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("overlap thr =   ", &Self::overlapThrE);
  s.field("border width =  ", &Self::borderWidthE);
  s.field("border height = ", &Self::borderHeightE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("ref id 1 =  ", &Self::refId1E);
  s.field("ref id 2 =  ", &Self::refId2E);
  s.template dropped<bool>("pre filter =", [read](Self&, bool preFilter) {
     if (preFilter) throw ert_Error("%s:\npre filter: deprecated functionality", read);
   }).until(105);
  s.template dropped<int32_t>("pre scan stride =").until(101);
  s.template dropped<float>("pre scan activity =").until(101);
  s.field("hit limit = ", &Self::hitLimitE).since(101);
  s.template dropped<ebs_ObjectRef>("pre feature =", [read](Self&,
                                                            const ebs_ObjectRef& preFeature) {
     if (preFeature) {
       throw ert_Error("%s:\npre-feature definition was moved to class vpf_SatFeature", read);
     }
   }).until(101);
  s.field("feature = ", &Self::featureE);
  s.template dropped<ebs_ObjectRef>("feature r45 =").since(103).until(103);
  s.field("compact features = ", &Self::compactFeaturesE).since(105);
  s.field("min contrast = ", &Self::minContrastE).since(105);
}

}  // namespace pictor
