// Runs a product: chooses the kernel and the threads, and packs, multiplies and unpacks block by
// block.
#pragma once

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

// `may_requantize` takes effect only for results so large that it saves time.
void GemmWithOutputPipelinePC(GemmContext* context, const Product& product, bool may_requantize);

}  // namespace vennick
