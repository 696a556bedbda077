// The preview is one renderer for the whole process, which every editor shares.
//
// Its natives are meant for the application's GL thread, but a few may come from any thread, and
// the crop tool's, which read where the photo lies on the surface, usually run on another. So each
// holds the renderer for its whole call: no answer mixes two surfaces, and no call changes the
// renderer halfway through another's. The crop tool's calls are short; the others are the GL
// thread's own, and wait only for a processor's lock, as it does itself.
#pragma once

#include "base/mutex.h"
#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {

// The renderer, for the length of a scope. Take it after the lease of a processor, and before the
// locks of any processor.
class HeldPreview {
 public:
  HeldPreview() : lock_(&Mutex()) {}
  GPURenderer& operator*() const { return GPURenderer::Instance(); }
  GPURenderer* operator->() const { return &GPURenderer::Instance(); }

 private:
  static base::Mutex& Mutex();

  const base::MutexLock lock_;
};

}  // namespace kelvra_editing_mobile
