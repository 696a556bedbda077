// The natives of NativeRenderer that place, zoom, turn and crop the photo of the preview.

#include "pictor/editor/geometry/crop_aspect.h"
#include "pictor/editor/geometry/crop_coordinates.h"
#include "pictor/editor/geometry/crop_gestures.h"
#include "pictor/jni/editor/java_values.h"
#include "pictor/jni/editor/native_renderer.h"
#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {
namespace {

const PreviewGeometry& Geometry() { return GPURenderer::Instance(); }

// Runs a native's body(PipelineParams) under jni::Guarded().
template <typename Body>
auto WithParams(JNIEnv* env, jobject java_params, Body body) {
  return jni::Guarded(env, [&] { return body(ReadPipelineParams(env, java_params)); });
}

// A copy of the Java record whose crop is new_crop(params, texture size).
template <typename NewCrop>
jobject WithNewCrop(JNIEnv* env, jobject java_params, NewCrop new_crop) {
  return WithParams(env, java_params, [&](PipelineParams params) {
    params.set_crop(new_crop(params, Geometry().GetTextureSize()));
    return NewPipelineParams(env, params);
  });
}

}  // namespace

NATIVE_RENDERER_METHOD(jobject, getImageScreenRect)(JNIEnv* env, jobject, jobject java_params) {
  return WithParams(env, java_params, [&](const PipelineParams& params) {
    const ScreenRect r = Geometry().GetImageScreenRect(params).value_or(ScreenRect());
    return NewRectF(env, {r.x, r.y, r.x + r.width, r.y + r.height});
  });
}

NATIVE_RENDERER_METHOD(jobject, getUserFriendlyCropCoordinates)
(JNIEnv* env, jobject, jobject java_params) {
  return WithParams(env, java_params, [&](const PipelineParams& p) {
    const PixelSize size = Geometry().GetTextureSize();
    return NewRectF(env, GetUserFriendlyCropCoordinates(p.crop(), p.straightenAngle, p.rotateAngle,
                                                        size.width, size.height));
  });
}

NATIVE_RENDERER_METHOD(jboolean, isCropWidthConstrained)
(JNIEnv* env, jobject, jobject java_params, jfloat left, jfloat top, jfloat right, jfloat bottom) {
  return WithParams(env, java_params, [&](const PipelineParams& params) {
    return Geometry().IsCropWidthConstrained(params, {left, top, right, bottom});
  });
}

NATIVE_RENDERER_METHOD(jobject, zoomCenterForMove)(JNIEnv* env, jobject, jobject java_params) {
  return WithParams(env, java_params, [&](PipelineParams params) {
    if (const std::optional<Point> center = Geometry().ZoomCenterForMove(params)) {
      params.zoomCenterX = center->x;
      params.zoomCenterY = center->y;
    }
    return NewPipelineParams(env, params);
  });
}

NATIVE_RENDERER_METHOD(jobject, computeEndPipelineParamsForResetRotateAnimation)
(JNIEnv* env, jobject, jobject current, jfloat angle, jboolean clockwise, jobject result_template) {
  return WithParams(env, result_template, [&](PipelineParams end) {
    Geometry().ComputeEndPipelineParamsForResetRotateAnimation(ReadPipelineParams(env, current),
                                                               angle, clockwise, &end);
    return NewPipelineParams(env, end);
  });
}

NATIVE_RENDERER_METHOD(jfloatArray, computeSmoothFactorForResetRotateAnimation)
(JNIEnv* env, jobject, jobject from, jobject to) {
  return WithParams(env, from, [&](const PipelineParams& start) {
    const SmoothFactors factors =
        Geometry()
            .ComputeSmoothFactorForResetRotateAnimation(start, ReadPipelineParams(env, to))
            .value_or(SmoothFactors());
    return jni::NewFloatArray(env, {factors.first_half, factors.second_half});
  });
}

