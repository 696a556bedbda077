#include "pictor/image/android_bitmap.h"

#include "base/logging.h"
#include "jni/strings.h"
#include "pictor/image/buffer_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/mobile/jni_util/pixel_bytes_android_bitmap"

namespace kelvra_editing_mobile_jni_util {
namespace {

// 0 for a format that is not supported.
int ChannelsOf(const AndroidBitmapInfo& info) {
  if (info.format == ANDROID_BITMAP_FORMAT_RGBA_8888) return 4;
  return info.format == ANDROID_BITMAP_FORMAT_A_8 ? 1 : 0;
}

// Empty when a step fails: with the exception of a failed look-up pending, and with none when
// Java cannot make the bitmap itself, as when memory is short; the caller logs that and returns
// null.
jni::LocalRef<> CreateEmptyBitmap(JNIEnv* env, int width, int height) {
  const jni::LocalRef config_class(env, env->FindClass("android/graphics/Bitmap$Config"));
  if (!config_class) return {};
  const jmethodID value_of = env->GetStaticMethodID(
      config_class.get(), "valueOf", "(Ljava/lang/String;)Landroid/graphics/Bitmap$Config;");
  if (value_of == nullptr) return {};
  const jni::LocalRef name(env, jni::NewString(env, "ARGB_8888"));
  if (!name) return {};
  const jni::LocalRef config(env,
                             env->CallStaticObjectMethod(config_class.get(), value_of, name.get()));
  if (env->ExceptionCheck()) return {};

  const jni::LocalRef bitmap_class(env, env->FindClass("android/graphics/Bitmap"));
  if (!bitmap_class) return {};
  const jmethodID create =
      env->GetStaticMethodID(bitmap_class.get(), "createBitmap",
                             "(IILandroid/graphics/Bitmap$Config;)Landroid/graphics/Bitmap;");
  if (create == nullptr) return {};
  jni::LocalRef<> bitmap(
      env, env->CallStaticObjectMethod(bitmap_class.get(), create, width, height, config.get()));
  if (!bitmap) env->ExceptionClear();
  return bitmap;
}

}  // namespace

buffer_t DescribeBitmap(const jni::LockedBitmap& bitmap) {
  const AndroidBitmapInfo& info = bitmap.info();
  buffer_t buffer = {};
  buffer.host = bitmap.ok() ? bitmap.pixels() : nullptr;
  buffer.extent[0] = info.width;
  buffer.extent[1] = info.height;
  buffer.extent[2] = ChannelsOf(info);
  buffer.stride[0] = ChannelsOf(info);
  buffer.stride[1] = info.stride;
  buffer.stride[2] = 1;
  buffer.elem_size = 1;
  return buffer;
}

PixelBytesAndroidBitmap::PixelBytesAndroidBitmap(JNIEnv* env, jobject bitmap) {
  AndroidBitmapInfo info = {};
  AndroidBitmap_getInfo(env, bitmap, &info);
  if (ChannelsOf(info) == 0) {
    LOG(ERROR) << "Unsupported image format.";
    return;
  }
  if (info.stride != ChannelsOf(info) * info.width) {
    LOG(ERROR) << "Unsupported image layout.";
    return;
  }
  bitmap_ = jni::GlobalRef<>(env, bitmap);
  // A bitmap that cannot be locked, as a recycled one, gives a view without pixels; every caller
  // checks the host pointer and says why it refuses the bitmap.
  buffer_ = DescribeBitmap(lock_.emplace(env, bitmap_.get()));
}

jni::LocalRef<> NewEmptyArgb8888Bitmap(JNIEnv* env, int width, int height) {
  jni::LocalRef<> bitmap = CreateEmptyBitmap(env, width, height);
  if (env->ExceptionCheck()) return {};
  return bitmap;
}

bool CopyIntoArgb8888Bitmap(JNIEnv* env, const buffer_t& image, jobject bitmap) {
  const jni::LockedBitmap lock(env, bitmap);
  buffer_t pixels = DescribeBitmap(lock);
  if (!pictor::CopyBufferContents(image, &pixels)) {
    LOG(ERROR) << "The new bitmap cannot hold the image: lock result " << lock.lock_result();
    return false;
  }
  if (image.extent[2] == 3) pictor::FillBufferWithValue(&pixels, 255, /*first_channel=*/3);
  return true;
}

// A bitmap whose pixels could not be locked or filled is not returned: Java would take the blank
// bitmap for the image, and the failure would pass for a result.
jobject NewArgb8888Bitmap(JNIEnv* env, const buffer_t& image) {
  jni::LocalRef<> bitmap = NewEmptyArgb8888Bitmap(env, image.extent[0], image.extent[1]);
  if (!bitmap || !CopyIntoArgb8888Bitmap(env, image, bitmap.get())) return nullptr;
  return bitmap.release();
}

}  // namespace kelvra_editing_mobile_jni_util
