#include "pictor/pipelines/frame/stage.h"

#include "pictor/pipelines/frame/runtime.h"

namespace pictor::pipelines {
namespace {

// A region with a negative extent, or whose count wraps 64 bits, reads as the largest count, so
// that the size limit refuses it; a wrapped count would pass and size a block too small.
uint64_t ByteCount(std::initializer_list<Interval> region, size_t element_size) {
  uint64_t bytes = element_size;
  for (Interval range : region) {
    if (range.extent() < 0 || __builtin_mul_overflow(bytes, range.extent(), &bytes)) {
      return UINT64_MAX;
    }
  }
  return bytes;
}

}  // namespace

int StageBlock::Allocate(const char* name, std::initializer_list<Interval> region,
                         size_t element_size) {
  const uint64_t bytes = ByteCount(region, element_size);
  if (bytes > uint64_t{kMaxBufferSize}) {
    return halide_error_buffer_allocation_too_large(nullptr, name, bytes, kMaxBufferSize);
  }
  // The spare element lets a loop form the address just past a row.
  block_.reset(halide_malloc(nullptr, static_cast<size_t>(bytes) + element_size));
  if (block_ == nullptr) return halide_error_out_of_memory(nullptr);

  layout_ = {};
  int dimension = 0;
  ptrdiff_t stride = 1;
  for (Interval range : region) {
    layout_.min[dimension] = range.first;
    layout_.stride[dimension++] = stride;
    stride *= range.extent();
  }
  return kSuccess;
}

void StageBlock::Free::operator()(void* block) const { halide_free(nullptr, block); }

}  // namespace pictor::pipelines
