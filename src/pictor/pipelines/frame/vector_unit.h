// Pixel loops compiled again for the wider vector units that x86-64 processors add to the baseline
// the library is built for, and run on the widest that the processor has. The loops' arithmetic is
// exact in integers, or in floats without fused operations, so every form gives the same bytes.
// Elsewhere the portable form is the only one.
#pragma once

namespace pictor::pipelines {

enum class VectorUnit { kBaseline, kAvx2, kAvx512 };

// The widest unit of this processor, or the widest allowed by LimitVectorUnit().
VectorUnit WidestVectorUnit();

// Keeps later loops to `widest` and the units below it, so that tests can compare them.
void LimitVectorUnit(VectorUnit widest);

#if defined(__x86_64__) && defined(__GNUC__)
#define PICTOR_PIXEL_LOOP_CLONES 1
#if defined(__clang__)
#define PICTOR_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512dq"
#else
#define PICTOR_AVX512_TARGET "avx512f,avx512bw,avx512vl,avx512dq,prefer-vector-width=512"
#endif

// The calls in `loop` are inlined into each form, which the compiler then vectorises anew.
template <class Loop>
[[gnu::target(PICTOR_AVX512_TARGET), gnu::flatten]] void RunOnAvx512(const Loop& loop) {
  loop();
}

template <class Loop>
[[gnu::target("avx2"), gnu::flatten]] void RunOnAvx2(const Loop& loop) {
  loop();
}
#endif

// Runs `loop`, a lambda that holds a pixel loop, in the form for the widest unit.
template <class Loop>
void RunOnWidestVectors(const Loop& loop) {
#ifdef PICTOR_PIXEL_LOOP_CLONES
  switch (WidestVectorUnit()) {
    case VectorUnit::kAvx512:
      return RunOnAvx512(loop);
    case VectorUnit::kAvx2:
      return RunOnAvx2(loop);
    case VectorUnit::kBaseline:
      break;
  }
#endif
  loop();
}

// Vectorises the loop that follows on 32-bit ARM, whose float vectors flush values below 2^-126 to
// zero, so that the compiler would keep the loop scalar. Only for loops whose bytes cannot depend
// on such values.
#if defined(__clang__) && defined(__arm__)
#define PICTOR_FLUSHING_VECTORS _Pragma("clang loop vectorize(enable)")
#else
#define PICTOR_FLUSHING_VECTORS
#endif

}  // namespace pictor::pipelines
