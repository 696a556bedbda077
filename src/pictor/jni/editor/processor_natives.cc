// The natives of NativeRenderer that open, estimate, render and save a photo.

#include <stdexcept>

#include "base/logging.h"
#include "pictor/editor/failure.h"
#include "pictor/image/android_bitmap.h"
#include "pictor/jni/editor/application_context.h"
#include "pictor/jni/editor/java_class.h"
#include "pictor/jni/editor/java_values.h"
#include "pictor/jni/editor/native_renderer.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {
namespace {

using kelvra_editing_filters::EditList;
using kelvra_editing_mobile_jni_util::CopyIntoArgb8888Bitmap;
using kelvra_editing_mobile_jni_util::NewEmptyArgb8888Bitmap;
using kelvra_editing_mobile_jni_util::PixelBytesAndroidBitmap;

// Every look's thumbnail is held at once, four bytes a pixel, before any reaches Java: at 800
// pixels a side the 15 looks take 38 MB. A larger size is refused before anything is made, so that
// a careless size (20,000 asks for 24 GB) cannot have the system kill the app for its memory.
constexpr int kMaxLookThumbnailSize = 800;

// A native's way to fail: a log line and a null result.
std::nullptr_t NullAfter(const char* message) {
  LOG(ERROR) << message;
  return nullptr;
}

std::shared_ptr<EditList> TakePendingEditList(const RendererFields& fields) {
  return fields.Exchange<EditList>(kEditListHandle, nullptr).value_or(nullptr);
}

// Empty, with no exception pending, on failure.
jni::LocalRef<> NewPoint(JNIEnv* env, int x, int y) {
  try {
    return JavaClass(env, "android/graphics/Point").New("(II)V", x, y);
  } catch (const std::runtime_error&) {
    env->ExceptionClear();
    return {};
  }
}

jobject InitializeEditList(JNIEnv* env, jobject self, jbyteArray array, bool nde_enabled) {
  const RendererFields fields(env, self);
  if (!fields.SetFlag(kIsNdeEnabled, nde_enabled)) {
    return NullAfter("initializeEditList: SetIsNDEEnabled failed.");
  }
  const std::optional<std::string> bytes = jni::ToBytes(env, array);
  auto list = std::make_unique<EditList>();
  const bool valid = !bytes || list->ParseFromString(*bytes);
  if (!fields.SetFlag(kIsEditListValid, valid)) {
    return NullAfter("initializeEditList: Failed to set IsEditListValid.");
  }
  if (!valid) return NullAfter("initializeEditList: Cannot parse editlist from string.");
  if (!bytes) return nullptr;

  // Without non-destructive editing, the edits are in the photo's pixels already.
  if (!nde_enabled) {
    list->clear_filters();
    list->clear_rotation();
  }
  jni::LocalRef<> point;
  if (const auto& data = list->edit_list_data(); data.has_point()) {
    point = NewPoint(env, data.point().x(), data.point().y());
    if (!point) return NullAfter("Failed to get Point constructor");
  }
  fields.Exchange(kEditListHandle, std::move(list));
  return point.release();
}

jobject InitializeImage(JNIEnv* env, const RendererFields& fields, EditProcessor& processor,
                        jobject bitmap) {
  const PixelBytesAndroidBitmap pixels(env, bitmap);
  // An unreadable bitmap leaves the processor with the image that it had.
  const bool initialized = pixels.buffer().host != nullptr
                               ? processor.InitializeImage(pixels.buffer())
                               : FAIL_WITH("initialize: the bitmap cannot be read.");
  processor.SetAnyFaceRotation(true);
  // The edit list is not to blame for an image that fails.
  if (!initialized) return NewInitializationResult(env, false, /*edit_list_set=*/true);

  const std::optional<bool> list_valid = fields.GetFlag(kIsEditListValid);
  if (!list_valid) return NullAfter("initialize: Failed to get IsEditListValid.");
  if (!*list_valid) return NewInitializationResult(env, true, /*edit_list_set=*/false);
  const std::shared_ptr<EditList> list = TakePendingEditList(fields);
  return NewInitializationResult(env, true, list == nullptr || processor.SetEditList(*list));
}

jobject WithEstimates(JNIEnv* env, jobject self, const char* operation, jobject java_params,
                      bool (EditProcessor::*get_estimates)(PipelineParams*) const) {
  return WithProcessor(env, self, operation, [&](EditProcessor& processor) -> jobject {
    std::optional<PipelineParams> params = ReadFinitePipelineParams(env, java_params, operation);
    if (!params) return nullptr;
    if ((processor.*get_estimates)(&*params)) return NewPipelineParams(env, *params);
    LOG(ERROR) << operation << " failed.";
    return nullptr;
  });
}

constexpr char kComputeResultImage[] = "computeResultImage";

// The photo stays, so a render whose bitmap cannot be made may be asked for again.
jobject Render(JNIEnv* env, const EditProcessor& processor) {
  EditProcessor::Image result;
  if (!processor.RunPipeline(&result)) {
    return NullAfter("Cannot compute result image from the EditProcessor.");
  }
  return NewBitmapOf(env, result->buffer(), kComputeResultImage);
}

// The render uses up the photo, so its bitmap is made first: without one the photo stays, and the
// application may free memory and ask again.
jobject RenderAndFinalize(JNIEnv* env, EditProcessor& processor) {
  jni::LocalRef<> bitmap;
  bool refused = false;
  const auto reserve = [&](int width, int height) {
    bitmap = NewEmptyArgb8888Bitmap(env, width, height);
    refused = !bitmap;
    LOG_IF(ERROR, refused) << kComputeResultImage << ": no bitmap of " << width << " x " << height
                           << " could be made; the photo is kept for another try.";
    return !refused;
  };
  EditProcessor::Image result;
  if (!processor.RunPipelineAndFinalize(reserve, &result)) {
    return refused ? nullptr : NullAfter("Cannot compute result image from the EditProcessor.");
  }
  return CopyIntoArgb8888Bitmap(env, result->buffer(), bitmap.get()) ? bitmap.release() : nullptr;
}

}  // namespace

