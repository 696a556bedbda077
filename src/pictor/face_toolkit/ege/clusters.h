// Clusters: ordered sets of points, such as the landmarks of a face, in which point i of one
// cluster corresponds to point i of another. 2D and 3D clusters can be assigned to each other; z is
// dropped or becomes 0.
#pragma once

#include "pictor/face_toolkit/ege/objects.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"

namespace pictor {

// What the 2D and the 3D cluster share.
template <class Object, class Vec, class Map>
class ege_TmplCluster : public Object, public ert_TmplArr<Vec> {
  using Points = ert_TmplArr<Vec>;

 public:
  using Object::paint;

  ege_TmplCluster() = default;
  ege_TmplCluster(std::initializer_list<Vec> points) : Points(points) {}

  int32_t size() const { return Points::size(); }

  // Growing beyond the capacity makes all points zero.
  virtual void size(int32_t count) { Points::size(count); }
  virtual void append(const Vec& point) { Points::append(point); }
  virtual void append(const ege_TmplCluster& other);
  virtual void setPoint(int32_t index, const ege_TmplCluster& source, int32_t sourceIndex);
  void clear() override { this->release(); }

  // The same class, and approximately the same points.
  bool equals(const ebs_Object& other) const override;

  // The mean, or zero.
  Vec center() const override;

  // A green marker for each point.
  void paint(egr_Graphics& graphics, int32_t x, int32_t y) const override;

  void translate(const Vec& offset) override;
  void translateX(float offset) { translateAlong(0, offset); }
  void translateY(float offset) { translateAlong(1, offset); }
  void scale(float factor, const Vec& center) override;
  void map(const Map& map) override;

 protected:
  // The size of this and the other cluster together. Throws the allocation error beyond an array's
  // size.
  int32_t joinedSize(const ege_TmplCluster& other) const;
  void translateAlong(int32_t axis, float offset);
  virtual void paintPoint(egr_Graphics& graphics, int32_t index, const ets_Int2DVec& at) const;
  void writePoints(esm_OutStream& out) const;
  void readPoints(esm_InStream& in);
};

class ege_Cluster3D;

class ege_Cluster2D : public ege_TmplCluster<ege_Object2D, ets_Float2DVec, ets_VectorMap2D> {
  EBS_VALUE_CLASS(ege_Cluster2D, ege_Object2D);

 public:
  using ege_TmplCluster::ege_TmplCluster;
  ege_Cluster2D() = default;
  explicit ege_Cluster2D(const ege_Cluster3D& cluster);

  // Becomes a grid of columns x rows, row by row.
  void grid(float x, float y, int32_t columns, int32_t rows, float xStep, float yStep);
  void grid(float x, float y, int32_t columns, int32_t rows, float step) {
    grid(x, y, columns, rows, step, step);
  }
  void grid(int32_t columns, int32_t rows, const ets_FloatRect& span);

  // All zero for an empty cluster.
  ets_FloatRect boundingBox() const;

  // The root mean square distance from the centre.
  float rmsRadius() const;

  void rotate(float angle, const ets_Float2DVec& center) override;

  // Both throw unless the source is a 2D cluster.
  void rescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
               float height) override;
  void invRescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
                  float height) override;

  // The transform of that type which best takes these points to the target's, or of a simpler type
  // when they are too few. Throws for unequal sizes and for ets_TRANS_SCALE_XYZ.
  ets_Float2DAlt alt(const ege_Cluster2D& target, ets_AltType type) const;
};

// Each point has a radius, which scales with the cluster and is 0 for a new point. Radii are not
// compared. Assign to it as an ege_BallCluster2D, or with assignFrom.
class ege_BallCluster2D : public ege_Cluster2D {
  EBS_VALUE_CLASS(ege_BallCluster2D, ege_Cluster2D);

 public:
  using ege_Cluster2D::size;

  float radius(int32_t index) const { return radiusArrE.at(index); }
  void radius(int32_t index, float value) { radiusArrE.at(index) = value; }

  void size(int32_t count) override;
  void append(const ets_Float2DVec& point) override;
  void append(const ege_TmplCluster& other) override;
  void setPoint(int32_t index, const ege_TmplCluster& source, int32_t sourceIndex) override;
  void clear() override;

  void scale(float factor, const ets_Float2DVec& center) override;
  void scale(float factor) { scale(factor, center()); }
  void map(const ets_VectorMap2D& map) override;

  // These scale this cluster's own radii, and do not take the source's.
  void rescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
               float height) override;
  void invRescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
                  float height) override;

 private:
  void paintPoint(egr_Graphics& graphics, int32_t index, const ets_Int2DVec& at) const override;

  ets_FloatVec radiusArrE;
};

class ege_Cluster3D : public ege_TmplCluster<ege_Object3D, ets_Float3DVec, ets_VectorMap3D> {
  EBS_VALUE_CLASS(ege_Cluster3D, ege_Object3D);

 public:
  using ege_TmplCluster::ege_TmplCluster;

  // Becomes a grid of nx x ny x nz, with x changing fastest.
  void grid(float x, float y, float z, int32_t nx, int32_t ny, int32_t nz, float xStep, float yStep,
            float zStep);
  void grid(float x, float y, float z, int32_t nx, int32_t ny, int32_t nz, float step) {
    grid(x, y, z, nx, ny, nz, step, step, step);
  }

  void translateZ(float offset) { translateAlong(2, offset); }

  // As that of ege_Cluster2D. Throws for the mirroring and the least-squares types; but ets_RIGID
  // does reflect where that fits better.
  ets_Float3DAlt alt(const ege_Cluster3D& target, ets_AltType type) const;
};

// The rotation, uniform scale and translation after which the x and y of a 3D model come nearest to
// its image. Throws for unequal sizes.
ets_Float3DAlt ege_rigidAlt(const ege_Cluster3D& model, const ege_Cluster2D& image);

class ege_Cluster2DArr : public ets_TmplObjectArr<ege_Cluster2D> {
  EBS_VALUE_CLASS(ege_Cluster2DArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;

  bool equals(const ebs_Object& other) const override;
};

class ege_Cluster3DArr : public ets_TmplObjectArr<ege_Cluster3D> {
  EBS_VALUE_CLASS(ege_Cluster3DArr, ebs_Object);

 public:
  using ets_TmplObjectArr::ets_TmplObjectArr;

  bool equals(const ebs_Object& other) const override;
};

extern template class ege_TmplCluster<ege_Object2D, ets_Float2DVec, ets_VectorMap2D>;
extern template class ege_TmplCluster<ege_Object3D, ets_Float3DVec, ets_VectorMap3D>;

}  // namespace pictor
