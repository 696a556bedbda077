// The statistical 3D shape of a set of landmark nodes: a mean position per node and, per pair of
// nodes, the 3 x 3 precision of their difference vector. Its quadratic energy says how far a shape
// is from the mean shape.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ets/geometry/matrices.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {

class egp_SpatialGraph;
class vde_RefDistance;

// A shape vector has 3N floats, x, y and z of node k at 3k. The energy of a shape p is the sum over
// pairs i > j of d' P_ij d, d = (p_i - m_i) - (p_j - m_j). The isotropic weight of a pair is a
// third of the trace of its precision.
class vtp_Topology : public ebs_Object {
  EBS_CLASS(vtp_Topology, ebs_Object);

 public:
  vtp_Topology() = default;

  int32_t nodeCount() const { return idArrE.size(); }

  // Throws unless the shape has 3N entries.
  float error(const ets_FloatVec& shape) const;

  // The 3N x 3N matrix of the energy, and that matrix times the mean.
  void energyMatrix(ets_FloatMat& mat) const;
  void energyVector(ets_FloatVec& vec) const;

  // The same with isotropic weights: N x N, and one vector per axis.
  void isoEnergyMatrix(ets_FloatMat& mat) const;
  void isoEnergyVectors(ets_FloatVec& xVec, ets_FloatVec& yVec, ets_FloatVec& zVec) const;

  // Moves the mean shape by the matrix, and the precisions with it.
  void transform(const ets_Float3DMat& mat);

  // Scales the mean shape so that the two nodes lie at the distance's value; throws for a node
  // that the topology lacks.
  void scale(const vde_RefDistance& refDistance);

  // One node per id at the mean positions, or at those of a shape.
  egp_SpatialGraph toGraph() const;
  egp_SpatialGraph toGraph(const ets_FloatVec& shape) const;

  // The precision of pair i > j, and the mean of a node.
  ets_Float3DMat precision(int32_t i, int32_t j) const;
  void precision(int32_t i, int32_t j, const ets_Float3DMat& mat);
  ets_Float3DVec mean(int32_t k) const {
    return {posVecE[3 * k], posVecE[3 * k + 1], posVecE[3 * k + 2]};
  }

  ebs_IntArr idArrE;
  ets_FloatVec posVecE;   // 3N floats
  ets_FloatVec precVecE;  // for i = 1 .. N-1 and j < i: xx, xy, xz, yy, yz, zz of P_ij

 private:
  static int32_t blockOffset(int32_t i, int32_t j) { return 6 * (i * (i - 1) / 2 + j); }
  float isoWeight(int32_t i, int32_t j) const;
};

}  // namespace pictor