NATIVE_RENDERER_METHOD(jobject, computeRotationAnimationPipelineParams)
(JNIEnv* env, jobject, jobject start, jobject end, jfloat progress, jfloatArray factors,
 jobject result_template) {
  if (factors == nullptr || env->GetArrayLength(factors) != 2) return nullptr;
  jfloat pair[2];
  env->GetFloatArrayRegion(factors, 0, 2, pair);
  return WithParams(env, result_template, [&](PipelineParams frame) {
    Geometry().ComputeRotationAnimationPipelineParams(ReadPipelineParams(env, start),
                                                      ReadPipelineParams(env, end), progress,
                                                      {pair[0], pair[1]}, &frame);
    return NewPipelineParams(env, frame);
  });
}

NATIVE_RENDERER_METHOD(void, changeToDesiredCropRect)
(JNIEnv* env, jobject, jfloat rotate_angle, jfloat straighten_angle, jfloat desired_aspect,
 jfloat left, jfloat top, jfloat right, jfloat bottom, jobject out) {
  jni::Guarded(env, [&] {
    SetRectF(env, out,
             ChangeToDesiredCropRect(Geometry().GetTextureSize().aspect(), rotate_angle,
                                     straighten_angle, desired_aspect, {left, top, right, bottom}));
  });
}

NATIVE_RENDERER_METHOD(void, resizeCropRectWithForcedAspectRatio)
(JNIEnv* env, jobject, jfloat forced_aspect, jfloat rotate_angle, jfloat straighten_angle,
 jfloat left, jfloat top, jfloat right, jfloat bottom, jfloat old_left, jfloat old_top,
 jfloat old_right, jfloat old_bottom, jobject out) {
  jni::Guarded(env, [&] {
    const PixelSize size = Geometry().GetTextureSize();
    SetRectF(env, out,
             ResizeCropRectWithForcedAspectRatio(
                 forced_aspect, rotate_angle, straighten_angle, size.width, size.height,
                 {left, top, right, bottom}, {old_left, old_top, old_right, old_bottom}));
  });
}

NATIVE_RENDERER_METHOD(jobject, magicMove)
(JNIEnv* env, jobject, jobject java_params, jfloat scale, jint moving_corners, jfloat forced_aspect,
 jint /*unused*/, jfloat left, jfloat top, jfloat right, jfloat bottom) {
  return WithNewCrop(env, java_params, [&](const PipelineParams& p, PixelSize size) {
    return MagicMove(p.rotateAngle, p.straightenAngle, size.width, size.height, scale,
                     moving_corners, forced_aspect, p.crop(), {left, top, right, bottom});
  });
}

NATIVE_RENDERER_METHOD(jobject, magicPinch)
(JNIEnv* env, jobject, jobject java_params, jfloat scale, jfloat left, jfloat top, jfloat right,
 jfloat bottom) {
  return WithNewCrop(env, java_params, [&](const PipelineParams& p, PixelSize size) {
    return MagicPinch(p.rotateAngle, p.straightenAngle, size.width, size.height, scale, p.crop(),
                      {left, top, right, bottom});
  });
}

NATIVE_RENDERER_METHOD(jobject, magicStraighten)
(JNIEnv* env, jobject, jobject java_params, jfloat delta, jfloat forced_aspect) {
  return WithNewCrop(env, java_params, [&](const PipelineParams& p, PixelSize size) {
    return MagicStraighten(p.rotateAngle, p.straightenAngle - delta, p.straightenAngle, size.width,
                           size.height, forced_aspect, p.crop());
  });
}

NATIVE_RENDERER_METHOD(jobject, followCrop)
(JNIEnv* env, jobject, jobject java_params, jfloat angle) {
  return WithNewCrop(env, java_params, [&](const PipelineParams& p, PixelSize size) {
    return FollowCrop(p.rotateAngle, p.straightenAngle, angle, size.width, size.height, p.crop());
  });
}

NATIVE_RENDERER_METHOD(jobject, fitAndRotateRect)
(JNIEnv* env, jobject, jobject first, jobject second, jfloat width, jfloat height) {
  return WithNewCrop(env, second, [&](const PipelineParams& p, PixelSize) {
    return FitAndRotateRect(width, height, ReadPipelineParams(env, first).straightenAngle,
                            p.straightenAngle, p.crop());
  });
}

}  // namespace kelvra_editing_mobile
