// The natives of NativeRenderer that place, zoom, turn and crop the photo of the preview.

#include <cmath>
#include <initializer_list>

#include "base/logging.h"
#include "pictor/editor/geometry/crop_aspect.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/geometry/crop_gestures.h"
#include "pictor/jni/editor/java_values.h"
#include "pictor/jni/editor/native_renderer.h"
#include "pictor/jni/editor/preview_lock.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {
namespace {

// The preview's geometry, which a HeldPreview must hold still while it is read.
const PreviewGeometry& Geometry() { return GPURenderer::Instance(); }

// The answers of the crop tool depend on the size of the photo.
bool CheckTextureSize(const char* operation) {
  const PixelSize size = Geometry().GetTextureSize();
  if (size.width > 0 && size.height > 0) return true;
  LOG(ERROR) << operation << ": there is no input image yet.";
  return false;
}

// An answer that is not a number is not given.
bool CheckAnswer(bool finite, const char* operation) {
  LOG_IF(ERROR, !finite) << operation << ": the answer is not a finite number.";
  return finite;
}

bool IsFinite(const CropRect& r) {
  return std::isfinite(r.left) && std::isfinite(r.top) && std::isfinite(r.right) &&
         std::isfinite(r.bottom);
}

// Runs a native's body(PipelineParams) under jni::Guarded() once the Java record and the other
// arguments are finite and the photo's size is known, with the preview held still. The result is
// null or false otherwise.
template <typename Body>
auto WithParams(JNIEnv* env, const char* operation, jobject java_params,
                std::initializer_list<float> arguments, Body body) {
  using Result = decltype(body(std::declval<PipelineParams>()));
  return jni::Guarded(env, [&]() -> Result {
    const std::optional<PipelineParams> params =
        ReadFinitePipelineParams(env, java_params, operation);
    if (!params || !CheckFinite(arguments, operation)) return Result();
    const HeldPreview preview;
    if (!CheckTextureSize(operation)) return Result();
    return body(*params);
  });
}

// Java's copy of a record that the crop tool has changed, or null.
jobject NewCheckedPipelineParams(JNIEnv* env, const PipelineParams& params, const char* operation) {
  return CheckAnswer(AllFinite(params), operation) ? NewPipelineParams(env, params) : nullptr;
}

jobject NewCheckedRectF(JNIEnv* env, const CropRect& rect, const char* operation) {
  return CheckAnswer(IsFinite(rect), operation) ? NewRectF(env, rect) : nullptr;
}

// Writes the crop into Java's rectangle, which keeps its sides when the answer is not a number.
void SetCheckedRectF(JNIEnv* env, jobject out, const CropRect& rect, const char* operation) {
  if (CheckAnswer(IsFinite(rect), operation)) SetRectF(env, out, rect);
}

bool CheckOutRect(jobject out, const char* operation) {
  LOG_IF(ERROR, out == nullptr) << operation << ": there is no rectangle to write the crop into.";
  return out != nullptr;
}

// A copy of the Java record whose crop is new_crop(params, texture size).
template <typename NewCrop>
jobject WithNewCrop(JNIEnv* env, const char* operation, jobject java_params,
                    std::initializer_list<float> arguments, NewCrop new_crop) {
  return WithParams(env, operation, java_params, arguments, [&](PipelineParams params) {
    params.set_crop(new_crop(params, Geometry().GetTextureSize()));
    return NewCheckedPipelineParams(env, params, operation);
  });
}

}  // namespace

NATIVE_RENDERER_METHOD(jobject, getImageScreenRect)(JNIEnv* env, jobject, jobject java_params) {
  constexpr char kName[] = "getImageScreenRect";
  return WithParams(env, kName, java_params, {}, [&](const PipelineParams& params) -> jobject {
    const std::optional<ScreenRect> r = Geometry().GetImageScreenRect(params);
    if (!r) return nullptr;
    return NewCheckedRectF(env, {r->x, r->y, r->x + r->width, r->y + r->height}, kName);
  });
}

NATIVE_RENDERER_METHOD(jobject, getUserFriendlyCropCoordinates)
(JNIEnv* env, jobject, jobject java_params) {
  constexpr char kName[] = "getUserFriendlyCropCoordinates";
  return WithParams(env, kName, java_params, {}, [&](const PipelineParams& p) {
    const PixelSize size = Geometry().GetTextureSize();
    return NewCheckedRectF(env,
                           GetUserFriendlyCropCoordinates(p.crop(), p.straightenAngle,
                                                          p.rotateAngle, size.width, size.height),
                           kName);
  });
}