// A second allocation replaces the processor, which would otherwise be lost.
NATIVE_RENDERER_METHOD(void, allocate)(JNIEnv* env, jobject self) {
  jni::Guarded(
      env, [&] { RendererFields(env, self).ReplaceProcessor(std::make_unique<EditProcessor>()); });
}

// Waits for whatever still uses the processor, and cancels its computation first.
NATIVE_RENDERER_METHOD(void, dispose)(JNIEnv* env, jobject self) {
  jni::Guarded(env, [&] {
    const RendererFields fields(env, self, "dispose");
    fields.ReplaceProcessor(nullptr);
    TakePendingEditList(fields);
  });
}

NATIVE_RENDERER_METHOD(jobject, initializeEditList)
(JNIEnv* env, jobject self, jbyteArray edit_list, jboolean nde_enabled) {
  return jni::Guarded(env, [&] { return InitializeEditList(env, self, edit_list, nde_enabled); });
}

NATIVE_RENDERER_METHOD(jobject, initializeImage)
(JNIEnv* env, jobject self, jobject context, jobject bitmap) {
  return jni::Guarded(env, [&]() -> jobject {
    if (context == nullptr) return NullAfter("initialize: the context is null.");
    LoadSharedAssets(env, context);
    const RendererFields fields(env, self);
    const ProcessorLease processor = fields.FindProcessor("initialize");
    // Before allocate and after dispose there is no result to give; a pending edit list waits for
    // the next processor.
    return processor ? InitializeImage(env, fields, *processor, bitmap) : nullptr;
  });
}

NATIVE_RENDERER_METHOD(jboolean, computeEditingData)(JNIEnv* env, jobject self, jboolean estimate) {
  return WithProcessor(env, self, "computeEditingData", [&](EditProcessor& processor) {
    if (!estimate) processor.SkipEstimation();
    return processor.ComputeEditingData();
  });
}

