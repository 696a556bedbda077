// The benchmarks of code whose pixel loops run on the processor's widest vector unit print which
// unit that is, since their figures depend on it.
#pragma once

#include <cstdio>

#include "pictor/pipelines/frame/vector_unit.h"

namespace bench {

inline void PrintVectorUnit() {
  using pictor::pipelines::VectorUnit;
  const char* name = "baseline";
  switch (pictor::pipelines::WidestVectorUnit()) {
    case VectorUnit::kAvx512:
      name = "AVX-512";
      break;
    case VectorUnit::kAvx2:
      name = "AVX2";
      break;
    case VectorUnit::kBaseline:
#if defined(__x86_64__)
      name = "SSE2, the x86-64 baseline";
#elif defined(__ARM_NEON)
      name = "NEON";
#endif
      break;
  }
  std::printf("vector unit: %s\n", name);
}

}  // namespace bench
