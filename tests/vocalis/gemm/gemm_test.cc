#include <gmock/gmock.h>

#include <functional>
#include <random>
#include <thread>
#include <type_traits>

#include "vocalis/gemm/block_allocator.h"
#include "vocalis/gemm/block_sizes.h"
#include "vocalis/gemm/driver.h"
#include "vocalis/gemm/eight_bit_int_gemm.h"
#include "vocalis/gemm/kernels.h"
#include "vocalis/gemm/unpacking.h"

namespace vennick::eight_bit_int_gemm {
namespace {

using testing::ElementsAre;

constexpr int kPadding = 3;
constexpr int kLhsOffset = -101;
constexpr int kRhsOffset = -130;

template <typename T>
struct Matrix {
  Matrix(int rows, int cols, bool row_major, T fill)
      : row_major(row_major),
        stride((row_major ? cols : rows) + kPadding),
        data(stride * (row_major ? rows : cols), fill) {}

  T& at(int r, int c) { return data[row_major ? r * stride + c : r + c * stride]; }

  bool row_major;
  int stride;
  std::vector<T> data;
};

// Random operands; bit i of `layout` makes the i-th matrix row-major.
struct Case {
  Case(int m, int n, int k, int layout)
      : m(m), n(n), k(k), a(m, k, layout & 1, 0), b(k, n, layout & 2, 0), c_row_major(layout & 4) {
    std::minstd_rand random(m + n + k);
    for (auto* bytes : {&a.data, &b.data}) std::generate(bytes->begin(), bytes->end(), random);
  }

  template <typename T, typename Stage>
  std::vector<T> Expected(Stage stage) {
    Matrix<T> c(m, n, c_row_major, 77);
    for (int i = 0; i < m * n; ++i) {
      int sum = 0;
      for (int l = 0; l < k; ++l)
        sum += (a.at(i % m, l) + kLhsOffset) * (b.at(l, i / m) + kRhsOffset);
      c.at(i % m, i / m) = stage(sum);
    }
    return c.data;
  }

  template <typename T, typename... Output>
  std::vector<T> Actual(BitDepthSetting bit_depth, Output... output) {
    Matrix<T> c(m, n, c_row_major, 77);
    EightBitIntGemm(a.row_major, b.row_major, c.row_major, m, n, k, a.data.data(), kLhsOffset,
                    a.stride, b.data.data(), kRhsOffset, b.stride, c.data.data(), output...,
                    c.stride, bit_depth);
    return c.data;
  }

  void ExpectExact() {
    SCOPED_TRACE(testing::Message() << m << " x " << n << " x " << k);
    EXPECT_EQ(Actual<float>(BitDepthSetting::L8R8, 0.5f),
              Expected<float>([](int sum) { return sum * 0.5f; }));
  }

