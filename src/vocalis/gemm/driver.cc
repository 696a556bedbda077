#include "vocalis/gemm/driver.h"

#include <unistd.h>

#include "vocalis/gemm/block_sizes.h"
#include "vocalis/gemm/kernels.h"
#include "vocalis/gemm/unpacking.h"

namespace vennick {
namespace {

constexpr int kMinRowsPerThread = 16;
constexpr int64_t kMinMultipliesPerThread = 65536;

// Requantising costs for each operand value and saves for each multiplication. It pays from this
// harmonic mean of the result's sides on.
constexpr int64_t kMinSideToRequantize = 100;

// Room for one packed block of an operand.
class SideScratch {
 public:
  SideScratch(BlockAllocator* allocator, const BlockSizes& sizes, int l2_width)
      : allocator_(allocator),
        shape_{sizes.l1_depth, l2_width, sizes.l2_depth},
        bytes_(allocator->Reserve<uint8_t>(static_cast<size_t>(l2_width) * sizes.l2_depth)),
        sums_(allocator->Reserve<int32_t>(l2_width)) {}

  // The allocator must have been committed.
  PackedBlock Pack(KernelChoice::Packer* pack, const SideView& source) const {
    PackedBlock block = shape_;
    block.bytes = allocator_->Resolve(bytes_);
    block.width_sums = allocator_->Resolve(sums_);
    pack(source, block);
    return block;
  }

