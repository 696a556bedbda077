// The natives of host.OffscreenSurface.
#include <memory>

#include "jni/values.h"
#include "platform/gl/offscreen_surface.h"

extern "C" JNIEXPORT jlong Java_host_OffscreenSurface_create(JNIEnv*, jclass, jint width,
                                                             jint height) {
  auto surface = std::make_unique<host::OffscreenSurface>(width, height);
  return surface->ok() ? jni::ToHandle(surface.release()) : 0;
}

extern "C" JNIEXPORT void Java_host_OffscreenSurface_destroy(JNIEnv*, jclass, jlong handle) {
  delete jni::FromHandle<host::OffscreenSurface>(handle);
}
