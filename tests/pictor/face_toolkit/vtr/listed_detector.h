// A detector that answers with the detections it is given and records the settings it receives.
#pragma once

#include <vector>

#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/detector.h"

namespace pictor {

class ListedDetector : public vde_Detector {
  EBS_CLASS(ListedDetector, vde_Detector);

 public:
  ListedDetector() = default;

  int32_t patchWidth() const override { return 24; }
  int32_t patchHeight() const override { return 24; }

  using vde_Detector::process;
  int32_t process(const eim_Image&, const ets_IntRect& region,
                  vde_DetInfoArr& detections) const override {
    ++callsE;
    regionE = region;
    detections = answerE;
    return detections.size();
  }

  bool adjustRange(float min, float max) override {
    rangeE = {min, max};
    return true;
  }
  bool setRollRange(float min, float width) override {
    rollE = {min, width};
    return true;
  }
  bool setPanRange(float min, float width) override {
    panE = {min, width};
    return true;
  }
  bool setTiltRange(float min, float width) override {
    tiltE = {min, width};
    return true;
  }
  bool setSensitivity(float sensitivity) override {
    sensitivityE = sensitivity;
    return true;
  }
  bool addExcludedRegion(const ets_IntRect& region) override {
    excludedE.push_back(region);
    ++excludedCountE;
    return excludesE;
  }
  bool clearExcludedRegions() override {
    excludedE.clear();
    return excludesE;
  }
  void attachSharedData(ebs_Object* data) override { sharedE = data; }

  // Two nodes ten pixels apart times the scale, from the window's corner; the activity is the
  // confidence.
  bool createGraph(const vde_DetInfo& info, egp_SpatialGraph& graph) const override {
    graph.clear();
    graph.appendNode(0, {info.ulsE.x, info.ulsE.y, 0});
    graph.appendNode(1, {info.ulsE.x + 10 * info.ulsE.z, info.ulsE.y, 0});
    return true;
  }
  using vde_Detector::createGraph;

  void answer(std::vector<vde_DetInfo> detections) {
    answerE.size(0);
    for (const vde_DetInfo& info : detections) answerE.append(info);
  }

  struct Range {
    float first = 0;
    float second = 0;
  };

  vde_DetInfoArr answerE;
  bool excludesE = false;  // whether it can leave regions out
  mutable int callsE = 0;
  mutable ets_IntRect regionE;
  Range rangeE, rollE, panE, tiltE;
  float sensitivityE = 0;
  std::vector<ets_IntRect> excludedE;
  int excludedCountE = 0;  // of all calls
  ebs_Object* sharedE = nullptr;
};

// A face of the listed detector at (x, y), of scale 1, with that activity.
inline vde_DetInfo Detection(float x, float y, float act) {
  return vde_DetInfo({x, y, 1}, act, 0, 0, 0, 0, 1);
}

// The graph that the listed detector places on that detection.
inline egp_SpatialGraph DetectedGraph(float x, float y) {
  egp_SpatialGraph graph;
  graph.appendNode(0, {x, y, 0});
  graph.appendNode(1, {x + 10, y, 0});
  return graph;
}

}  // namespace pictor
