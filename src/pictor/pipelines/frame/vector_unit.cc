#include "pictor/pipelines/frame/vector_unit.h"

#include <algorithm>
#include <atomic>

namespace pictor::pipelines {
namespace {

VectorUnit ProcessorUnit() {
#ifdef PICTOR_PIXEL_LOOP_CLONES
  __builtin_cpu_init();
  if (__builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
      __builtin_cpu_supports("avx512vl") && __builtin_cpu_supports("avx512dq")) {
    return VectorUnit::kAvx512;
  }
  if (__builtin_cpu_supports("avx2")) return VectorUnit::kAvx2;
#endif
  return VectorUnit::kBaseline;
}

std::atomic<VectorUnit> limit{VectorUnit::kAvx512};

}  // namespace

VectorUnit WidestVectorUnit() {
  static const VectorUnit processor_unit = ProcessorUnit();
  return std::min(processor_unit, limit.load(std::memory_order_relaxed));
}

void LimitVectorUnit(VectorUnit widest) { limit.store(widest, std::memory_order_relaxed); }

}  // namespace pictor::pipelines
