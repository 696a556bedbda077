#include "pictor/face_toolkit/vtp/topology.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/graph_measures.h"

namespace pictor {

EBS_DEFINE_CLASS(vtp_Topology);

void vtp_Topology::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("id arr =   ", &Self::idArrE);
  s.field("pos vec =  ", &Self::posVecE);
  s.field("prec vec = ", &Self::precVecE);
  // A stored model whose means or pair precisions do not match its ids would send the energy
  // sums past the end of its vectors; such a stream is refused.
  s.afterRead([](Self& self) {
    const int64_t n = self.nodeCount();
    if (self.posVecE.size() != 3 * n || self.precVecE.size() != 3 * n * (n - 1)) {
      throw ert_Error("%s:\n%i positions and %i precisions for %i nodes",
                      "esm_InStream& vtp_Topology::read( esm_InStream& inA )", self.posVecE.size(),
                      self.precVecE.size(), self.nodeCount());
    }
  });
}

ets_Float3DMat vtp_Topology::precision(int32_t i, int32_t j) const {
  const float* p = &precVecE[blockOffset(i, j)];
  return {p[0], p[1], p[2], p[1], p[3], p[4], p[2], p[4], p[5]};
}

void vtp_Topology::precision(int32_t i, int32_t j, const ets_Float3DMat& mat) {
  float* p = &precVecE[blockOffset(i, j)];
  p[0] = mat.m[0][0];
  p[1] = mat.m[0][1];
  p[2] = mat.m[0][2];
  p[3] = mat.m[1][1];
  p[4] = mat.m[1][2];
  p[5] = mat.m[2][2];
}

float vtp_Topology::isoWeight(int32_t i, int32_t j) const {
  const float* p = &precVecE[blockOffset(i, j)];
  return (p[0] + p[3] + p[5]) * 0.33333334f;
}

float vtp_Topology::error(const ets_FloatVec& shape) const {
  if (shape.size() != 3 * nodeCount()) {
    throw ert_Error("%s:\npA has incorrect size",
                    "float vtp_Topology::error( const ets_FloatVec& pA ) const", shape.size());
  }
  const auto offset = [&](int32_t k) {
    return ets_Float3DVec(shape[3 * k], shape[3 * k + 1], shape[3 * k + 2]) - mean(k);
  };
  double sum = 0;
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const ets_Float3DVec d = offset(i) - offset(j);
      sum += d * (precision(i, j) * d);
    }
  }
  return static_cast<float>(sum);
}

void vtp_Topology::energyMatrix(ets_FloatMat& mat) const {
  const int32_t n = 3 * nodeCount();
  mat.size(n, n);
  mat.fill(0);
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const ets_Float3DMat p = precision(i, j);
      for (int32_t r = 0; r < 3; ++r) {
        for (int32_t c = 0; c < 3; ++c) {
          mat[3 * i + r][3 * i + c] += p.m[r][c];
          mat[3 * j + r][3 * j + c] += p.m[r][c];
          mat[3 * i + r][3 * j + c] -= p.m[r][c];
          mat[3 * j + r][3 * i + c] -= p.m[r][c];
        }
      }
    }
  }
}

void vtp_Topology::energyVector(ets_FloatVec& vec) const {
  vec.size(3 * nodeCount());
  vec.fill(0);
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const ets_Float3DVec v = precision(i, j) * (mean(i) - mean(j));
      for (int32_t axis = 0; axis < 3; ++axis) {
        vec[3 * i + axis] += v[axis];
        vec[3 * j + axis] -= v[axis];
      }
    }
  }
}

void vtp_Topology::isoEnergyMatrix(ets_FloatMat& mat) const {
  mat.size(nodeCount(), nodeCount());
  mat.fill(0);
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const float w = isoWeight(i, j);
      mat[i][j] = -w;
      mat[j][i] = -w;
      mat[i][i] += w;
      mat[j][j] += w;
    }
  }
}

void vtp_Topology::isoEnergyVectors(ets_FloatVec& xVec, ets_FloatVec& yVec,
                                    ets_FloatVec& zVec) const {
  ets_FloatVec* axes[3] = {&xVec, &yVec, &zVec};
  for (ets_FloatVec* vec : axes) {
    vec->size(nodeCount());
    vec->fill(0);
  }
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      const ets_Float3DVec v = (mean(i) - mean(j)) * isoWeight(i, j);
      for (int32_t axis = 0; axis < 3; ++axis) {
        (*axes[axis])[i] += v[axis];
        (*axes[axis])[j] -= v[axis];
      }
    }
  }
}

void vtp_Topology::transform(const ets_Float3DMat& mat) {
  for (int32_t k = 0; k < nodeCount(); ++k) {
    const ets_Float3DVec m = mat * mean(k);
    for (int32_t axis = 0; axis < 3; ++axis) posVecE[3 * k + axis] = m[axis];
  }
  // The energy of the moved shape is unchanged when d' P d becomes (M d)' P' (M d).
  const ets_Float3DMat inverse = mat.inverse();
  const ets_Float3DMat inverseTransposed = inverse.transposed();
  for (int32_t i = 1; i < nodeCount(); ++i) {
    for (int32_t j = 0; j < i; ++j) {
      precision(i, j, inverseTransposed * precision(i, j) * inverse);
    }
  }
}

void vtp_Topology::scale(const vde_RefDistance& refDistance) {
  const int32_t index1 = idArrE.index(refDistance.id1E);
  const int32_t index2 = idArrE.index(refDistance.id2E);
  if (index1 >= nodeCount() || index2 >= nodeCount()) {
    throw ert_Error("%s:\nrefernce nodes (%i,%i) not found",
                    "void vtp_Topology::scale( const vde_RefDistance& refDistanceA )",
                    refDistance.id1E, refDistance.id2E);
  }
  const double length = (mean(index1) - mean(index2)).norm();
  transform(ets_Float3DMat::scaling(static_cast<float>(refDistance.valueE / length)));
}

egp_SpatialGraph vtp_Topology::toGraph() const { return toGraph(posVecE); }

egp_SpatialGraph vtp_Topology::toGraph(const ets_FloatVec& shape) const {
  egp_SpatialGraph graph;
  for (int32_t k = 0; k < nodeCount(); ++k) {
    graph.appendNode(idArrE[k], {shape[3 * k], shape[3 * k + 1], shape[3 * k + 2]});
  }
  return graph;
}

}  // namespace pictor
