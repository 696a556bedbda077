#include "vocalis/gemm/eight_bit_int_gemm.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "base/numeric.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/gemm/driver.h"

namespace vennick::eight_bit_int_gemm {
namespace {

sarno::Mutex library_mutex;

// Never freed at exit, when its threads may not be joined any more.
GemmContext* context = nullptr;

GemmContext& Context() {
  if (context == nullptr) context = new GemmContext;
  return *context;
}

MapOrder OrderOf(bool transpose) { return transpose ? MapOrder::RowMajor : MapOrder::ColMajor; }

// ((value + result_offset) * result_multiplier) / 2^result_shift in 32 bits that wrap, rounded to
// the nearest, ties upward.
struct OutputStageQuantizeDownInt32ToUint8Scale {
  int32_t Eval(int32_t value) const {
    const int32_t scaled =
        base::WrappingMul(base::WrappingAdd(value, result_offset), result_multiplier);
    const int32_t rounding = (uint32_t{1} << result_shift) / 2;
    return base::WrappingAdd(scaled, rounding) >> result_shift;
  }

  int32_t result_offset;
  int32_t result_multiplier;
  int32_t result_shift;
};

struct OutputStageSaturatingCastToUint8 {
  uint8_t Eval(int32_t value) const { return std::clamp(value, 0, 255); }
};

// The stages of a byte result, in this order.
struct QuantizeDownToUint8 {
  uint8_t operator()(int32_t value) const { return cast.Eval(quantize_down.Eval(value)); }

  OutputStageQuantizeDownInt32ToUint8Scale quantize_down;
  OutputStageSaturatingCastToUint8 cast;
};

// Stores the sums in a matrix, each through the output stage.
template <typename Scalar, typename Stage>
class MatrixSink final : public ResultSink {
 public:
  MatrixSink(Scalar* data, MapOrder order, int stride, Stage stage)
      : ResultSink(order), data_(data), stride_(stride), stage_(stage) {}

  void StoreColumn(int first_row, int col, const int32_t* sums, int count) const override {
    const Stage stage = stage_;
    if (order() == MapOrder::ColMajor) {
      std::transform(sums, sums + count, data_ + col * stride_ + first_row, stage);
    } else {
      for (int i = 0; i < count; ++i) data_[(first_row + i) * stride_ + col] = stage(sums[i]);
    }
  }

 private:
  Scalar* data_;
  ptrdiff_t stride_;
  Stage stage_;
};

void Multiply(bool transpose_a, bool transpose_b, int m, int n, int k, const uint8_t* a,
              int a_offset, int lda, const uint8_t* b, int b_offset, int ldb,
              const ResultSink& sink, BitDepthSetting bit_depth) {
  const Product product = {{a, m, k, lda, /*depth_contiguous=*/transpose_a},
                           {b, n, k, ldb, /*depth_contiguous=*/!transpose_b},
                           a_offset,
                           b_offset,
                           sink};
  sarno::MutexLock lock(&library_mutex);
  switch (bit_depth) {
    case BitDepthSetting::L8R8:
      GemmWithOutputPipelinePC<DefaultL8R8BitDepthParams>(&Context(), product);
      return;
    case BitDepthSetting::L7R5:
      GemmWithOutputPipelinePC<DefaultL7R5BitDepthParams>(&Context(), product);
      return;
  }
  std::abort();
}

}  // namespace

void EightBitIntGemm(bool transpose_a, bool transpose_b, bool transpose_c, int m, int n, int k,
                     const uint8_t* a, int a_offset, int lda, const uint8_t* b, int b_offset,
                     int ldb, uint8_t* c, int c_offset, int c_multiplier, int c_shift, int ldc,
                     BitDepthSetting bit_depth) {
  // Shifts of 32 bits or more, or negative ones, are undefined in the language; 31 already takes
  // every sum to its sign.
  const QuantizeDownToUint8 stage = {{c_offset, c_multiplier, std::clamp(c_shift, 0, 31)}, {}};
  Multiply(transpose_a, transpose_b, m, n, k, a, a_offset, lda, b, b_offset, ldb,
           MatrixSink(c, OrderOf(transpose_c), ldc, stage), bit_depth);
}

void EightBitIntGemm(bool transpose_a, bool transpose_b, bool transpose_c, int m, int n, int k,
                     const uint8_t* a, int a_offset, int lda, const uint8_t* b, int b_offset,
                     int ldb, float* c, float c_scale, int ldc, BitDepthSetting bit_depth) {
  // Each sum is scaled as it is unpacked and lands in C at once: no int32 copy of the result is
  // kept between calls, and C outside the m x n window is never written either way.
  const MatrixSink sink(c, OrderOf(transpose_c), ldc,
                        [c_scale](int32_t sum) { return sum * c_scale; });
  Multiply(transpose_a, transpose_b, m, n, k, a, a_offset, lda, b, b_offset, ldb, sink, bit_depth);
  // Without depth no sum is formed; each element of the window gets the scaled empty sum, 0.
  if (k > 0) return;
  const int32_t empty_sum = 0;
  for (int col = 0; col < n; ++col) {
    for (int row = 0; row < m; ++row) sink.StoreColumn(row, col, &empty_sum, 1);
  }
}

void SetMaxNumThreads(int limit) {
  sarno::MutexLock lock(&library_mutex);
  Context().max_num_threads = limit;
}

void FreePersistentResources() {
  sarno::MutexLock lock(&library_mutex);
  delete std::exchange(context, nullptr);
}

}  // namespace vennick::eight_bit_int_gemm
