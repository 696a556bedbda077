// Java bitmaps as images, and images as Java bitmaps.
#pragma once

#include <jni.h>

#include <optional>

#include "jni/locked_bitmap.h"
#include "jni/references.h"
#include "pictor/pipelines/frame/buffer.h"

namespace kelvra_editing_mobile_jni_util {

// The pixels of an RGBA_8888 or A_8 bitmap, with any row padding. The host is null if the lock
// failed.
buffer_t DescribeBitmap(const jni::LockedBitmap& bitmap);

// The pixels of a bitmap, locked for this object's lifetime: RGBA_8888 as four interleaved channels
// and A_8 as one. Destroy it on the thread that made it.
class PixelBytesAndroidBitmap {
 public:
  PixelBytesAndroidBitmap(JNIEnv* env, jobject bitmap);
  virtual ~PixelBytesAndroidBitmap() = default;

  // Its host is null when the bitmap was refused with a log line: for another format, for padded
  // rows, or when its pixels could not be locked, as after it was recycled.
  const buffer_t& buffer() const { return buffer_; }
  buffer_t* mutable_buffer() { return &buffer_; }

 private:
  jni::GlobalRef<> bitmap_;
  std::optional<jni::LockedBitmap> lock_;
  buffer_t buffer_ = {};
};

// A new ARGB_8888 bitmap, as a local reference. Null when Java cannot make it (as when memory is
// short), with its exception cleared, so that the caller may go on and log why.
jni::LocalRef<> NewEmptyArgb8888Bitmap(JNIEnv* env, int width, int height);

// Copies an image of bytes with 3 or 4 channels into an ARGB_8888 bitmap of its size. Three
// channels are made opaque. False, with a log line, when the bitmap cannot hold it.
bool CopyIntoArgb8888Bitmap(JNIEnv* env, const buffer_t& image, jobject bitmap);

// Both: a new bitmap that holds a copy of the image, or null.
jobject NewArgb8888Bitmap(JNIEnv* env, const buffer_t& image);

}  // namespace kelvra_editing_mobile_jni_util
