#include "pictor/jni/editor/java_values.h"

#include <cmath>
#include <type_traits>

#include "base/logging.h"
#include "jni/strings.h"
#include "pictor/editor/edit_list/edit_list_validator.h"
#include "pictor/editor/shared_assets.h"
#include "pictor/image/android_bitmap.h"
#include "pictor/jni/editor/java_class.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

#define RENDERER_PACKAGE "com/velmor/android/apps/quillmark/renderer/"

namespace kelvra_editing_mobile {
namespace {

// Calls visit(name, field) for each field that Java has.
template <typename Params, typename Visit>
void ForEachJavaField(Params& params, Visit visit) {
  visit("lightStrength", params.lightStrength);
  visit("colorStrength", params.colorStrength);
  visit("popStrength", params.popStrength);
  visit("vignetteStrength", params.vignetteStrength);
  visit("vignetteCenterX", params.vignetteCenterX);
  visit("vignetteCenterY", params.vignetteCenterY);
  visit("outsideCropTool", params.outsideCropTool);
  visit("rotateAngle", params.rotateAngle);
  visit("straightenAngle", params.straightenAngle);
  visit("cropLeft", params.cropLeft);
  visit("cropTop", params.cropTop);
  visit("cropRight", params.cropRight);
  visit("cropBottom", params.cropBottom);
  visit("look", params.look);
  visit("lookIntensity", params.lookIntensity);
  visit("zoomScale", params.zoomScale);
  visit("zoomCenterX", params.zoomCenterX);
  visit("zoomCenterY", params.zoomCenterY);
  visit("ruleOfThirdsOpacity", params.ruleOfThirdsOpacity);
  visit("ruleOfThirdsCount", params.ruleOfThirdsCount);
  visit("bannerOpacity", params.bannerOpacity);
  visit("cropAngle", params.cropAngle);
  visit("marginLeft", params.marginLeft);
  visit("marginTop", params.marginTop);
  visit("marginRight", params.marginRight);
  visit("marginBottom", params.marginBottom);
  visit("easterEggShow", params.easterEggShow);
  visit("easterEggX", params.easterEggX);
  visit("easterEggY", params.easterEggY);
  visit("easterEggAngle", params.easterEggAngle);
  visit("easterEggFrame", params.easterEggFrame);
  for (const AdvancedField& field : kAdvancedFields) visit(field.name, params.*field.member);
}

struct JavaFields {
  void Read(const char* name, float& value) const {
    value = env->GetFloatField(object, type.Field(name, "F"));
  }
  void Read(const char* name, int& value) const {
    value = env->GetIntField(object, type.Field(name, "I"));
  }
  void Read(const char* name, bool& value) const {
    value = env->GetBooleanField(object, type.Field(name, "Z"));
  }

  void Write(const char* name, float value) const {
    env->SetFloatField(object, type.Field(name, "F"), value);
  }
  void Write(const char* name, int value) const {
    env->SetIntField(object, type.Field(name, "I"), value);
  }
  void Write(const char* name, bool value) const {
    env->SetBooleanField(object, type.Field(name, "Z"), value);
  }

  JNIEnv* env;
  const JavaClass& type;
  jobject object;
};

// Edit lists keep the straighten angle within 45 degrees either way.
constexpr float kMaxStraightenAngle = kPi / 4;

// The Java name of the first float that is not finite, or null.
const char* FirstNonFiniteField(const PipelineParams& params) {
  const char* invalid = nullptr;
  ForEachJavaField(params, [&](const char* name, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      if (invalid == nullptr && !std::isfinite(value)) invalid = name;
    }
  });
  return invalid;
}

// The Java name of a float of the record.
const char* JavaNameOf(float PipelineParams::*slider) {
  PipelineParams params;
  const char* found = "a slider";
  ForEachJavaField(params, [&](const char* name, const auto& value) {
    if constexpr (std::is_same_v<std::decay_t<decltype(value)>, float>) {
      if (&value == &(params.*slider)) found = name;
    }
  });
  return found;
}

// A value outside the range of its slider would be saved into a list that the editor refuses to
// open again, and every edit of the photo would be lost with it.
bool CheckSliderRanges(const PipelineParams& params, const char* operation) {
  for (const StoredSliderRange& range : StoredSliderRanges()) {
    const float value = params.*range.slider;
    if (range.min <= value && value <= range.max) continue;
    LOG(ERROR) << operation << ": " << JavaNameOf(range.slider) << " " << value << " lies outside "
               << range.min << " to " << range.max << ", which an edit list holds.";
    return false;
  }
  // A look that this editor does not hold would be saved, and the list would never render again.
  const SharedAssetsReader assets;
  if (!HoldsLook(assets.looks(), params.look)) {
    LOG(ERROR) << operation << ": " << params.look << " is no look: look " << params.look
               << " does not exist.";
    return false;
  }
  return true;
}

}  // namespace

bool AllFinite(const PipelineParams& params) { return FirstNonFiniteField(params) == nullptr; }

bool CheckFinite(const PipelineParams& params, const char* operation) {
  const char* invalid = FirstNonFiniteField(params);
  LOG_IF(ERROR, invalid != nullptr) << operation << ": " << invalid << " is not a finite number.";
  return invalid == nullptr;
}

