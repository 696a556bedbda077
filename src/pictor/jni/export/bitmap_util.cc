// The native of BitmapUtil: a bitmap to JPEG.

#include <android/bitmap.h>

#include "base/logging.h"
#include "jni/exceptions.h"
#include "jni/values.h"
#include "pictor/export/jpeg/simple_encoder.h"

namespace {

namespace jpeg = pictor::jpeg;

// Whether a call of the platform's bitmap interface succeeded. If not, a log line tells why, and an
// exception is pending unless the bitmap has no pixels to lock (as after it was recycled).
bool Succeeded(JNIEnv* env, int result) {
  LOG_IF(ERROR, result != ANDROID_BITMAP_RESULT_SUCCESS) << "AndroidBitmap call failed: " << result;
  if (result == ANDROID_BITMAP_RESULT_ALLOCATION_FAILED) {
    jni::Throw(env, "java/lang/OutOfMemoryError", "Allocation error in AndroidBitmap native API");
  } else if (result != ANDROID_BITMAP_RESULT_SUCCESS &&
             result != ANDROID_BITMAP_RESULT_JNI_EXCEPTION) {
    jni::Throw(env, "java/lang/IllegalArgumentException",
               "Unexpected return code from AndroidBitmap native API");
  }
  return result == ANDROID_BITMAP_RESULT_SUCCESS;
}

}  // namespace

extern "C" JNIEXPORT jbyteArray
Java_com_velmor_android_apps_kelvra_bitmaputil_BitmapUtil_nativeCompress(JNIEnv* env, jclass,
                                                                         jobject bitmap,
                                                                         jint quality) {
  AndroidBitmapInfo info;
  void* pixels;
  if (!Succeeded(env, AndroidBitmap_getInfo(env, bitmap, &info))) return nullptr;
  if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
    LOG(ERROR) << "nativeCompress: the bitmap is in format " << info.format << ", not RGBA_8888.";
    return nullptr;
  }
  if (!Succeeded(env, AndroidBitmap_lockPixels(env, bitmap, &pixels))) return nullptr;
  // The encoder takes red from byte 0, so the pixels are encoded as they lie. Turning them into
  // blue-first order in the bitmap's own memory, and leaving them so, would hand the caller back a
  // bitmap with red and blue exchanged.
  const jpeg::RgbaImage image = {static_cast<const uint8_t*>(pixels), static_cast<int>(info.width),
                                 static_cast<int>(info.height), static_cast<int>(info.stride)};
  const std::string file = jni::Guarded(env, [&] {
    return EncodeSimpleJPEG(image, quality, jpeg::kSmallestAndFastestMethod,
                            jpeg::Subsampling::k420);
  });
  if (!Succeeded(env, AndroidBitmap_unlockPixels(env, bitmap)) || env->ExceptionCheck()) {
    return nullptr;
  }
  // The encoder makes nothing of an empty bitmap, nor of one whose sides JPEG cannot hold.
  LOG_IF(ERROR, file.empty()) << "nativeCompress: a bitmap of " << info.width << " x "
                              << info.height << " makes no JPEG file.";
  return jni::NewByteArray(env, file);
}
