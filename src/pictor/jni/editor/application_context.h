// What the editor takes from the application's Context. Failures are those of java_class.h.
#pragma once

#include <jni.h>

#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {

// Loads the assets into the process's shared slots and its renderer. One call does so, and calls
// on other threads wait for it once they have the assets of their own context.
void LoadSharedAssets(JNIEnv* env, jobject context);

SurfaceStyle ReadSurfaceStyle(JNIEnv* env, jobject context);

}  // namespace kelvra_editing_mobile
