// The bit-image face detectors. A vbf_Detector searches a grey image for windows that its features
// accept and answers with two parallel arrays: each window's upper left corner in image pixels with
// its scale (the window covers patch width x patch height times the scale), and its activity. It
// has no region, colour or roll handling; the detection-list forms of vde_Detector are refused.
//
// vbf_ScanDetector slides its window over the bit images of a rising sequence of scales, runs its
// features one after the other on the windows that the earlier ones accepted (feature k on the bit
// image of bit parameter k), suppresses overlapping windows within each scale and across scales,
// and reports the survivors. When nothing is found, the single entry is the most promising window
// with an activity of 0 or less.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ets/geometry/vector_arrays.h"
#include "pictor/face_toolkit/vbf/scanner.h"
#include "pictor/face_toolkit/vde/detector.h"

namespace pictor {

class vbf_Feature;

class vbf_Detector : public vde_Detector {
  EBS_CLASS(vbf_Detector, vde_Detector);

 public:
  EBS_ASSIGNS_THROUGH(vde_Detector);

  vbf_Detector() = default;

  const egp_SpatialGraph& refGraph() const override = 0;
  void setRange(float minDistance, float maxDistance) override = 0;

  // Throw: a bit-image detector fills window arrays only.
  using vde_Detector::process;
  int32_t process(const eim_Image& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;
  int32_t process(const eim_ByteImage& image, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override;

  // The whole image; returns the number of entries (at least 1).
  virtual int32_t process(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                          ebs_FloatArr& activities) const;
  // The given windows again, in ascending order of scale.
  virtual int32_t process(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                          ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const;
};

// The scan over the scales that the bit-image scan detectors share: the stored settings and the two
// searches. A detector adds its checks of a scale's survivors in finishScale.
class vbf_ScanSearch {
 public:
  // The stored size, or else that of the feature (of its first element for a collection); 0
  // without a feature.
  int32_t searchPatchWidth() const;
  int32_t searchPatchHeight() const;

  // Prepares the scanner and the lists, once until the next change.
  void init() const;

  int32_t patchWidthE = -1;  // -1: the feature's
  int32_t patchHeightE = -1;
  float minDefScaleE = 1;   // the scan range while none was set
  float maxDefScaleE = -1;  // negative: as large as the image allows
  float scaleStepE = 1.07177f;
  float overlapThrE = 0.25f;  // 1 or more: no suppression
  int32_t borderWidthE = 6;
  int32_t borderHeightE = 8;
  ebs_ObjectRef bitParamE;  // a vbf_BitParam, or a collection of them, one per feature
  ebs_ObjectRef featureE;   // a vbf_Feature, or a collection of them run one after the other
  ebs_ObjectRef refGraphE;  // egp_SpatialGraph in window coordinates
  int32_t refId1E = 0;
  int32_t refId2E = 1;
  int32_t preScanStrideE = 1;  // above 1: a coarse first pass on this grid
  int32_t preScanLevelE = 0;   // stages of the first feature in the coarse pass
  bool preFilterE = false;

  // The sixteen fields in their stream layout of `version`; older versions of vbf_ScanDetector
  // lack some. `feature` is the label of the feature field.
  template <class Self>
  static void describeFields(ebs_Schema<Self>& s, int32_t version, const char* feature);

 protected:
  virtual ~vbf_ScanSearch() = default;

  // The class name in the messages' signatures, and the scanner.
  virtual const char* searchName() const = 0;
  virtual vbf_BitScanner& scanner() const = 0;

  struct Search;
  // After the bit features of a scale: whether candidates remain. Without any, the rejected
  // window of the best stage becomes the fallback when it beats the one so far; the confidence
  // rises with the stage reached, to 0 for a window that failed the last feature by nothing.
  virtual bool finishScale(Search& search, bool fullSearch) const;

  int32_t searchWhole(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                      ebs_FloatArr& activities) const;
  int32_t searchGiven(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                      ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const;
  void setSearchRange(float minDistance, float maxDistance);
  const egp_SpatialGraph& searchRefGraph() const;
  void invalidateSearch(bool keepRange, float minScale, float maxScale);
  void releaseSearch();

  // Runs the bit features from `first` on the candidates of the current scale.
  void runFeatures(int32_t first, Search& search) const;
  // Suppresses within the scale, appends, suppresses across the windows gathered.
  void gather(ets_Float3DVecArr& uls, ebs_FloatArr& activities) const;
  void scanFirstFeature(Search& search) const;
  void buildLists(const char* signature) const;
  const vbf_Feature& feature(int32_t index) const;
  const vbf_BitParam& bitParam(int32_t index) const;
  std::string signature(const char* form) const;

  mutable bool initializedE = false;
  mutable float minScaleE = -1;
  mutable float maxScaleE = -1;
  mutable ebs_ObjectArr featureArrE;
  mutable ebs_ObjectArr bitParamArrE;
  mutable ebs_IntArr candidatesE;  // full-image position indices
  mutable ebs_FloatArr candidateActsE;
};

// What a search keeps across scales: the best rejected window and its confidence.
struct vbf_ScanSearch::Search {
  float best = -1;
  ets_Float3DVec fallback{0, 0, 0};
  // Of the last stage run at the current scale.
  float bestAct = 0;
  int32_t bestIndex = 0;
  int32_t bestStage = 0;
};

class vbf_ScanDetector : public vbf_Detector, public vbf_ScanSearch {
  EBS_CLASS(vbf_ScanDetector, vbf_Detector);

 public:
  vbf_ScanDetector() = default;

  int32_t patchWidth() const override { return searchPatchWidth(); }
  int32_t patchHeight() const override { return searchPatchHeight(); }

  const egp_SpatialGraph& refGraph() const override { return searchRefGraph(); }
  // A face of reference distance D pixels is scanned at scale D / d, d being that of the graph;
  // the smallest scale is 1.
  void setRange(float minDistance, float maxDistance) override {
    setSearchRange(minDistance, maxDistance);
  }

  using vbf_Detector::process;
  int32_t process(const eim_ByteImage& image, ets_Float3DVecArr& uls,
                  ebs_FloatArr& activities) const override {
    return searchWhole(image, uls, activities);
  }
  int32_t process(const eim_ByteImage& image, const ets_Float3DVecArr& inUls,
                  ets_Float3DVecArr& outUls, ebs_FloatArr& activities) const override {
    return searchGiven(image, inUls, outUls, activities);
  }

  void releaseBuffers() override { releaseSearch(); }

 protected:
  const char* searchName() const override { return "vbf_ScanDetector"; }
  vbf_BitScanner& scanner() const override { return scannerE; }

 private:
  mutable vbf_Scanner scannerE;
};

template <class Self>
void vbf_ScanSearch::describeFields(ebs_Schema<Self>& s, int32_t version, const char* feature) {
  s.version(version);
  s.field("patch width =   ", &Self::patchWidthE);
  s.field("patch height =  ", &Self::patchHeightE);
  s.field("min def scale = ", &Self::minDefScaleE);
  s.field("max def scale = ", &Self::maxDefScaleE);
  s.field("scale step =    ", &Self::scaleStepE);
  s.field("overlap thr =   ", &Self::overlapThrE);
  s.field("border width =  ", &Self::borderWidthE).since(std::min(version, 101));
  s.field("border height = ", &Self::borderHeightE).since(std::min(version, 101));
  s.field("bit param =     ", &Self::bitParamE);
  s.field(feature, &Self::featureE);
  s.field("ref graph = ", &Self::refGraphE);
  s.field("ref id 1 =  ", &Self::refId1E).since(std::min(version, 102));
  s.field("ref id 2 =  ", &Self::refId2E).since(std::min(version, 102));
  s.field("pre scan stride = ", &Self::preScanStrideE).since(std::min(version, 103));
  s.field("pre scan level =  ", &Self::preScanLevelE).since(std::min(version, 103));
  s.field("pre filter = ", &Self::preFilterE).since(std::min(version, 104));
}

}  // namespace pictor
