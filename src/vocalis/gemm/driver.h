// Runs a product: chooses the kernel and the threads, and packs, multiplies and unpacks block by
// block.
#pragma once

#include "vocalis/gemm/bit_depth_params.h"
#include "vocalis/gemm/kernels.h"
#include "vocalis/gemm/product.h"
#include "vocalis/gemm/worker_pool.h"

namespace vennick {

// What stays from one product to the next. It serves one product at a time.
struct GemmContext {
  int max_num_threads = 0;  // 0 means one for each processor.
  BlockAllocator allocator;
  WorkerPool workers;
};

// At least 1. Each thread must have enough rows and enough work.
int HowManyThreads(const GemmContext& context, int rows, int cols, int depth);

// The kernel of a result of this shape, with the packing of the bit depths that take effect:
// fewer bits only for results so large that they save time, else all 8.
template <typename BitDepthParams>
const KernelChoice& ChooseKernel(int64_t rows, int64_t cols);

// Runs the product with the kernel of its shape.
template <typename BitDepthParams>
void GemmWithOutputPipelinePC(GemmContext* context, const Product& product);

}  // namespace vennick
