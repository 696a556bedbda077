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

// The count lets tests see that every lock is released.
void CountLock(JNIEnv* env, jobject bitmap, int change) {
  jfieldID field = host::FindField(env, bitmap, "lockCount", "I");
  env->MonitorEnter(bitmap);
  env->SetIntField(bitmap, field, env->GetIntField(bitmap, field) + change);
  env->MonitorExit(bitmap);
}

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
  jobject buffer = env->GetObjectField(bitmap, field);
  if (buffer == nullptr) return ANDROID_BITMAP_RESULT_JNI_EXCEPTION;
  *pixels = env->GetDirectBufferAddress(buffer);
  env->DeleteLocalRef(buffer);
  CountLock(env, bitmap, +1);
  return ANDROID_BITMAP_RESULT_SUCCESS;
}

int AndroidBitmap_unlockPixels(JNIEnv* env, jobject bitmap) {
  // Scoped locks are also released on the way out of a call that has thrown.
  jthrowable pending = env->ExceptionOccurred();
  env->ExceptionClear();
  const bool is_bitmap = PixelsField(env, bitmap) != nullptr;
  if (is_bitmap) CountLock(env, bitmap, -1);
  if (pending != nullptr) {
    env->Throw(pending);
    env->DeleteLocalRef(pending);
  }
  return is_bitmap ? ANDROID_BITMAP_RESULT_SUCCESS : ANDROID_BITMAP_RESULT_BAD_PARAMETER;
}
