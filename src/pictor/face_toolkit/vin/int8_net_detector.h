// A landmark detector of the 3D face model that runs an 8-bit network: it cuts a normalised face
// sample out of the photo, the network gives one activity map per landmark, and each map becomes a
// measurement, its mean position and the precision of its spread.
#pragma once

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ege/clusters.h"
#include "pictor/face_toolkit/vde/graph_measures.h"
#include "pictor/face_toolkit/vin/image.h"
#include "pictor/face_toolkit/vtp/detection.h"

namespace pictor {

class eim_ByteImage;

class vin_Int8NetDetector : public vtp_Detector {
  EBS_CLASS(vin_Int8NetDetector, vtp_Detector);

 public:
  vin_Int8NetDetector() = default;

  bool allowMirroring() const override { return allowMirroringE; }

  // Adds one measurement per output channel and returns the sum of the channels' activity, the
  // prior's included. Throws for an image that is not grey bytes, without an 8-bit network, for
  // fewer channel transforms (or other objects) than ids, and for an id that the detection lacks.
  float process(const eim_Image& image, const egp_SpatialGraph& graph,
                vtp_Detection& detection) const override;

  virtual int32_t idCount() const { return idArrE.size(); }
  virtual int32_t id(int32_t index) const { return idArrE.at(index); }

  // The face sample of `size`: the reference graph, scaled to the reference distance and turned to
  // the graph's pan and tilt (and by `mat` in the image plane), placed on the graph's landmarks.
  // The cluster gets the expected sample position of each id; returns the photo-to-sample
  // transform.
  ets_Float2DAlt createSample(const eim_Image& image, const egp_SpatialGraph& graph,
                              const vin_ImageSize& size, const ets_Float2DMat& mat,
                              eim_ByteImage& sample, ege_Cluster2D& cluster) const;

  ebs_String nameE;
  ebs_ObjectRef poseEstimatorE;  // vde_PoseEstimator; else the graph's principal matrix
  ebs_ObjectRef refGraphE;       // egp_SpatialGraph in sample geometry
  vde_RefDistance refDistanceE{0, 1, 1};
  ebs_ObjectRef netE;        // vin_Int8Net
  float oneActE = 0.6f;      // activity that counts as fully on
  float zeroActE = -0.6f;    // activity at or below which a map pixel is off
  ebs_IntArr idArrE;         // landmark id of each output channel
  ebs_ObjectArr altArrE;     // ets_Float2DAlt per channel: sample pixels to map pixels
  float inputStdDevE = 1;    // of the prior blob at the expected position, in map pixels
  float inputActivityE = 1;  // weight of the prior
  float precisionE = 1;      // factor of every precision
  bool allowMirroringE = false;
};

// The weight of a map value: how far it lies above zero act, in units of one act: 9 / 16 at one
// act.
float vin_mapWeight(float value, float zeroAct, float oneAct);

// The network input of a sample region: each byte less 128, exponent -7. Throws when the region
// leaves the sample.
vin_Int8Image& vin_createFImage(const eim_ByteImage& sample, int32_t xOffs, int32_t yOffs,
                                const vin_ImageSize& size, vin_Int8Image& fImage);

}  // namespace pictor