 private:
  BlockAllocator* allocator_;
  PackedBlock shape_;
  BlockHandle<uint8_t> bytes_;
  BlockHandle<int32_t> sums_;
};

// Only the runs that cover the real block are computed: entries beyond it would never be unpacked.
void ComputeBlock(const KernelChoice& choice, int l1_rows, const BlockBounds& bounds,
                  const PackedBlock& lhs, const PackedBlock& rhs, int32_t* sums) {
  const int col_stride = lhs.l2_width;
  for (int d = 0; d < lhs.l2_depth; d += lhs.l1_depth) {
    const int levels = std::min(lhs.l1_depth, lhs.l2_depth - d);
    for (int top = 0; top < bounds.rows; top += l1_rows) {
      const int bottom = std::min(top + l1_rows, bounds.rows);
      for (int col = 0; col < bounds.cols; col += choice.kernel_cols) {
        for (int row = top; row < bottom; row += kKernelRows) {
          choice.kernel.Run(sums + row + col * col_stride, /*dst_row_stride=*/1, col_stride,
                            lhs.RunAt(row, d), rhs.RunAt(col, d), /*start_depth=*/d, levels);
        }
      }
    }
  }
}

// Multiplies a band of rows by a packed block of columns, which others may be reading too.
void MultiplyBand(const Product& product, const KernelChoice& choice, ScaleBack scale_back,
                  const BlockSizes& sizes, const BlockBounds& band, const PackedBlock& rhs,
                  BlockAllocator* allocator) {
  const SideScratch lhs_scratch(allocator, sizes, sizes.l2_rows);
  const auto sums_handle =
      allocator->Reserve<int32_t>(static_cast<size_t>(sizes.l2_rows) * rhs.l2_width);
  allocator->Commit();
  int32_t* sums = allocator->Resolve(sums_handle);

  for (int done = 0; done < band.rows; done += sizes.l2_rows) {
    const BlockBounds bounds = {band.start_row + done, band.start_col,
                                std::min(sizes.l2_rows, band.rows - done), band.cols};
    const PackedBlock lhs =
        lhs_scratch.Pack(choice.pack_lhs, product.lhs.Part(bounds.start_row, bounds.rows));
    ComputeBlock(choice, sizes.l1_rows, bounds, lhs, rhs, sums);
    UnpackResultBlock(product, bounds, {sums, sizes.l2_rows, lhs.width_sums, rhs.width_sums},
                      scale_back);
  }
  allocator->Decommit();
}

// Bands end at whole kernel runs, so the last ones may be empty.
int BandEnd(int band, int bands, int rows) {
  return std::min(rows, RoundUp((band + int64_t{1}) * rows / bands, kKernelRows));
}

ScaleBack ScaleBackFor(const Product& product, const KernelChoice& choice, int threads) {
  if (!choice.requantizes) return ScaleBack::kNone;
  const bool in_quads = threads == 1 && product.result.order() == MapOrder::ColMajor;
  return in_quads ? ScaleBack::kTiesUpInQuads : ScaleBack::kTiesAwayFromZero;
}

// Each block of columns is packed once, and each thread takes a band of its rows. With one thread
// that is the calling one, and no worker is involved: the single-threaded product in another
// order, columns outside and rows inside, so that the columns are not packed again for every block
// of rows. The results are the same, since every block is packed, computed and unpacked on its
// own; the rows' scratch is then the calling thread's in the pool, the columns' the context's.
void MultiThreadGemm(GemmContext* context, const Product& product, const KernelChoice& choice) {
  const int rows = product.rows();
  const int depth = product.depth();
  const int threads = HowManyThreads(*context, rows, product.cols(), depth);
  const ScaleBack scale_back = ScaleBackFor(product, choice, threads);
  const BlockSizes sizes = ComputeBlockSizes(rows, product.cols(), depth, choice.kernel_cols);
  const SideScratch rhs_scratch(&context->allocator, sizes, sizes.l2_cols);
  context->allocator.Commit();

  for (int col = 0; col < product.cols(); col += sizes.l2_cols) {
    const SideView columns = product.rhs.Part(col, sizes.l2_cols);
    const PackedBlock rhs = rhs_scratch.Pack(choice.pack_rhs, columns);
    const auto multiply_band = [&](int index, BlockAllocator* allocator) {
      const int top = BandEnd(index - 1, threads, rows);
      const BlockBounds band = {top, col, BandEnd(index, threads, rows) - top, columns.width};
      if (band.rows == 0) return;
      const BlockSizes band_sizes =
          threads == 1 ? sizes : ComputeBlockSizes(band.rows, band.cols, depth, choice.kernel_cols);
      MultiplyBand(product, choice, scale_back, band_sizes, band, rhs, allocator);
    };
    context->workers.Run(threads, std::cref(multiply_band));
  }
  context->allocator.Decommit();
}

}  // namespace

int HowManyThreads(const GemmContext& context, int rows, int cols, int depth) {
  int limit = context.max_num_threads;
  if (limit == 0) {
    static const int hardware_threads_count = sysconf(_SC_NPROCESSORS_CONF);
    limit = hardware_threads_count;
  }
  const int threads = std::min(limit, CeilDiv(rows, kMinRowsPerThread));
  if (threads <= 1) return 1;
  // The count of work units is kept in 32 bits: from 2^47 multiply-adds on it wraps, and such a
  // product runs on one thread. A limit below 1, or no processor count, also means one thread.
  const auto by_work = static_cast<int32_t>(int64_t{rows} * cols * depth / kMinMultipliesPerThread);
  return by_work < threads ? std::max(1, by_work) : threads;
}

template <typename BitDepthParams>
const KernelChoice& ChooseKernel(int64_t rows, int64_t cols) {
  if constexpr (kRequantizes<BitDepthParams>) {
    // A single column never gets past this: 2 m < 100 (m + 1) for every m.
    if (2 * rows * cols < kMinSideToRequantize * (rows + cols)) {
      return ChooseKernel<DefaultL8R8BitDepthParams>(rows, cols);
    }
  }
  return cols == 1 ? KernelChoiceOf<KernelFamily::kSingleColumn, BitDepthParams>()
                   : KernelChoiceOf<KernelFamily::kGeneral, BitDepthParams>();
}

template <typename BitDepthParams>
void GemmWithOutputPipelinePC(GemmContext* context, const Product& product) {
  if (product.rows() <= 0 || product.cols() <= 0 || product.depth() <= 0) return;
  MultiThreadGemm(context, product, ChooseKernel<BitDepthParams>(product.rows(), product.cols()));
}

template const KernelChoice& ChooseKernel<DefaultL8R8BitDepthParams>(int64_t, int64_t);
template const KernelChoice& ChooseKernel<DefaultL7R5BitDepthParams>(int64_t, int64_t);
template void GemmWithOutputPipelinePC<DefaultL8R8BitDepthParams>(GemmContext*, const Product&);
template void GemmWithOutputPipelinePC<DefaultL7R5BitDepthParams>(GemmContext*, const Product&);

}  // namespace vennick
