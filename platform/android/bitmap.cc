#include <android/bitmap.h>

#include "platform/android/java_fields.h"

namespace {

// Null when the object is no bitmap.
jfieldID PixelsField(JNIEnv* env, jobject bitmap) {
  return host::FindField(env, bitmap, "pixels", "Ljava/nio/ByteBuffer;");
}

jint IntField(JNIEnv* env, jobject bitmap, const char* name) {
  return env->GetIntField(bitmap, host::FindField(env, bitmap, name, "I"));
}

// Holds the monitor of the bitmap's private guard for a scope, so that locks, unlocks and recycling
// on other threads happen one after another. The guard, unlike the bitmap itself, is no object
// that the application can synchronize on: the platform takes no Java monitor here, so an
// application that holds its bitmap's monitor while another thread hands the bitmap to a native
// must not block that native.
class Monitor {
 public:
  Monitor(JNIEnv* env, jobject bitmap)
      : env_(env),
        guard_(env->GetObjectField(
            bitmap, host::FindField(env, bitmap, "lockGuard", "Ljava/lang/Object;"))) {
    env->MonitorEnter(guard_);
  }
  ~Monitor() {
    env_->MonitorExit(guard_);
    env_->DeleteLocalRef(guard_);
  }
  Monitor(const Monitor&) = delete;
  Monitor& operator=(const Monitor&) = delete;

 private:
  JNIEnv* const env_;
  const jobject guard_;
};

// The bitmap's count of locks, which lets tests see that every lock is released, and the pixel
// buffer that the locks hold. The platform keeps a locked bitmap's pixels until its last unlock,
// even if the bitmap is recycled meanwhile; here the Java field keeps the buffer, and so its
// memory, from being collected.
struct LockFields {
  LockFields(JNIEnv* env, jobject bitmap)
      : count(host::FindField(env, bitmap, "lockCount", "I")),
        held(host::FindField(env, bitmap, "lockedPixels", "Ljava/nio/ByteBuffer;")) {}

  const jfieldID count;
  const jfieldID held;
};

}  // namespace

int AndroidBitmap_getInfo(JNIEnv* env, jobject bitmap, AndroidBitmapInfo* info) {
  if (PixelsField(env, bitmap) == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  info->width = IntField(env, bitmap, "width");
  info->height = IntField(env, bitmap, "height");
  info->stride = IntField(env, bitmap, "rowBytes");
  info->format = IntField(env, bitmap, "format");
  info->flags = 0;
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

int AndroidBitmap_lockPixels(JNIEnv* env, jobject bitmap, void** pixels) {
  jfieldID field = PixelsField(env, bitmap);
  if (field == nullptr) return ANDROID_BITMAP_RESULT_BAD_PARAMETER;
  const LockFields lock(env, bitmap);
  const Monitor monitor(env, bitmap);
  // A recycled bitmap has no pixels to lock.
  jobject buffer = env->GetObjectField(bitmap, field);
  if (buffer == nullptr) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  const jint count = env->GetIntField(bitmap, lock.count);
  if (count == 0) env->SetObjectField(bitmap, lock.held, buffer);
  env->SetIntField(bitmap, lock.count, count + 1);
  *pixels = env->GetDirectBufferAddress(buffer);
  env->DeleteLocalRef(buffer);
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  // Scoped locks are also released on the way out of a call that has thrown.
  jthrowable pending = env->ExceptionOccurred();
  env->ExceptionClear();
  const bool is_bitmap = PixelsField(env, bitmap) != nullptr;
  if (is_bitmap) {
    const LockFields lock(env, bitmap);
    const Monitor monitor(env, bitmap);
    const jint count = env->GetIntField(bitmap, lock.count) - 1;
    env->SetIntField(bitmap, lock.count, count);
    // The last unlock lets the pixels of a recycled bitmap go.
    if (count <= 0) env->SetObjectField(bitmap, lock.held, nullptr);
  }
  if (pending != nullptr) {
    env->Throw(pending);
    env->DeleteLocalRef(pending);
  }
  return is_bitmap ? ANDROID_BITMAP_RESULT_SUCCESS : ANDROID_BITMAP_RESULT_BAD_PARAMETER;
}
