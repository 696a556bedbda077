// The 128-point discrete Fourier transforms behind the white-balance filter, as parallel tasks.
//
// A task transforms a few columns of an array together, one column per lane, so that every
// butterfly works on whole rows and nothing is transposed. Each transform is factored as
// 128 = 8 x 4 x 4: a radix-8 pass over the rows n = j + 16m, a radix-4 pass with the twiddles of
// a 32-point transform and a radix-4 pass with those of a 128-point transform.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pictor::pipelines {

inline constexpr int kTransformPoints = 128;
// Frequencies 0 to 64 of a real column; the others are their mirrored conjugates.
inline constexpr int kRealSpectrumRows = kTransformPoints / 2 + 1;
inline constexpr int kForwardColumnsPerTask = 8;
inline constexpr int kInverseColumnsPerTask = 4;
inline constexpr int kColumnTransformTasks = 16;

// cos and sin of 2 pi i / 32 and of 2 pi i / 128, the sines negated for a forward transform. Only
// the indices j * m with m = 1, 2, 3 are read: j < 8 for the first pair, j < 32 for the second.
// The first pair may carry a scale, which `unit` then holds for the branch without a twiddle.
struct Twiddles {
  float cos32[22];
  float sin32[22];
  float cos128[94];
  float sin128[94];
  float unit;
  float direction;  // -1 forward, 1 inverse.
};

Twiddles ForwardTwiddles();
// An inverse transform whose results are multiplied by `scale`, a power of two.
Twiddles InverseTwiddles(float scale);

// Transforms `lanes` sequences of 128 complex values: element n of lane l is at
// n * point_stride + l * lane_stride in both parts. In place.
void TransformLanes(const Twiddles& twiddles, float* real, float* imaginary, ptrdiff_t point_stride,
                    ptrdiff_t lane_stride, int lanes);

// Task t of 16 transforms the real columns 8t to 8t + 7 of a 128-row plane along its rows:
// X[k] = 2 * sum over n of x[n] e^(-2 pi i n k / 128), for k = 0 to 64, written to row k. The
// factor 2 comes from adding the mirrored conjugate bin of the complex transform.
struct ForwardColumnClosure {
  const float* plane;
  ptrdiff_t plane_row_stride;
  float* real;  // 65 rows.
  float* imaginary;
  ptrdiff_t spectrum_row_stride;
  const Twiddles* twiddles;  // ForwardTwiddles().
};
int forward_column_transform_task(void* user_context, int task, uint8_t* closure);

// Task t of 16 transforms the complex columns 4t to 4t + 3 of 128 rows:
// Y[k] = (1 / 16384) * sum over n of z[n] e^(2 pi i n k / 128), written to row k of the output.
struct InverseColumnClosure {
  const float* real;
  const float* imaginary;
  ptrdiff_t row_stride;
  float* result_real;
  float* result_imaginary;
  ptrdiff_t result_row_stride;
  const Twiddles* twiddles;  // InverseTwiddles(1 / 16384).
};
int inverse_column_transform_task(void* user_context, int task, uint8_t* closure);

}  // namespace pictor::pipelines
