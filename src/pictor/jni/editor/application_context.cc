#include "pictor/jni/editor/application_context.h"

#include <android/asset_manager_jni.h>

#include <atomic>
#include <thread>

#include "base/mutex.h"
#include "jni/exceptions.h"
#include "pictor/editor/failure.h"
#include "pictor/jni/editor/java_class.h"
#include "pictor/jni/editor/preview_lock.h"
#include "pictor/preview/asset_loader.h"

#undef LOG_SOURCE
#define LOG_SOURCE "java/com/velmor/android/apps/quillmark/jni/editor_interface"

namespace kelvra_editing_mobile {
namespace {

// Older platforms have drivers that need the shaders' compatibility mode.
constexpr int kFirstModernSdk = 16;

// False as well when the application cannot say.
bool WantsSecondGeneration(JNIEnv* env) {
  const jni::LocalRef session(env,
                              env->FindClass("com/velmor/android/apps/quillmark/core/EditSession"));
  if (jni::ClearPendingException(env)) {
    return FAIL_WITH("Java class com.velmor.android.apps.quillmark.core.EditSession "
                     << "could not be loaded.");
  }
  const jmethodID method = env->GetStaticMethodID(session.get(), "isV2Enabled", "()Z");
  if (jni::ClearPendingException(env)) return FAIL_WITH("Failed to get method id for isV2Enabled.");
  const bool enabled = env->CallStaticBooleanMethod(session.get(), method);
  return !jni::ClearPendingException(env) && enabled;
}

}  // namespace

void LoadSharedAssets(JNIEnv* env, jobject context) {
  static std::atomic<bool> loaded = false;
  if (loaded) return;
  // The application's getAssets() runs before the load is claimed: it may open an image itself,
  // which then loads with its own context, and a slow one keeps no other editor waiting. One that
  // throws has not used up the one load.
  const jni::LocalRef manager =
      JavaClass(env, context)
          .CallGetter(context, "getAssets", "()Landroid/content/res/AssetManager;");
  AAssetManager* assets = manager ? AAssetManager_fromJava(env, manager.get()) : nullptr;

  // isV2Enabled() is the application's too. An image that it opens goes on without the assets
  // rather than wait for the load that it is part of.
  static std::atomic<std::thread::id> loader;
  if (loader == std::this_thread::get_id()) return;
  static base::Mutex mutex;
  const base::MutexLock lock(&mutex);
  if (loaded) return;
  struct Claim {
    Claim() { loader = std::this_thread::get_id(); }
    ~Claim() { loader = std::thread::id(); }
  } const claim;
  {
    // The GL thread may draw while the renderer takes its look table and sprite.
    const HeldPreview renderer;
    LoadEditorAssets(assets, &*renderer);
  }
  if (WantsSecondGeneration(env)) LoadSecondGenerationAssets(assets);
  loaded = true;
}

SurfaceStyle ReadSurfaceStyle(JNIEnv* env, jobject context) {
  const jni::LocalRef resources =
      JavaClass(env, context)
          .CallGetter(context, "getResources", "()Landroid/content/res/Resources;");
  const JavaClass resources_class(env, resources.get());
  const auto reader = [&](const char* id_class, const char* getter) {
    return [&, ids = JavaClass(env, id_class),
            method = resources_class.Method(getter, "(I)I")](const char* name) {
      const jint value = env->CallIntMethod(resources.get(), method, ids.StaticInt(name));
      ThrowIfJavaRaised(env);
      return value;
    };
  };
  const auto color = reader("com/velmor/android/apps/quillmark/fragments/R$color", "getColor");
  const auto pixels =
      reader("com/velmor/android/apps/quillmark/fragments/R$dimen", "getDimensionPixelSize");

  SurfaceStyle style;
  style.margin_override = -1;
  style.background_color = color("dravix_main_background");
  style.fixed_aspect_color = color("dravix_crop_fixed_aspect_ratio");
  style.crop_border_width = pixels("dravix_crop_rectangle_border_width");
  style.crop_corner_size = pixels("dravix_crop_rectangle_corner_size");
  style.crop_corner_width = pixels("dravix_crop_frame_corner_width");
  style.rule_of_thirds_width = pixels("dravix_crop_rectangle_rule_of_thirds_width");
  style.easter_egg_size = pixels("dravix_easter_egg_size");
  style.compatibility_mode =
      JavaClass(env, "android/os/Build$VERSION").StaticInt("SDK_INT") < kFirstModernSdk;
  return style;
}

}  // namespace kelvra_editing_mobile
