// The interfaces of geometric objects in 2D and 3D. Angles are in radians.
#pragma once

#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class egr_Graphics;

class ege_Object2D : public ebs_Object {
  EBS_VALUE_CLASS(ege_Object2D, ebs_Object);

 public:
  virtual ets_Float2DVec center() const = 0;

  // Draws the object with its origin at (x, y). Unless overridden, it throws.
  virtual void paint(egr_Graphics& graphics, int32_t x, int32_t y) const;
  void paint(egr_Graphics& graphics, const ets_Int2DVec& at) const { paint(graphics, at.x, at.y); }

  virtual void translate(const ets_Float2DVec& offset) = 0;
  virtual void scale(float factor, const ets_Float2DVec& center) = 0;
  virtual void rotate(float angle, const ets_Float2DVec& center) = 0;
  virtual void map(const ets_VectorMap2D& map) = 0;

  // Becomes the source, which may be this object, as it is seen when the section is stretched to
  // width x height; or the other way round.
  virtual void rescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
                       float height) = 0;
  virtual void invRescale(const ege_Object2D& source, const ets_FloatRect& section, float width,
                          float height) = 0;
};

class ege_Object3D : public ebs_Object {
  EBS_VALUE_CLASS(ege_Object3D, ebs_Object);

 public:
  virtual ets_Float3DVec center() const = 0;

  // Draws the object's x and y with its origin at (x, y). Unless overridden, it throws.
  virtual void paint(egr_Graphics& graphics, int32_t x, int32_t y) const;
  void paint(egr_Graphics& graphics, const ets_Int2DVec& at) const { paint(graphics, at.x, at.y); }

  virtual void translate(const ets_Float3DVec& offset) = 0;
  virtual void scale(float factor, const ets_Float3DVec& center) = 0;
  virtual void map(const ets_VectorMap3D& map) = 0;
};

}  // namespace pictor
