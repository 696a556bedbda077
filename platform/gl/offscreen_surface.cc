#include "platform/gl/offscreen_surface.h"

#include <EGL/eglext.h>

namespace host {

OffscreenSurface::OffscreenSurface(int width, int height)
    : display_(eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr)) {
  // clang-format off
  const EGLint wanted[] = {
      EGL_SURFACE_TYPE, EGL_PBUFFER_BIT,
      EGL_RENDERABLE_TYPE, EGL_OPENGL_ES2_BIT,
      EGL_BUFFER_SIZE, 32,
      EGL_ALPHA_SIZE, 8,
      EGL_NONE};
  // clang-format on
  EGLConfig config;
  EGLint count = 0;
  if (!eglInitialize(display_, nullptr, nullptr) ||
      !eglChooseConfig(display_, wanted, &config, 1, &count) || count == 0) {
    return;
  }
  const EGLint size[] = {EGL_WIDTH, width, EGL_HEIGHT, height, EGL_NONE};
  const EGLint version[] = {EGL_CONTEXT_CLIENT_VERSION, 2, EGL_NONE};
  surface_ = eglCreatePbufferSurface(display_, config, size);
  context_ = eglCreateContext(display_, config, EGL_NO_CONTEXT, version);
  current_ = surface_ != EGL_NO_SURFACE && context_ != EGL_NO_CONTEXT &&
             eglMakeCurrent(display_, surface_, surface_, context_);
}

// The display is the process's only one, and stays initialised for other surfaces.
OffscreenSurface::~OffscreenSurface() {
  if (eglGetCurrentContext() == context_) {
    eglMakeCurrent(display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  }
  eglDestroyContext(display_, context_);
  eglDestroySurface(display_, surface_);
}

}  // namespace host