bool CheckFinite(std::initializer_list<float> values, const char* operation) {
  for (const float value : values) {
    if (!std::isfinite(value)) {
      LOG(ERROR) << operation << ": an argument is not a finite number.";
      return false;
    }
  }
  return true;
}

bool CheckStorable(const PipelineParams& params, const char* operation) {
  if (!CheckFinite(params, operation)) return false;
  // A crop may reach past the frame, as that of a stored list which kept the whole straightened
  // photo does, but it must show some of it.
  const CropRect crop = params.crop();
  const auto overlaps = [](float low, float high) { return low < high && low < 1 && high > 0; };
  if (!overlaps(crop.left, crop.right) || !overlaps(crop.top, crop.bottom)) {
    LOG(ERROR) << operation << ": the crop (" << crop.left << ", " << crop.top << ", " << crop.right
               << ", " << crop.bottom << ") is inverted or shows nothing of the photo.";
    return false;
  }
  if (std::abs(params.straightenAngle) > kMaxStraightenAngle) {
    LOG(ERROR) << operation << ": the straighten angle " << params.straightenAngle
               << " is more than an eighth of a turn.";
    return false;
  }
  return CheckSliderRanges(params, operation);
}

std::optional<PipelineParams> ReadPipelineParams(JNIEnv* env, jobject object,
                                                 const char* operation) {
  if (object == nullptr) {
    LOG(ERROR) << operation << ": the parameters are null.";
    return std::nullopt;
  }
  const JavaClass type(env, object);
  const JavaFields fields = {env, type, object};
  PipelineParams params;
  // A field that Java cannot give ends the native here, with the exception pending, rather than
  // going on with the part read so far: that part is not the caller's record, and no further call
  // into Java may be made while an exception is pending.
  ForEachJavaField(params, [&](const char* name, auto& value) { fields.Read(name, value); });
  return params;
}

std::optional<PipelineParams> ReadFinitePipelineParams(JNIEnv* env, jobject object,
                                                       const char* operation) {
  std::optional<PipelineParams> params = ReadPipelineParams(env, object, operation);
  if (params && !CheckFinite(*params, operation)) return std::nullopt;
  return params;
}

jobject NewPipelineParams(JNIEnv* env, const PipelineParams& params) {
  const JavaClass type(env, RENDERER_PACKAGE "PipelineParams");
  jni::LocalRef<> object = type.New("()V");
  const JavaFields fields = {env, type, object.get()};
  ForEachJavaField(params, [&](const char* name, auto value) { fields.Write(name, value); });
  return object.release();
}

jobject NewInitializationResult(JNIEnv* env, bool initialized, bool edit_list_set) {
  const JavaClass type(env, RENDERER_PACKAGE "EditProcessorInitializationResult");
  jni::LocalRef<> object = type.New("()V");
  const JavaFields fields = {env, type, object.get()};
  fields.Write("jniInitializationSuccess", initialized);
  fields.Write("setEditListSuccess", edit_list_set);
  return object.release();
}

jobject NewBitmapOf(JNIEnv* env, const buffer_t& image, const char* operation) {
  jobject bitmap = kelvra_editing_mobile_jni_util::NewArgb8888Bitmap(env, image);
  LOG_IF(ERROR, bitmap == nullptr) << operation << ": no bitmap of " << image.extent[0] << " x "
                                   << image.extent[1] << " could be made.";
  return bitmap;
}

jobjectArray NewLookArray(JNIEnv* env, const std::vector<LookThumbnail>& thumbnails,
                          const char* operation) {
  const JavaClass type(env, RENDERER_PACKAGE "Look");
  const auto count = static_cast<jsize>(thumbnails.size());
  jni::LocalRef looks(env, env->NewObjectArray(count, type.get(), nullptr));
  ThrowIfJavaRaised(env);
  for (jsize i = 0; i < count; ++i) {
    const auto& [image, label] = thumbnails[i];
    const jni::LocalRef bitmap(env, NewBitmapOf(env, image->buffer(), operation));
    if (!bitmap) return nullptr;
    const jni::LocalRef name(env, jni::NewString(env, label.name));
    ThrowIfJavaRaised(env);
    const jni::LocalRef look =
        type.New("(Landroid/graphics/Bitmap;Ljava/lang/String;III)V", bitmap.get(), name.get(),
                 label.color, label.first_id, label.second_id);
    env->SetObjectArrayElement(looks.get(), i, look.get());
  }
  return looks.release();
}

jobject NewRectF(JNIEnv* env, const CropRect& rect) {
  const JavaClass type(env, "android/graphics/RectF");
  return type.New("(FFFF)V", rect.left, rect.top, rect.right, rect.bottom).release();
}

void SetRectF(JNIEnv* env, jobject rect_f, const CropRect& rect) {
  const jmethodID set = JavaClass(env, rect_f).Method("set", "(FFFF)V");
  env->CallVoidMethod(rect_f, set, rect.left, rect.top, rect.right, rect.bottom);
  ThrowIfJavaRaised(env);
}

}  // namespace kelvra_editing_mobile