  int m, n, k;
  Matrix<uint8_t> a, b;
  bool c_row_major;
};

class Gemm : public testing::Test {
  void TearDown() override { FreePersistentResources(); }
};

TEST_F(Gemm, IsExactInEveryLayoutAcrossBlockEdgesAndThreads) {
  const int sizes[][3] = {{1, 1, 1},     {5, 7, 3},       {13, 5, 17}, {37, 1, 1300},
                          {50, 9, 1030}, {25, 130, 2400}, {3, 2, 0},   {0, 3, 4}};
  for (int layout = 0; layout < 8; ++layout) {
    SetMaxNumThreads(1 + layout % 3);
    for (const auto& [m, n, k] : sizes) Case(m, n, k, layout).ExpectExact();
  }
  SetMaxNumThreads(1);
  Case(300, 2, 3000, 1).ExpectExact();
}

TEST_F(Gemm, RoundsAndClampsToBytes) {
  Case product(37, 6, 20, 4);
  EXPECT_EQ(product.Actual<uint8_t>(BitDepthSetting::L8R8, 20000, 5, 10),
            product.Expected<uint8_t>([](int sum) {
              return std::clamp(std::floor((sum + 20000) * 5 / 1024.0 + 0.5), 0.0, 255.0);
            }));
}

// One element whose sum is chosen: 1 x sum, with no offsets.
uint8_t QuantizeDown(int sum, int c_offset, int c_multiplier, int c_shift) {
  const uint8_t one = 1, value = sum;
  uint8_t c = 77;
  EightBitIntGemm(false, false, false, 1, 1, 1, &one, 0, 1, &value, 0, 1, &c, c_offset,
                  c_multiplier, c_shift, 1, BitDepthSetting::L8R8);
  return c;
}

TEST_F(Gemm, QuantizesDownWithTiesUpwardAndWrapping) {
  struct {
    int sum, offset, multiplier, shift, expected;
  } cases[] = {
      {5, 0, 1, 1, 3},               // 2.5 rounds up
      {5, -10, 1, 1, 0},             // -2.5 rounds to -2, then clamps
      {7, 0, 30, 0, 210},            // no shift, no rounding
      {100, 0, 3, 0, 255},           // clamps above
      {2, 0, 1 << 30, 24, 0},        // 2^31 wraps to -2^31, which clamps to 0 ...
      {1, 0, (1 << 30) + 3, 28, 4},  // ... while a product that fits rounds normally
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sum);
    EXPECT_EQ(QuantizeDown(c.sum, c.offset, c.multiplier, c.shift), c.expected);
  }
}

// Captures what the unpacking stores.
class Capture final : public ResultSink {
 public:
  Capture() : ResultSink(MapOrder::ColMajor) {}
  void StoreColumn(int, int, const int32_t* sums, int count) const override {
    stored.assign(sums, sums + count);
  }
  mutable std::vector<int32_t> stored;
};

TEST(Unpacking, RequantizedTiesRoundUpInWholeQuadsAndAwayFromZeroElsewhere) {
  // 2^30 times the first factor's fraction is an odd multiple of 2^30: a tie.
  std::vector<int32_t> sums(5, 1 << 30);
  const std::vector<int32_t> zeros(5, 0);
  const Capture capture;
  const Product product = {{nullptr, 5, 16, 5, false}, {nullptr, 1, 16, 16, true}, 0, 0, capture};
  UnpackResultBlock(product, {0, 0, 5, 1}, {sums.data(), 5, zeros.data(), zeros.data()},
                    ScaleBack::kTiesUpInQuads);
  const int32_t up = (1 << 30) - 1038559529 / 2;  // 17 * 2^30 wraps to 2^30
  EXPECT_THAT(capture.stored, ElementsAre(up, up, up, up, up - 1));
}

TEST_F(Gemm, CallersOnSeveralThreadsTakeTurns) {
  SetMaxNumThreads(2);
  std::thread rival([] { Case(40, 40, 100, 3).ExpectExact(); });
  Case(64, 30, 200, 0).ExpectExact();
  rival.join();
}

TEST_F(Gemm, RequantizesOnlyLargeResultsAndStaysClose) {
  SetMaxNumThreads(1);
  Case small(99, 99, 20, 0);
  EXPECT_EQ(small.Actual<float>(BitDepthSetting::L7R5, 1.f),
            small.Actual<float>(BitDepthSetting::L8R8, 1.f));
  for (const auto& [depth, layout] : {std::pair{100, 0}, {400, 1}, {400, 6}}) {
    Case large(100, 100, depth, layout);
    const auto rough = large.Actual<float>(BitDepthSetting::L7R5, 1.f);
    const auto exact = large.Actual<float>(BitDepthSetting::L8R8, 1.f);
    EXPECT_NE(rough, exact);
    // Six standard deviations of rounding to steps of 8, against factors of about 80.
    EXPECT_THAT(rough,
                testing::Pointwise(testing::FloatNear(6 * 3.4 * 80 * std::sqrt(depth)), exact));
  }
}

TEST(Requantizing, DeepProductsDrawTheirOffsetsInPackingOrder) {
  constexpr int kDepth = 384;
  const std::vector<uint8_t> source(12 * kDepth, 200);  // 200 * 127 = 99 * 255 + 155
  std::vector<uint8_t> bytes(source.size());
  int32_t sums[12];
  const auto first_cell = [&](int depth, bool depth_contiguous) {
    KernelChoiceOf<KernelFamily::kGeneral, DefaultL7R5BitDepthParams>().pack_lhs(
        {source.data(), 12, depth, depth_contiguous ? kDepth : 12, depth_contiguous},
        {kDepth, 12, kDepth, bytes.data(), sums});
    return std::vector(bytes.begin(), bytes.begin() + 4);
  };
  EXPECT_THAT(first_cell(383, false), ElementsAre(100, 100, 100, 100));
  EXPECT_THAT(first_cell(384, false), ElementsAre(99, 100, 99, 100));  // 98, 195, 37, 134
  EXPECT_THAT(first_cell(384, true), ElementsAre(100, 100, 100, 99));  // 150, 247, 172, 14

  // A single column draws one by one even where its levels lie together: 98, 195, 37, 134, where
  // by width the last would be 186 and give 25. 200 * 31 = 24 * 255 + 80.
  KernelChoiceOf<KernelFamily::kSingleColumn, DefaultL7R5BitDepthParams>().pack_rhs(
      {source.data(), 1, kDepth, kDepth, /*depth_contiguous=*/true},
      {kDepth, 1, kDepth, bytes.data(), sums});
  EXPECT_THAT(std::vector(bytes.begin(), bytes.begin() + 4), ElementsAre(24, 25, 24, 24));
}

// Each family and product size names its kernel, and each kernel its format.
template <KernelFamily kFamily, int kProductBits, typename Kernel>
constexpr bool kSelects = std::is_base_of_v<Kernel, DefaultKernelImpl<kFamily, kProductBits>>;
template <typename Kernel, int kLhsCells, int kRhsWidth, CellOrder kOrder>
constexpr bool kHasFormat =
    std::is_same_v<typename Kernel::Format,
                   KernelFormat<KernelSideFormat<CellFormat<4, 2, kOrder>, kLhsCells>,
                                KernelSideFormat<CellFormat<kRhsWidth, 2, kOrder>, 1>>>;

TEST(Kernels, EachSelectorNamesItsKernelAndFormat) {
  using General = NEON_32_Kernel12x4Depth2;
  using Small = NEON_32_Kernel12x4Depth2Assuming12BitProducts;
  using Column = NEONKernel4Nx1Depth2<3>;
  static_assert(kSelects<KernelFamily::kGeneral, 16, General>);
  static_assert(kSelects<KernelFamily::kGeneral, 12, Small>);
  static_assert(kSelects<KernelFamily::kSingleColumn, 16, Column>);
  static_assert(kSelects<KernelFamily::kSingleColumn, 15, Column>);
  static_assert(kSelects<KernelFamily::kSingleColumn, 14, Column>);
  static_assert(kSelects<KernelFamily::kSingleColumn, 13, Column>);
  static_assert(kSelects<KernelFamily::kSingleColumn, 12, Column>);
  static_assert(
      std::is_base_of_v<DefaultKernelImpl<KernelFamily::kGeneral, 16>,
                        DefaultKernel<KernelFamily::kGeneral, DefaultL8R8BitDepthParams>>);
  static_assert(
      std::is_base_of_v<DefaultKernelImpl<KernelFamily::kGeneral, 12>,
                        DefaultKernel<KernelFamily::kGeneral, DefaultL7R5BitDepthParams>>);
  static_assert(
      std::is_base_of_v<DefaultKernelImpl<KernelFamily::kSingleColumn, 12>,
                        DefaultKernel<KernelFamily::kSingleColumn, DefaultL7R5BitDepthParams>>);
  static_assert(kHasFormat<General, 3, 4, CellOrder::kDepthMajor>);
  static_assert(kHasFormat<Small, 3, 4, CellOrder::kWidthMajor>);
  static_assert(kHasFormat<Column, 3, 1, CellOrder::kDepthMajor>);

  EXPECT_STREQ(General().Name(), "NEON, 12x4, depth 2");
  EXPECT_STREQ(Small().Name(), "NEON, 12x4, depth 2, assuming 12-bit products");
  EXPECT_STREQ(Column().Name(), "NEON intrinsics, 4Nx1, depth 2");
}

// One column takes the single-column kernel at any bit depth; fewer bits take effect from a
// harmonic mean of the sides of 50 on, with the kernel that relies on them.
TEST(Kernels, EachProductPicksTheKernelOfItsShapeAndBitDepths) {
  struct {
    bool requantize;
    int rows, cols;
    const char* kernel;
    int kernel_cols;
    bool requantizes;
  } cases[] = {
      {false, 500, 1, "NEON intrinsics, 4Nx1, depth 2", 1, false},
      {true, 1 << 30, 1, "NEON intrinsics, 4Nx1, depth 2", 1, false},
      {false, 5, 2, "NEON, 12x4, depth 2", 4, false},
      {false, 1000, 1000, "NEON, 12x4, depth 2", 4, false},
      {true, 99, 99, "NEON, 12x4, depth 2", 4, false},
      {true, 100, 100, "NEON, 12x4, depth 2, assuming 12-bit products", 4, true},
      {true, 2, 1 << 30, "NEON, 12x4, depth 2", 4, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rows << " x " << c.cols << ", " << c.requantize);
    const KernelChoice& choice = c.requantize
                                     ? ChooseKernel<DefaultL7R5BitDepthParams>(c.rows, c.cols)
                                     : ChooseKernel<DefaultL8R8BitDepthParams>(c.rows, c.cols);
    EXPECT_STREQ(choice.kernel.Name(), c.kernel);
    EXPECT_EQ(choice.kernel_cols, c.kernel_cols);
    EXPECT_EQ(choice.requantizes, c.requantizes);
  }
}

// Each form of each kernel against sums taken straight from the packed cells.
TEST(Kernels, EveryFormSumsThePackedCellsOverEveryDepth) {
  struct Format {
    const KernelChoice& format;
    KernelForms forms;
    CellOrder order;
    int lhs_max, rhs_max;
  };
  const Format formats[] = {
      {KernelChoiceOf<KernelFamily::kSingleColumn, DefaultL8R8BitDepthParams>(),
       NEONKernel4Nx1Depth2<3>::Forms(), CellOrder::kDepthMajor, 255, 255},
      {KernelChoiceOf<KernelFamily::kGeneral, DefaultL8R8BitDepthParams>(),
       NEON_32_Kernel12x4Depth2::Forms(), CellOrder::kDepthMajor, 255, 255},
      {KernelChoiceOf<KernelFamily::kGeneral, DefaultL7R5BitDepthParams>(),
       NEON_32_Kernel12x4Depth2Assuming12BitProducts::Forms(), CellOrder::kWidthMajor, 127, 31}};
  constexpr int kRows = 12;
  constexpr ptrdiff_t kColStride = 15;  // more than 12, so that the kernel must skip entries
  constexpr int32_t kUntouched = -77;
  std::minstd_rand random(5);
  for (const auto& [format, forms, order, lhs_max, rhs_max] : formats) {
    const int cols = format.kernel_cols;
    // Levels e of row i in a cell, and of column j on the right. A lambda cannot capture a
    // structured binding before C++20, hence `order`'s own capture.
    const auto lhs_at = [&, order = order](int pair, int row, int e) {
      const int cell = row / 4, i = row % 4;
      return pair * 24 + cell * 8 + (order == CellOrder::kDepthMajor ? e * 4 + i : 2 * i + e);
    };
    const auto rhs_at = [&, order = order](int pair, int j, int e) {
      if (cols == 1) return pair * 2 + e;
      return pair * 8 + (order == CellOrder::kDepthMajor ? e * 4 + j : 2 * j + e);
    };
    // Each form, and the kernel as the driver calls it: with a row stride that it must not read,
    // and a start depth that only says whether to add.
    const auto through_kernel = [&, &format = format](const uint8_t* lhs, const uint8_t* rhs,
                                                      int depth, bool accumulate, int32_t* sums,
                                                      ptrdiff_t col_stride) {
      format.kernel.Run(sums, /*dst_row_stride=*/99, col_stride, lhs, rhs,
                        /*start_depth=*/accumulate ? 16 : 0, depth);
    };
    const std::function<KernelFunction> kernels[] = {forms.generic_vectors, through_kernel};
    for (const auto& kernel : kernels) {
      // Random levels, then only the largest, which take the narrowest partial sums to their top.
      for (const auto& [depth, largest] : {std::pair{2, false},
                                           {6, false},
                                           {30, false},
                                           {32, false},
                                           {34, false},
                                           {1000, false},
                                           {34, true},
                                           {1000, true}}) {
        std::vector<uint8_t> lhs(depth * kRows, lhs_max), rhs(depth * cols, rhs_max);
        if (!largest) {
          for (auto& value : lhs) value = random() % (lhs_max + 1);
          for (auto& value : rhs) value = random() % (rhs_max + 1);
        }
        for (const bool accumulate : {false, true}) {
          SCOPED_TRACE(testing::Message()
                       << cols << " columns, " << lhs_max << " x " << rhs_max << ", depth " << depth
                       << (largest ? " of the largest levels" : "") << ", accumulate " << accumulate
                       << (&kernel == &kernels[1] ? ", through the kernel" : ""));
          std::vector<int32_t> sums(4 * kColStride, kUntouched), expected = sums;
          for (int j = 0; j < cols; ++j) {
            for (int row = 0; row < kRows; ++row) {
              int32_t sum = accumulate ? kUntouched : 0;
              for (int pair = 0; pair < depth / 2; ++pair) {
                for (int e = 0; e < 2; ++e)
                  sum += lhs[lhs_at(pair, row, e)] * rhs[rhs_at(pair, j, e)];
              }
              expected[j * kColStride + row] = sum;
            }
          }
          kernel(lhs.data(), rhs.data(), depth, accumulate, sums.data(), kColStride);
          EXPECT_EQ(sums, expected);
        }
      }
    }
  }
}

TEST(BlockAllocator, AlignsEachBlockAndGrowsOnlyToAPowerOfTwo) {
  BlockAllocator allocator;
  allocator.Commit();  // Nothing reserved: nothing to allocate.
  allocator.Decommit();
  const BlockHandle<uint8_t> first = allocator.Reserve<uint8_t>(100);
  const BlockHandle<int32_t> second = allocator.Reserve<int32_t>(50);
  allocator.Commit();
  uint8_t* const storage = allocator.Resolve(first);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(storage) % 64, 0);
  EXPECT_EQ(reinterpret_cast<uint8_t*>(allocator.Resolve(second)), storage + 128);
  storage[383] = 1;  // 384 bytes reserved.
  allocator.Decommit();

