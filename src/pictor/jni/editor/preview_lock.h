// The preview is one renderer for the whole process, which every editor shares.
//
// Its natives are meant for the application's GL thread, but a few may come from any thread, and
// the crop tool's, which read where the photo lies on the surface, usually run on another. So each
// holds the renderer for its whole call: no answer mixes two surfaces, and no call changes the
// renderer halfway through another's. Since there is one renderer, the lock is one for the process.
// The crop tool's calls are short. The others are the GL thread's own: what they need of a
// processor, its pop image and its colour table, they fetch before they hold the renderer, so that
// under it they wait for no processor's analysis or render. The colour table is made on the worker
// pool that an analysis keeps busy, where a thread that waits for its own tasks runs others' tasks
// meanwhile.
#pragma once

#include "base/mutex.h"
#include "pictor/preview/gpu_renderer.h"

namespace kelvra_editing_mobile {

// The renderer, for the length of a scope. Take it after the lease of a processor, and before the
// locks of any processor.
class HeldPreview {
 public:
  HeldPreview() : lock_(&Mutex()) {}
  // Once the processor has made the colour table that the renderer will ask it for: that of
  // SetPipelineParams(*next), or without `next` that of SurfaceChanged() or SetTexture().
  explicit HeldPreview(const EditProcessor& processor, const PipelineParams* next = nullptr)
      : lock_(Prepared(processor, next)) {}
  GPURenderer& operator*() const { return GPURenderer::Instance(); }
  GPURenderer* operator->() const { return &GPURenderer::Instance(); }

 private:
  static base::Mutex& Mutex();
  static base::Mutex* Prepared(const EditProcessor& processor, const PipelineParams* next) {
    GPURenderer::Instance().PrepareColorTable(processor, next);
    return &Mutex();
  }

  const base::MutexLock lock_;
};

}  // namespace kelvra_editing_mobile
