// The natives of NativeRenderer that set up and draw the preview.

#include <cmath>
#include <optional>

#include "base/logging.h"
#include "jni/locked_bitmap.h"
#include "pictor/editor/failure.h"
#include "pictor/image/android_bitmap.h"
#include "pictor/jni/editor/application_context.h"
#include "pictor/jni/editor/java_values.h"
#include "pictor/jni/editor/native_renderer.h"
#include "pictor/jni/editor/preview_lock.h"
#include "pictor/preview/gpu_renderer.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {
namespace {

// The pixels of an RGBA_8888 bitmap, for the length of a scope. A bitmap of another format is
// refused before its pixels are locked.
class ScopedBitmapLock {
 public:
  ScopedBitmapLock(JNIEnv* env, jobject bitmap) {
    AndroidBitmapInfo info = {};
    if (AndroidBitmap_getInfo(env, bitmap, &info) != ANDROID_BITMAP_RESULT_SUCCESS) {
      LOG(ERROR) << "ScopedBitmapLock: AndroidBitmap_getInfo failed.";
    } else if (info.format != ANDROID_BITMAP_FORMAT_RGBA_8888) {
      LOG(ERROR) << "ScopedBitmapLock: Wrong bitmap format.";
    } else if (!lock_.emplace(env, bitmap).ok()) {
      LOG(ERROR) << "ScopedBitmapLock: AndroidBitmap_lockPixels failed.";
    } else {
      buffer_ = kelvra_editing_mobile_jni_util::DescribeBitmap(*lock_);
    }
  }

  ~ScopedBitmapLock() {
    if (lock_ && !lock_->Unlock()) LOG(ERROR) << "AndroidBitmap_unlockPixels failed.";
  }
  ScopedBitmapLock(const ScopedBitmapLock&) = delete;
  ScopedBitmapLock& operator=(const ScopedBitmapLock&) = delete;

  // Its host is null after a failure.
  const buffer_t& buffer() const { return buffer_; }

 private:
  std::optional<jni::LockedBitmap> lock_;
  buffer_t buffer_ = {};
};

// A ratio of width over height, or 0 for none. One that is negative or not a number is refused
// rather than kept: every later crop gesture would size its rectangle by it, and answer with one
// that is inverted or not a number.
bool CheckAspectRatio(float ratio, const char* operation) {
  if (std::isfinite(ratio) && ratio >= 0) return true;
  LOG(ERROR) << operation << ": " << ratio << " is no aspect ratio.";
  return false;
}

}  // namespace

NATIVE_RENDERER_METHOD(jint, surfaceCreated)(JNIEnv* env, jobject, jobject context) {
  return jni::Guarded(env, [&] {
    if (context == nullptr) {
      LOG(ERROR) << "surfaceCreated: the context is null.";
      return 0;
    }
    const SurfaceStyle style = ReadSurfaceStyle(env, context);
    const HeldPreview renderer;
    renderer->SetSurfaceStyle(style);
    if (!renderer->SurfaceCreated()) LOG(ERROR) << "surfaceCreated failed.";
    return GPURenderer::MaxTextureSize();
  });
}

NATIVE_RENDERER_METHOD(jboolean, surfaceChanged)
(JNIEnv* env, jobject self, jint width, jint height) {
  return WithProcessor(env, self, "surfaceChanged", [&](EditProcessor& processor) {
    return HeldPreview(processor)->SurfaceChanged(processor, width, height);
  });
}

NATIVE_RENDERER_METHOD(jboolean, setGPUInputImage)
(JNIEnv* env, jobject self, jobject bitmap, jint /*unused*/, jfloat forced_aspect_ratio) {
  return WithProcessor(env, self, "setGPUInputImage", [&](EditProcessor& processor) {
    if (!CheckAspectRatio(forced_aspect_ratio, "setGPUInputImage")) return false;
    EditProcessor::Image pop;
    if (processor.state() == EditProcessor::ComputeState::kDone) {
      pop = GPURenderer::FetchPopImage(processor);
    }
    const HeldPreview renderer(processor);
    renderer->SetForcedAspectRatio(forced_aspect_ratio);
    const ScopedBitmapLock lock(env, bitmap);
    if (lock.buffer().host == nullptr) return FAIL_WITH("setGPUInputImage: nullptr bitmap data.");
    return renderer->SetTexture(processor, lock.buffer(), std::move(pop)) ||
           FAIL_WITH("setGPUInputImage: SetTexture failed.");
  });
}

NATIVE_RENDERER_METHOD(jboolean, loadPopImageTexture)(JNIEnv* env, jobject self) {
  return WithProcessor(env, self, "loadPopImageTexture", [](EditProcessor& processor) {
    // While the processor computes its editing data, the wait is for it alone.
    EditProcessor::Image pop = GPURenderer::FetchPopImage(processor);
    return HeldPreview()->LoadPopImageTexture(std::move(pop));
  });
}

NATIVE_RENDERER_METHOD(jboolean, loadLookupTable)(JNIEnv* env, jobject) {
  return jni::Guarded(env, [] { return HeldPreview()->SetLookupTableTexture(); });
}

NATIVE_RENDERER_METHOD(void, markProcessorInitialized)(JNIEnv*, jobject, jboolean initialized) {
  HeldPreview()->SetProcessorInitialized(initialized);
}

NATIVE_RENDERER_METHOD(void, setForcedAspectRatio)(JNIEnv*, jobject, jfloat ratio) {
  if (CheckAspectRatio(ratio, "setForcedAspectRatio")) HeldPreview()->SetForcedAspectRatio(ratio);
}

NATIVE_RENDERER_METHOD(jboolean, setPipelineParams)
(JNIEnv* env, jobject self, jobject java_params) {
  return WithProcessor(env, self, "setPipelineParams", [&](EditProcessor& processor) {
    const std::optional<PipelineParams> params =
        ReadPipelineParams(env, java_params, "setPipelineParams");
    if (!params || !CheckStorable(*params, "setPipelineParams")) return false;
    processor.SetPipelineParams(*params);
    return HeldPreview(processor, &*params)->SetPipelineParams(processor, *params);
  });
}

NATIVE_RENDERER_METHOD(jboolean, drawFrame)(JNIEnv* env, jobject) {
  return jni::Guarded(env, [] { return HeldPreview()->DrawFrame(); });
}

NATIVE_RENDERER_METHOD(jobject, getScreenShot)(JNIEnv* env, jobject) {
  return jni::Guarded(env, [&]() -> jobject {
    std::unique_ptr<pictor::PixelBytes> shot;
    if (HeldPreview()->GetScreenShot(&shot))
      return NewBitmapOf(env, shot->buffer(), "getScreenShot");
    LOG(ERROR) << "GetScreenShot failed.";
    return nullptr;
  });
}

}  // namespace kelvra_editing_mobile
