// The natives of MixNativeCore: bitmaps to a collage.

#include <android/asset_manager_jni.h>

#include <cstdint>
#include <memory>

#include "base/logging.h"
#include "jni/exceptions.h"
#include "jni/values.h"
#include "pictor/export/collage/android_client.h"
#include "pictor/export/collage/face_detection_threads.h"
#include "pictor/export/collage/jpeg_memory.h"
#include "pictor/export/collage/layouts.h"
#include "pictor/image/android_bitmap.h"

#undef LOG_SOURCE
#define LOG_SOURCE "editing/collage/android/mix_collage_jni"

namespace kelvra_editing_collage {
namespace {

constexpr char kFaceModelAsset[] = "face_detection/DIRurez_505_frontalonly.emd";

// The canvas holds four bytes a pixel, so this is 256 MiB: as much as a 32-bit process can hope to
// find in one block beside the pictures and the JPEG that is written from it. Sides up to the JPEG
// limit are still allowed for long, narrow collages.
constexpr int64_t kMaxCanvasPixels = int64_t{8192} * 8192;

// A device with few cores looks for faces in smaller copies.
int DetectionSize(int thread_count) { return thread_count <= 2 ? 500 : 800; }

// The bytes that the first call read, kept for the life of the process. Null when this call cannot
// open the asset.
const std::string* FaceModel(JNIEnv* env, jobject assets) {
  AAssetManager* manager = assets != nullptr ? AAssetManager_fromJava(env, assets) : nullptr;
  const std::unique_ptr<AAsset, decltype(&AAsset_close)> asset(
      manager != nullptr ? AAssetManager_open(manager, kFaceModelAsset, AASSET_MODE_BUFFER)
                         : nullptr,
      AAsset_close);
  const void* bytes = asset != nullptr ? AAsset_getBuffer(asset.get()) : nullptr;
  if (bytes == nullptr) {
    LOG(ERROR) << "AAssetManager_open failed.";
    return nullptr;
  }
  static const auto* const model =
      new std::string(static_cast<const char*>(bytes), AAsset_getLength(asset.get()));
  return model;
}

// One picture for each bitmap, in order. A bitmap that cannot be read, as one that was recycled,
// gives a picture of 0 x 0, whose cell stays white; the others still make the collage. False, with
// a log line, without an array and when not one of its bitmaps can be read: that collage would be
// blank.
bool LoadPictures(JNIEnv* env, jobjectArray bitmaps, CollageClientForAndroid* client) {
  if (bitmaps == nullptr) {
    LOG(ERROR) << "Failed to load Bitmap";
    return false;
  }
  const jsize count = env->GetArrayLength(bitmaps);
  jsize read = 0;
  for (jsize i = 0; i < count; ++i) {
    const jni::LocalRef bitmap(env, env->GetObjectArrayElement(bitmaps, i));
    const kelvra_editing_mobile_jni_util::PixelBytesAndroidBitmap pixels(env, bitmap.get());
    // The collage is still made, so this line is all that tells of the empty cell.
    LOG_IF(ERROR, pixels.buffer().host == nullptr)
        << "Failed to load Bitmap " << i << "; its cell stays empty.";
    if (client->AddPicture(pixels.buffer())->width > 0) ++read;
  }
  if (count > 0 && read == 0) {
    LOG(ERROR) << "No bitmap can be read, and a collage of " << count
               << " empty cells is not made.";
    return false;
  }
  return true;
}

jbyteArray NewCollage(JNIEnv* env, jobjectArray bitmaps, jobject assets, int thread_count,
                      int width, int height) {
  // A canvas that no JPEG can hold would only be drawn to be thrown away.
  if (width < 1 || height < 1 || width > kMaxJpegSide || height > kMaxJpegSide) {
    LOG(ERROR) << "A collage of " << width << " x " << height << " pixels cannot be written.";
    return nullptr;
  }
  if (int64_t{width} * height > kMaxCanvasPixels) {
    LOG(ERROR) << "A collage of " << width << " x " << height << " pixels cannot be drawn: at most "
               << kMaxCanvasPixels << " pixels are.";
    return nullptr;
  }
  const std::string* model = FaceModel(env, assets);
  CollageClientForAndroid client(width, height);
  if (model == nullptr || !LoadPictures(env, bitmaps, &client)) return nullptr;

  if (!FaceDetectionMultiThreads().DetectFaces(*model, DetectionSize(thread_count),
                                               /*landmarks_3d=*/false, thread_count,
                                               client.pictures_with_pixels())) {
    LOG(ERROR) << "Face detection failed";
    return nullptr;
  }
  std::string file;
  CreateCollage(&file, client.pictures(), &client);
  if (!client.error().empty()) {
    // Java sees only the null, and the creation keeps its reason in the client: it is logged here
    // or lost.
    LOG(ERROR) << client.error();
    return nullptr;
  }
  return jni::NewByteArray(env, file);
}

}  // namespace

extern "C" JNIEXPORT jint
Java_com_velmor_android_apps_kelvra_collage_MixNativeCore_computeMaxSizeForInput(JNIEnv* env,
                                                                                 jclass,
                                                                                 jint picture_count,
                                                                                 jint size) {
  return jni::Guarded(env, [&] { return ComputeMaxSizeForInput(size, picture_count); });
}

extern "C" JNIEXPORT jbyteArray
Java_com_velmor_android_apps_kelvra_collage_MixNativeCore_createCollage(
    JNIEnv* env, jclass, jobject /*unused*/, jobjectArray bitmaps, jobject assets,
    jint thread_count, jint width, jint height) {
  return jni::Guarded(
      env, [&] { return NewCollage(env, bitmaps, assets, thread_count, width, height); });
}

}  // namespace kelvra_editing_collage
