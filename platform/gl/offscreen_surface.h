// The host's stand-in for the application's GL thread: an OpenGL ES 2.0 context that draws into
// memory, and needs no display.
#pragma once

#include <EGL/egl.h>

namespace host {

// Current on the thread that made it, for as long as it lives.
class OffscreenSurface {
 public:
  OffscreenSurface(int width, int height);
  ~OffscreenSurface();
  OffscreenSurface(const OffscreenSurface&) = delete;
  OffscreenSurface& operator=(const OffscreenSurface&) = delete;

  bool ok() const { return current_; }

 private:
  EGLDisplay display_;
  EGLSurface surface_ = EGL_NO_SURFACE;
  EGLContext context_ = EGL_NO_CONTEXT;
  bool current_ = false;
};

}  // namespace host
