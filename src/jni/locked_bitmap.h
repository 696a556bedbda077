// The pixels of a Java bitmap, locked for the length of a scope.
#pragma once

#include <android/bitmap.h>
#include <jni.h>

#include <cstddef>
#include <cstdint>

namespace jni {

class LockedBitmap {
 public:
  LockedBitmap(JNIEnv* env, jobject bitmap) : env_(env), bitmap_(bitmap) {
    info_result_ = AndroidBitmap_getInfo(env, bitmap, &info_);
    if (info_result_ != ANDROID_BITMAP_RESULT_SUCCESS) return;
    lock_result_ = AndroidBitmap_lockPixels(env, bitmap, &pixels_);
  }
  // Unlocks in silence; a holder that reports a failed unlock calls Unlock itself.
  ~LockedBitmap() { Unlock(); }
  LockedBitmap(const LockedBitmap&) = delete;
  LockedBitmap& operator=(const LockedBitmap&) = delete;

  // Whether the pixels are locked. If not, the two results tell which step failed.
  bool ok() const { return lock_result_ == ANDROID_BITMAP_RESULT_SUCCESS; }
  int info_result() const { return info_result_; }
  int lock_result() const { return lock_result_; }

  // Unlocks the pixels if they are still locked. False only when that unlock failed.
  bool Unlock() {
    if (!ok() || unlocked_) return true;
    unlocked_ = true;
    return AndroidBitmap_unlockPixels(env_, bitmap_) == ANDROID_BITMAP_RESULT_SUCCESS;
  }

  const AndroidBitmapInfo& info() const { return info_; }
  uint8_t* pixels() const { return static_cast<uint8_t*>(pixels_); }
  uint8_t* row(size_t y) const { return pixels() + y * info_.stride; }

 private:
  JNIEnv* const env_;
  const jobject bitmap_;
  AndroidBitmapInfo info_{};
  void* pixels_ = nullptr;
  int info_result_;
  int lock_result_ = ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  bool unlocked_ = false;
};

}  // namespace jni
