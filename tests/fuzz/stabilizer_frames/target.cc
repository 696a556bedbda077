// Bursts of frames as the application hands them to the stabiliser, streaming or in a batch, then
// every output and mapping grid taken out again.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictor/image/buffer_util.h"
#include "pictor/jni/stabilize/stabilize_images_context.h"
#include "tests/fuzz/stabilizer_frames/burst.h"

namespace {

using video::stabilization::StabilizeImagesContext;

std::vector<uint8_t> Frame(int width, int height, const uint8_t* pixels, size_t size,
                           size_t* next) {
  std::vector<uint8_t> rgba(size_t{4} * width * height);
  for (uint8_t& byte : rgba) byte = size == 0 ? 0 : pixels[(*next)++ % size];
  return rgba;
}

buffer_t BufferOf(std::vector<uint8_t>& rgba, int width, int height) {
  return pictor::MakeBufferT(rgba.data(), {width, height, 4}, {2, 0, 1});
}

void TakeOutputs(StabilizeImagesContext& context, std::vector<std::vector<uint8_t>>& frames,
                 const fuzz::BurstLayout& layout) {
  std::vector<uint8_t> output(size_t{4} * context.output_width() * context.output_height());
  const buffer_t output_buffer = BufferOf(output, context.output_width(), context.output_height());
  for (int i = 0; i < layout.frames; ++i) {
    const int width = layout.wider_last && i + 1 == layout.frames ? layout.width + 8 : layout.width;
    context.GetOutput(i, BufferOf(frames[i], width, layout.height), output_buffer);
  }
  int grid_width = 0, grid_height = 0, spacing = 0;
  if (!context.GetMappingGridDimensions(&grid_width, &grid_height, &spacing)) return;
  std::vector<uint8_t> grid(size_t{4} * grid_width * grid_height);
  for (int i = 0; i < layout.frames; ++i) {
    context.GetMappingGrid(i, grid.data(), static_cast<int64_t>(grid.size()));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < fuzz::BurstLayout::kBytes) return 0;
  const fuzz::BurstLayout layout(data);
  const uint8_t* pixels = data + fuzz::BurstLayout::kBytes;
  const size_t pixel_bytes = size - fuzz::BurstLayout::kBytes;
  StabilizeImagesContext context;
  context.SetStreamingMode(!layout.batch);
  std::vector<std::vector<uint8_t>> frames;
  size_t next = 0;
  for (int i = 0; i < layout.frames; ++i) {
    const int width = layout.wider_last && i + 1 == layout.frames ? layout.width + 8 : layout.width;
    frames.push_back(Frame(width, layout.height, pixels, pixel_bytes, &next));
    context.AddImage(BufferOf(frames.back(), width, layout.height));
  }
  if (context.Stabilize()) TakeOutputs(context, frames, layout);
  return 0;
}
