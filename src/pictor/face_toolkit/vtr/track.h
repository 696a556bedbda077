// One face followed over the frames inside a multi-face tracker.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/tracking.h"
#include "pictor/face_toolkit/vtr/interfaces.h"

namespace pictor {

class eim_Image;
class vde_Detector;

// The operations of a track. Each throws in the base.
class vtr_Track : public ebs_Object {
  EBS_CLASS(vtr_Track, ebs_Object);

 public:
  vtr_Track() = default;

  virtual const egp_SpatialGraph& graph() const;
  virtual float confidence() const;
  virtual int32_t trackId() const;
  virtual vde_TrackInfo trackInfo() const;
  virtual void quality(float quality);
  virtual void smoothness(float smoothness);

  // Starts from a detected graph; the detector is not owned.
  virtual void init(vde_Detector* detector, const eim_Image& image, const egp_SpatialGraph& graph,
                    float confidence, double time, int32_t id);

  // Follows the face into the image and returns the confidence; below 0 it is lost.
  virtual float process(const eim_Image& image, double time);

  // A detection of this face, taken when it differs enough from the tracked graph.
  virtual void inject(const eim_Image& image, const egp_SpatialGraph& graph, float confidence,
                      double time);

  virtual void attachSharedData(ebs_Object* data) {}
  virtual void detachSharedData(ebs_Object* data) {}
};

// Moves the graph with a flow, revises it at intervals and smooths it with a filter.
class vtr_StdTrack : public vtr_Track {
  EBS_CLASS(vtr_StdTrack, vtr_Track);

 public:
  vtr_StdTrack() = default;

  const egp_SpatialGraph& graph() const override { return graphE; }
  float confidence() const override { return confidenceE; }
  int32_t trackId() const override { return trackIdE; }
  vde_TrackInfo trackInfo() const override;
  void quality(float quality) override { qualityE = quality; }
  void smoothness(float smoothness) override;

  void init(vde_Detector* detector, const eim_Image& image, const egp_SpatialGraph& graph,
            float confidence, double time, int32_t id) override;
  float process(const eim_Image& image, double time) override;
  void inject(const eim_Image& image, const egp_SpatialGraph& graph, float confidence,
              double time) override;

  void attachSharedData(ebs_Object* data) override;
  void detachSharedData(ebs_Object* data) override;

  ebs_ObjectRef revisorE;    // a vtr_Revisor; required
  ebs_ObjectRef flowE;       // a vtr_Flow; required
  ebs_ObjectRef filterE;     // a vtr_Filter
  vtr_Range graphSimThrE;    // graph similarity needed to take a new graph, by smoothness
  vtr_Range revisionIntE;    // seconds between revisions, by quality
  float qualityE = 0.5f;     // 0 … 1
  float smoothnessE = 0.1f;  // 0 … 1

 private:
  float similarityThreshold() const { return graphSimThrE.towardsMin(smoothnessE); }
  vtr_Flow& flow(const char* signature);

  // Asks the revisor for the face afresh.
  void revise(const eim_Image& image, double time);

  double lastRevisionE = -3.4028234663852886e38;
  vde_Detector* detectorE = nullptr;
  egp_SpatialGraph graphE;
  float baseConfidenceE = 0;
  float confidenceE = 0;
  int32_t trackIdE = 0;
};

}  // namespace pictor
