// The drawing surface that images, clusters, graphs and networks paint into. The toolkit has no
// surface of its own: a host that wants to see them supplies one.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class egr_Bitmap;
class egr_GraphicsPtr;

// Painters get the surface as const. They draw on it directly and set the colour through `ptr`.
class egr_Graphics : public ebs_Object {
  EBS_CLASS(egr_Graphics, ebs_Object);

 public:
  egr_Graphics() = default;

  // A surface stands for one device, so its clone is a counted pointer to the surface itself.
  ebs_ObjectPtr clone() const override;

  // The clone, as a surface.
  egr_GraphicsPtr ptr() const;

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;

  // The colour of the shapes that follow; each component is 0 to 255.
  virtual void setColor(int32_t red, int32_t green, int32_t blue) = 0;

  virtual void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2) const = 0;
  virtual void drawRect(int32_t x, int32_t y, int32_t width, int32_t height) const = 0;
  virtual void drawMarker(int32_t x, int32_t y, int32_t size) const = 0;
  virtual void drawCircle(int32_t x, int32_t y, int32_t radius) const = 0;

  // A filled circle.
  virtual void drawDot(int32_t x, int32_t y, int32_t radius) const = 0;

  // Draws a section of the bitmap into a rectangle of the surface.
  virtual void drawBitmap(const egr_Bitmap& bitmap, int32_t x, int32_t y, int32_t width,
                          int32_t height, int32_t sourceX, int32_t sourceY, int32_t sourceWidth,
                          int32_t sourceHeight) const = 0;

  // Ends a drawing.
  virtual void flush() const = 0;
};

class egr_GraphicsPtr : public ert_TmplPtr<egr_Graphics> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  egr_GraphicsPtr() = default;

  // These share the other pointer's target, if it has one, and throw when that is no surface.
  explicit egr_GraphicsPtr(const ebs_ObjectPtr& objectPtr) { *this = objectPtr; }
  egr_GraphicsPtr& operator=(const ebs_ObjectPtr& objectPtr);
};

}  // namespace pictor
