// Radial-basis warps: smooth maps that take each point of a source cluster to its partner in a
// destination cluster. A warp is an alignment plus a weighted basis function around each source
// point; with no more points than dimensions it is the alignment alone.
//
// The weights are solved at the first use after a change, so even const use is for one thread.
#pragma once

#include "pictor/face_toolkit/ege/clusters.h"

namespace pictor {

// The function of the distance r. An AUTO type takes the least distance between source points as
// sigma. An AUTO_LOCAL type takes each point's distance to its nearest predecessor, and does not
// pass through the destination points exactly.
enum ege_RBFType : int32_t {
  ege_RBF_IDENTITY = 1,           // none
  ege_RBF_LINEAR = 2,             // r
  ege_RBF_THIN_PLATE_SPLINE = 3,  // r^2 ln r
  ege_RBF_GAUSSIAN = 4,           // exp(-r^2 / sigma^2)
  ege_RBF_GAUSSIAN_AUTO = 5,
  ege_RBF_GAUSSIAN_AUTO_LOCAL = 6,
  ege_RBF_TRANS_FUNC = 7,             // one cubic, from 1 down to 0 at sigma
  ege_RBF_ONE_SIDE_CUBIC_SPLINE = 8,  // two cubics, likewise
  ege_RBF_HAIRY = 9,                  // sqrt(r^2 + sigma^2)
  ege_RBF_HAIRY_AUTO = 10,
  ege_RBF_HAIRY_AUTO_LOCAL = 11,
};

// From and to the enumerator's name. Both throw for what is none.
ege_RBFType ege_rbfType(const ebs_String& name);
ebs_String ets_string(ege_RBFType type);

// The name in text, and the number in binary.
esm_OutStream& operator<<(esm_OutStream& out, ege_RBFType type);
esm_InStream& operator>>(esm_InStream& in, ege_RBFType& type);

template <class Map, class Cluster, class Alt>
class ege_TmplRBFMap : public Map {
 public:
  using Vec = typename Cluster::value_type;

  ege_RBFType type() const { return typeE; }
  ets_AltType altType() const { return altTypeE; }
  float sigma() const { return sigmaE; }
  const Cluster& srcCluster() const { return srcClusterE; }
  const Cluster& dstCluster() const { return dstClusterE; }

  void type(ege_RBFType value) { change(typeE, value, false); }
  void altType(ets_AltType value) { change(altTypeE, value, false); }

  // Without `force`, a cluster that is approximately the present one is ignored.
  void srcCluster(const Cluster& cluster, bool force = false) {
    change(srcClusterE, cluster, force);
  }
  void dstCluster(const Cluster& cluster, bool force = false) {
    change(dstClusterE, cluster, force);
  }

  // Solves the weights now. Throws for clusters of unequal size and for unknown types; a singular
  // system is only a warning.
  void init() const;

  // The alignment.
  const Alt& alt() const;

  const Map& map(const Vec& in, Vec& out) const override;
  void map(const Cluster& in, Cluster& out) const;

  bool equals(const ebs_Object& other) const override;
  void clear() override;

 protected:
  template <class Warp>
  static void describeWarp(ebs_Schema<Warp>& s);

 private:
  template <class T>
  void change(T& setting, const T& value, bool force) {
    if (!force && setting == value) return;
    setting = value;
    initializedE = false;
  }

  bool hasRadialPart() const;
  ebs_FloatArr chooseWidths() const;
  void solveWeights(const ebs_FloatArr& systemWidths) const;

  ege_RBFType typeE = ege_RBF_LINEAR;
  ets_AltType altTypeE = ets_LINEAR;
  Cluster srcClusterE;
  Cluster dstClusterE;
  mutable float sigmaE = 1;

  // Derived by init(); the arrays have one entry for each source point.
  mutable Alt altE = Alt::identity();
  mutable ebs_FloatArr squaredWidthsE;
  mutable ert_TmplArr<Vec> weightsE;
  mutable bool initializedE = false;
};

class ege_RBFMap2D : public ege_TmplRBFMap<ets_VectorMap2D, ege_Cluster2D, ets_Float2DAlt> {
  EBS_CLASS(ege_RBFMap2D, ets_VectorMap2D);

 public:
  ege_RBFMap2D() = default;
  EBS_ASSIGNS_THROUGH(ets_VectorMap2D);
};

// Assignment solves the weights at once.
class ege_RBFMap3D : public ege_TmplRBFMap<ets_VectorMap3D, ege_Cluster3D, ets_Float3DAlt> {
  EBS_CLASS(ege_RBFMap3D, ets_VectorMap3D);

 public:
  ege_RBFMap3D() = default;
};

}  // namespace pictor
