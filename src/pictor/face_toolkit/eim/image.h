// The abstract image of the toolkit's image library, and the codes that say what an image holds.
//
// Detectors and transforms take images as eim_Image& and size, copy, convert, resample and mirror
// them through the operations here. An operation that a concrete image does not provide throws
// ert_NotImplementedError naming that image's class.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ets/geometry/affine.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class egr_Bitmap;
class egr_Graphics;

// A pixel kind in the low byte, with container bits: 0x100 pyramid, 0x200 stereo, 0x400 sequence.
enum eim_ImageType : int32_t {
  eim_BYTE_IMAGE = 1,
  eim_FLOAT_IMAGE = 2,
  eim_COMPLEX_IMAGE = 3,
  eim_ABS_PHASE_IMAGE = 4,
  eim_JET_IMAGE = 5,
  eim_RGB_BYTE_IMAGE = 6,
  eim_RGB_FLOAT_IMAGE = 7,
  eim_UV_BYTE_IMAGE = 8,
  eim_SEGM_LC_BYTE_IMAGE = 9,
  eim_INT_IMAGE = 10,
  eim_SHORT_IMAGE = 11,
  eim_PYRAMIDAL_IMAGE = 0x100,
  eim_PYRAMIDAL_BYTE_IMAGE = 0x101,
  eim_STEREO_IMAGE = 0x200,
  eim_IMAGE_SEQUENCE = 0x400,
};

// Appends the type's name, "ByteImage" and so on; throws ert_Error for a code without one.
ebs_String& operator<<(ebs_String& text, eim_ImageType imageType);

class eim_Image : public ebs_Object {
  EBS_VALUE_CLASS(eim_Image, ebs_Object);

 public:
  // Conversion from another image by its type. The base changes nothing.
  virtual eim_Image& operator=(const eim_Image& other);
  using ebs_Object::operator==;
  // The base compares the image types.
  virtual bool operator==(const eim_Image& other) const;

  // Images of the same class that are equal as images.
  bool equals(const ebs_Object& other) const override;

  // Pixel-wise arithmetic with an image of the same size.
  virtual eim_Image& operator+=(const eim_Image& other);
  virtual eim_Image& operator-=(const eim_Image& other);
  virtual eim_Image& operator*=(const eim_Image& other);

  virtual int32_t width() const = 0;
  virtual int32_t height() const = 0;
  virtual bool ownData() const = 0;
  // When set, every change of size reallocates; else a large enough buffer is reused.
  virtual bool exactSize() const = 0;
  virtual void exactSize(bool exact) = 0;
  virtual int32_t allocatedSize() const = 0;
  virtual int32_t size() const = 0;
  virtual eim_ImageType imageType() const = 0;
  // 0 for a plain image, 0x100 for a pyramid, 0x200 for a stereo image.
  virtual int32_t containerType() const { return 0; }

  // New dimensions; the pixels are undefined afterwards unless the class says otherwise.
  virtual void size(int32_t width, int32_t height) = 0;

  // Draws the image at (x, y), or scaled into a rectangle.
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y) const;
  void paint(const egr_Graphics& graphics, const ets_Int2DVec& at) const;
  virtual void paint(const egr_Graphics& graphics, int32_t x, int32_t y, int32_t width,
                     int32_t height) const;
  void paint(const egr_Graphics& graphics, const ets_IntRect& rect) const;

  // Writes the image into a bitmap, re-created to the image's size when needed.
  virtual egr_Bitmap& convertTo(egr_Bitmap& bitmap) const;

  // Becomes the whole other image, or a section of it, resampled to width x height. Returns the
  // section of the source actually used.
  virtual ets_IntRect rescale(const eim_Image& source, int32_t width, int32_t height);
  virtual ets_IntRect rescale(const eim_Image& source, const ets_IntRect& section, int32_t width,
                              int32_t height);

  // Becomes a copy of a section of the other image, which may reach outside it.
  virtual eim_Image& copy(const eim_Image& source, const ets_IntRect& section);
  // Pastes the whole other image, or a section of it, with its corner at (x, y). The forms with a
  // vector are operations of their own, so that an image without them names them when it refuses;
  // an image that has the coordinate forms gives them EIM_VECTOR_COPY_MEMBERS.
  virtual eim_Image& copy(int32_t x, int32_t y, const eim_Image& source);
  virtual eim_Image& copy(const ets_Int2DVec& at, const eim_Image& source);
  virtual eim_Image& copy(int32_t x, int32_t y, const eim_Image& source,
                          const ets_IntRect& section);
  virtual eim_Image& copy(const ets_Int2DVec& at, const eim_Image& source,
                          const ets_IntRect& section);

  // Becomes the other image rotated by the angle in radians about the centre pixel; the vector
  // form likewise (EIM_VECTOR_ROTATE_MEMBER for an image with the coordinate form).
  virtual eim_Image& rotate(const eim_Image& source, float angle, int32_t x, int32_t y);
  virtual eim_Image& rotate(const eim_Image& source, float angle, const ets_Int2DVec& center);

  // Becomes a width x height image of the other image mapped by the transform.
  virtual void warp(const eim_Image& source, const ets_Float2DAlt& transform, int32_t width,
                    int32_t height);

  // Reverse the pixels of every row, or the order of the rows.
  virtual eim_Image& mirrorX();
  virtual eim_Image& mirrorY();

  // (0, 0, width, height).
  ets_IntRect rect() const { return {0, 0, width(), height()}; }

 protected:
  eim_Image() = default;
  eim_Image(const eim_Image&) = default;

  // Throws ert_NotImplementedError with the format and this image's class name.
  [[noreturn]] void notImplemented(const char* format) const;

  // The class-checked assignment of images: any image, by `operator=( const eim_Image& )`.
  void assignObject(const ebs_Object& other);
};

// The vector forms of an image that has the coordinate forms of copy, and of rotate.
#define EIM_VECTOR_COPY_MEMBERS                                                                \
  eim_Image& copy(const ets_Int2DVec& at, const eim_Image& source) override {                  \
    return copy(at.x, at.y, source);                                                           \
  }                                                                                            \
  eim_Image& copy(const ets_Int2DVec& at, const eim_Image& source, const ets_IntRect& section) \
      override {                                                                               \
    return copy(at.x, at.y, source, section);                                                  \
  }
#define EIM_VECTOR_ROTATE_MEMBER                                                                 \
  eim_Image& rotate(const eim_Image& source, float angle, const ets_Int2DVec& center) override { \
    return rotate(source, angle, center.x, center.y);                                            \
  }

// The rectangle that `fraction` gives relative to `rect`: (0, 0, 1, 1) is `rect` itself. The
// integer form truncates each offset towards zero.
ets_IntRect eim_subRect(const ets_IntRect& rect, const ets_FloatRect& fraction);
ets_FloatRect eim_subRect(const ets_FloatRect& rect, const ets_FloatRect& fraction);

}  // namespace pictor