  // 512 bytes fit the storage made for 384; one more does not.
  allocator.Reserve<uint8_t>(512);
  allocator.Commit();
  EXPECT_EQ(allocator.Resolve(first), storage);
  storage[511] = 1;
  allocator.Decommit();
  allocator.Reserve<uint8_t>(513);
  allocator.Commit();
  allocator.Resolve(first)[1023] = 1;
  allocator.Decommit();
}

TEST(Blocking, FollowsTheCacheBudgets) {
  const auto sizes = [](int rows, int cols, int depth, int kernel_cols) {
    const BlockSizes s = ComputeBlockSizes(rows, cols, depth, kernel_cols);
    return std::vector{s.l2_rows, s.l2_cols, s.l2_depth, s.l1_rows, s.l1_depth};
  };
  EXPECT_THAT(sizes(100, 10, 300, 4), ElementsAre(108, 12, 304, 36, 304));
  EXPECT_THAT(sizes(1000, 1000, 1000, 4), ElementsAre(72, 252, 1008, 12, 1008));
  EXPECT_THAT(sizes(256, 1, 2000, 1), ElementsAre(132, 1, 2000, 24, 1008));
  EXPECT_THAT(sizes(5, 7, 3, 4), ElementsAre(12, 8, 16, 12, 16));
  EXPECT_THAT(sizes(100, 1, 300, 1), ElementsAre(108, 1, 304, 36, 304));

  GemmContext context;
  context.max_num_threads = 8;
  EXPECT_EQ(HowManyThreads(context, 17, 1000, 1000), 2);
  EXPECT_EQ(HowManyThreads(context, 1024, 1, 127), 1);
  EXPECT_EQ(HowManyThreads(context, 1024, 1, 1024), 8);
  // The count of work units wraps at 32 bits: 2^32 of them count as none.
  EXPECT_EQ(HowManyThreads(context, 1 << 20, 1 << 20, 1 << 8), 1);
  EXPECT_EQ(HowManyThreads(context, 1 << 20, 1 << 20, 1 << 6), 8);
  context.max_num_threads = -2;
  EXPECT_EQ(HowManyThreads(context, 1024, 1024, 1024), 1);
}

}  // namespace
}  // namespace vennick::eight_bit_int_gemm
