// What the editor takes from the application's Context. Failures are those of java_class.h.
#pragma once

#include <jni.h>

#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {

// Loads the assets into the process's shared slots and its renderer. Only the first call does so,
// and others wait for it.
void LoadSharedAssets(JNIEnv* env, jobject context);

SurfaceStyle ReadSurfaceStyle(JNIEnv* env, jobject context);

}  // namespace kelvra_editing_mobile
