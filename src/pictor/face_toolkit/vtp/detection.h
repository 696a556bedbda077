// Landmark measurements for the topology fit: any number of 2D positions per node, each with its
// own precision (inverse covariance) matrix, and the base of the detectors that make them.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

class egp_SpatialGraph;
class eim_Image;

// For each node slot (a position in the id array) a vector of measurements of five floats:
// x, y, c11, c12, c22, the position in image pixels and the symmetric precision matrix
// ((c11, c12), (c12, c22)). The counters always match the vectors.
class vtp_Detection : public ebs_Object {
  EBS_CLASS(vtp_Detection, ebs_Object);

 public:
  static constexpr int32_t kFloatsPerMeasurement = 5;

  vtp_Detection() = default;

  // One empty slot per id.
  void init(const ebs_IntArr& idArr);

  // Then one isotropic measurement per graph node whose id is a slot, of precision
  // 1 / stdDev^2, or 0 for a deviation that is not positive.
  void init(const ebs_IntArr& idArr, const egp_SpatialGraph& graph, float stdDev);

  // Empties every slot and keeps the ids.
  void reset();

  // The slot index is not checked: take it from the id array.
  void add(int32_t index, float x, float y, float c11, float c12, float c22);

  // A measurement given by its covariance matrix; a singular one is dropped.
  void addCovariance(int32_t index, float x, float y, float varX, float cov, float varY);

  // Appends the other detection's measurements of each id this one has.
  void add(const vtp_Detection& other);

  // Drops the measurements of that id, if it is a slot.
  void remove(int32_t id);

  // Renames each id that the map holds; the measurements stay at their slots.
  void mapIds(const ebs_ObjectISet& map);

  // Positions go through the transform, and precisions through its inverse.
  void transform(const ets_Float2DAlt& alt);

  // Mirrors about the vertical line x = xA / 2: x becomes xA - x.
  void mirror(int32_t xA);

  // The sums of the fit's normal equations, added to what the caller sized and zeroed. The 3D forms
  // address rows 3i and 3i + 1 (x and y of slot i in a vector of x, y, z triples); the isotropic
  // forms weigh each measurement by half the trace of its precision.
  void precisionSum3D(ets_FloatMat& mat) const;
  void weightedPosSum3D(ets_FloatVec& vec) const;
  void isoPrecisionSum(ets_FloatMat& mat) const;
  void isoWeightedPosSum(ets_FloatVec& xVec, ets_FloatVec& yVec) const;

  int32_t slotCount() const { return idArrE.size(); }
  int32_t measurementCount(int32_t index) const {
    return detArrE[index].size() / kFloatsPerMeasurement;
  }

  ebs_IntArr idArrE;
  ets_FloatVecArr detArrE;
  int32_t detectionsE = 0;  // measurements in all slots
  int32_t positionsE = 0;   // slots with at least one measurement
};

// Finds the nodes of a detection's ids in an image, starting from a graph.
class vtp_Detector : public ebs_Object {
  EBS_CLASS(vtp_Detector, ebs_Object);

 public:
  vtp_Detector() = default;

  // Whether the detector may also run on the mirrored image.
  virtual bool allowMirroring() const { return false; }

  // Adds measurements to the detection and returns the detector's score. The base throws.
  virtual float process(const eim_Image& image, const egp_SpatialGraph& graph,
                        vtp_Detection& detection) const;
};

}  // namespace pictor