NATIVE_RENDERER_METHOD(void, cancelComputeEditingData)(JNIEnv* env, jobject self) {
  WithProcessor(env, self, "cancelComputeEditingData",
                [](EditProcessor& processor) { processor.CancelComputeEditingData(); });
}

NATIVE_RENDERER_METHOD(jbyteArray, getEditListBytes)(JNIEnv* env, jobject self) {
  return WithProcessor(env, self, "getEditListBytes", [&](EditProcessor& processor) -> jbyteArray {
    const std::optional<bool> nde_enabled = RendererFields(env, self).GetFlag(kIsNdeEnabled);
    if (!nde_enabled) return NullAfter("Cannot get is_nde_enabled.");
    EditList list;
    if (*nde_enabled && !processor.GetEditList(&list, /*skip_noop_filters=*/true)) {
      return NullAfter("Cannot get the editlist.");
    }
    std::string bytes;
    if (!list.SerializePartialToString(&bytes)) {
      return NullAfter("Cannot get the serialize the editlist to string.");
    }
    return jni::NewByteArray(env, bytes);
  });
}

NATIVE_RENDERER_METHOD(jobject, getPipelineParams)(JNIEnv* env, jobject self) {
  return WithProcessor(env, self, "getPipelineParams", [&](EditProcessor& processor) {
    return NewPipelineParams(env, processor.GetPipelineParams());
  });
}

NATIVE_RENDERER_METHOD(jobject, getAdjustmentsAutoParams)
(JNIEnv* env, jobject self, jobject params) {
  return WithEstimates(env, self, "getAdjustmentsAutoParams", params,
                       &EditProcessor::GetAdjustmentsAutoParams);
}

NATIVE_RENDERER_METHOD(jobject, getCropAndRotateAutoParams)
(JNIEnv* env, jobject self, jobject params) {
  return WithEstimates(env, self, "getCropAndRotateAutoParams", params,
                       &EditProcessor::GetCropAndRotateAutoParams);
}

NATIVE_RENDERER_METHOD(jobject, getAdvancedParams)
(JNIEnv* env, jobject self, jfloat light, jfloat color) {
  return WithProcessor(env, self, "getAdvancedParams", [&](EditProcessor& processor) -> jobject {
    if (!CheckFinite({light, color}, "getAdvancedParams")) return nullptr;
    PipelineParams params;
    params.lightStrength = light;
    params.colorStrength = color;
    if (!processor.GetAdvancedParams(light, color, &params)) return nullptr;
    return NewPipelineParams(env, params);
  });
}

NATIVE_RENDERER_METHOD(jobject, computeResultImage)
(JNIEnv* env, jobject self, jobject java_params, jboolean finalize) {
  return WithProcessor(env, self, "renderResult", [&](EditProcessor& processor) -> jobject {
    const std::optional<PipelineParams> params =
        ReadPipelineParams(env, java_params, kComputeResultImage);
    if (!params || !CheckStorable(*params, kComputeResultImage)) return nullptr;
    processor.SetPipelineParams(*params);
    return finalize ? RenderAndFinalize(env, processor) : Render(env, processor);
  });
}

NATIVE_RENDERER_METHOD(jobjectArray, getLooks)(JNIEnv* env, jobject self, jint size) {
  return WithProcessor(env, self, "getLooks", [&](EditProcessor& processor) -> jobjectArray {
    if (size < 1 || size > kMaxLookThumbnailSize) {
      LOG(ERROR) << "getLooks: thumbnails of " << size << " pixels a side are not made; at most "
                 << kMaxLookThumbnailSize << " are.";
      return nullptr;
    }
    std::vector<LookThumbnail> thumbnails;
    if (!processor.GetLookThumbnails(size, &thumbnails)) {
      return NullAfter("Cannot get look thumbnails from the EditProcessor");
    }
    return NewLookArray(env, thumbnails, "getLooks");
  });
}

}  // namespace kelvra_editing_mobile