NATIVE_RENDERER_METHOD(jboolean, isCropWidthConstrained)
(JNIEnv* env, jobject, jobject java_params, jfloat left, jfloat top, jfloat right, jfloat bottom) {
  return WithParams(env, "isCropWidthConstrained", java_params, {left, top, right, bottom},
                    [&](const PipelineParams& params) -> jboolean {
                      return Geometry().IsCropWidthConstrained(params, {left, top, right, bottom});
                    });
}

NATIVE_RENDERER_METHOD(jobject, zoomCenterForMove)(JNIEnv* env, jobject, jobject java_params) {
  constexpr char kName[] = "zoomCenterForMove";
  return WithParams(env, kName, java_params, {}, [&](PipelineParams params) {
    if (const std::optional<Point> center = Geometry().ZoomCenterForMove(params)) {
      params.zoomCenterX = center->x;
      params.zoomCenterY = center->y;
    }
    return NewCheckedPipelineParams(env, params, kName);
  });
}

NATIVE_RENDERER_METHOD(jobject, computeEndPipelineParamsForResetRotateAnimation)
(JNIEnv* env, jobject, jobject current, jfloat angle, jboolean clockwise, jobject result_template) {
  constexpr char kName[] = "computeEndPipelineParamsForResetRotateAnimation";
  return WithParams(env, kName, result_template, {angle}, [&](PipelineParams end) -> jobject {
    const std::optional<PipelineParams> start = ReadFinitePipelineParams(env, current, kName);
    if (!start) return nullptr;
    Geometry().ComputeEndPipelineParamsForResetRotateAnimation(*start, angle, clockwise, &end);
    return NewCheckedPipelineParams(env, end, kName);
  });
}

NATIVE_RENDERER_METHOD(jfloatArray, computeSmoothFactorForResetRotateAnimation)
(JNIEnv* env, jobject, jobject from, jobject to) {
  constexpr char kName[] = "computeSmoothFactorForResetRotateAnimation";
  return WithParams(env, kName, from, {}, [&](const PipelineParams& start) -> jfloatArray {
    const std::optional<PipelineParams> end = ReadFinitePipelineParams(env, to, kName);
    if (!end) return nullptr;
    const std::optional<SmoothFactors> factors =
        Geometry().ComputeSmoothFactorForResetRotateAnimation(start, *end);
    if (!factors ||
        !CheckAnswer(std::isfinite(factors->first_half) && std::isfinite(factors->second_half),
                     kName)) {
      return nullptr;
    }
    return jni::NewFloatArray(env, {factors->first_half, factors->second_half});
  });
}

NATIVE_RENDERER_METHOD(jobject, computeRotationAnimationPipelineParams)
(JNIEnv* env, jobject, jobject start, jobject end, jfloat progress, jfloatArray factors,
 jobject result_template) {
  constexpr char kName[] = "computeRotationAnimationPipelineParams";
  if (factors == nullptr || env->GetArrayLength(factors) != 2) {
    LOG(ERROR) << kName << ": the smooth factors must be an array of two.";
    return nullptr;
  }
  jfloat pair[2];
  env->GetFloatArrayRegion(factors, 0, 2, pair);
  return WithParams(env, kName, result_template, {progress, pair[0], pair[1]},
                    [&](PipelineParams frame) -> jobject {
                      const auto first = ReadFinitePipelineParams(env, start, kName);
                      const auto last = ReadFinitePipelineParams(env, end, kName);
                      if (!first || !last) return nullptr;
                      Geometry().ComputeRotationAnimationPipelineParams(*first, *last, progress,
                                                                        {pair[0], pair[1]}, &frame);
                      return NewCheckedPipelineParams(env, frame, kName);
                    });
}

NATIVE_RENDERER_METHOD(void, changeToDesiredCropRect)
(JNIEnv* env, jobject, jfloat rotate_angle, jfloat straighten_angle, jfloat desired_aspect,
 jfloat left, jfloat top, jfloat right, jfloat bottom, jobject out) {
  constexpr char kName[] = "changeToDesiredCropRect";
  jni::Guarded(env, [&] {
    const HeldPreview preview;
    if (!CheckOutRect(out, kName) ||
        !CheckFinite({rotate_angle, straighten_angle, desired_aspect, left, top, right, bottom},
                     kName) ||
        !CheckTextureSize(kName)) {
      return;
    }
    SetCheckedRectF(
        env, out,
        ChangeToDesiredCropRect(Geometry().GetTextureSize().aspect(), rotate_angle,
                                straighten_angle, desired_aspect, {left, top, right, bottom}),
        kName);
  });
}

