// The storage of a pipeline's intermediate stages.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>

#include "pictor/pipelines/frame/interval.h"
#include "pictor/pipelines/frame/status.h"
#include "pictor/pipelines/frame/view.h"

namespace pictor::pipelines {

// One block from halide_malloc, whatever its element type.
class StageBlock {
 public:
  int Allocate(const char* name, std::initializer_list<Interval> region, size_t element_size);
  void Release() { block_.reset(); }

  void* data() const { return block_.get(); }
  const Layout& layout() const { return layout_; }

 private:
  struct Free {
    void operator()(void* block) const;
  };

  std::unique_ptr<void, Free> block_;
  Layout layout_;
};

// A dense image over a region of absolute coordinates, freed on every way out of its scope.
template <class T>
class Stage : public View<T> {
 public:
  // Obtains uninitialised elements over `region`. Fails, under `name`, with kAllocationTooLarge for
  // a negative extent or 2^31 bytes or more, and with kOutOfMemory.
  [[nodiscard]] int Allocate(const char* name, std::initializer_list<Interval> region) {
    RETURN_IF_FAILED(block_.Allocate(name, region, sizeof(T)));
    View<T>::operator=({data(), block_.layout()});
    return kSuccess;
  }

  // Frees the elements early, to keep a pipeline's peak memory down.
  void Release() { block_.Release(); }

  // The element at the region's minima.
  T* data() const { return static_cast<T*>(block_.data()); }

 private:
  StageBlock block_;
};

}  // namespace pictor::pipelines