NATIVE_RENDERER_METHOD(void, resizeCropRectWithForcedAspectRatio)
(JNIEnv* env, jobject, jfloat forced_aspect, jfloat rotate_angle, jfloat straighten_angle,
 jfloat left, jfloat top, jfloat right, jfloat bottom, jfloat old_left, jfloat old_top,
 jfloat old_right, jfloat old_bottom, jobject out) {
  constexpr char kName[] = "resizeCropRectWithForcedAspectRatio";
  jni::Guarded(env, [&] {
    const HeldPreview preview;
    if (!CheckOutRect(out, kName) ||
        !CheckFinite({forced_aspect, rotate_angle, straighten_angle, left, top, right, bottom,
                      old_left, old_top, old_right, old_bottom},
                     kName) ||
        !CheckTextureSize(kName)) {
      return;
    }
    const PixelSize size = Geometry().GetTextureSize();
    SetCheckedRectF(env, out,
                    ResizeCropRectWithForcedAspectRatio(
                        forced_aspect, rotate_angle, straighten_angle, size.width, size.height,
                        {left, top, right, bottom}, {old_left, old_top, old_right, old_bottom}),
                    kName);
  });
}

NATIVE_RENDERER_METHOD(jobject, magicMove)
(JNIEnv* env, jobject, jobject java_params, jfloat scale, jint moving_corners, jfloat forced_aspect,
 jint /*unused*/, jfloat left, jfloat top, jfloat right, jfloat bottom) {
  return WithNewCrop(
      env, "magicMove", java_params, {scale, forced_aspect, left, top, right, bottom},
      [&](const PipelineParams& p, PixelSize size) {
        return MagicMove(p.rotateAngle, p.straightenAngle, size.width, size.height, scale,
                         moving_corners, forced_aspect, p.crop(), {left, top, right, bottom});
      });
}

NATIVE_RENDERER_METHOD(jobject, magicPinch)
(JNIEnv* env, jobject, jobject java_params, jfloat scale, jfloat left, jfloat top, jfloat right,
 jfloat bottom) {
  return WithNewCrop(env, "magicPinch", java_params, {scale, left, top, right, bottom},
                     [&](const PipelineParams& p, PixelSize size) {
                       return MagicPinch(p.rotateAngle, p.straightenAngle, size.width, size.height,
                                         scale, p.crop(), {left, top, right, bottom});
                     });
}

NATIVE_RENDERER_METHOD(jobject, magicStraighten)
(JNIEnv* env, jobject, jobject java_params, jfloat delta, jfloat forced_aspect) {
  return WithNewCrop(env, "magicStraighten", java_params, {delta, forced_aspect},
                     [&](const PipelineParams& p, PixelSize size) {
                       return MagicStraighten(p.rotateAngle, p.straightenAngle - delta,
                                              p.straightenAngle, size.width, size.height,
                                              forced_aspect, p.crop());
                     });
}

NATIVE_RENDERER_METHOD(jobject, followCrop)
(JNIEnv* env, jobject, jobject java_params, jfloat angle) {
  return WithNewCrop(env, "followCrop", java_params, {angle},
                     [&](const PipelineParams& p, PixelSize size) {
                       return FollowCrop(p.rotateAngle, p.straightenAngle, angle, size.width,
                                         size.height, p.crop());
                     });
}

// The width and height are of the frame to fit, and need no input image.
NATIVE_RENDERER_METHOD(jobject, fitAndRotateRect)
(JNIEnv* env, jobject, jobject first, jobject second, jfloat width, jfloat height) {
  constexpr char kName[] = "fitAndRotateRect";
  return jni::Guarded(env, [&]() -> jobject {
    std::optional<PipelineParams> params = ReadFinitePipelineParams(env, second, kName);
    const std::optional<PipelineParams> from = ReadFinitePipelineParams(env, first, kName);
    if (!params || !from || !CheckFinite({width, height}, kName)) return nullptr;
    if (!(width > 0 && height > 0)) {
      LOG(ERROR) << kName << ": a frame of " << width << " x " << height << " is empty.";
      return nullptr;
    }
    params->set_crop(FitAndRotateRect(width, height, from->straightenAngle, params->straightenAngle,
                                      params->crop()));
    return NewCheckedPipelineParams(env, *params, kName);
  });
}

}  // namespace kelvra_editing_mobile
