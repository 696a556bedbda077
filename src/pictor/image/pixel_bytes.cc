#include "pictor/image/pixel_bytes.h"

#include <array>
#include <cstdint>
#include <optional>

#include "base/logging.h"
#include "pictor/image/buffer_util.h"

#undef LOG_SOURCE
#define LOG_SOURCE "kelvra/editing/util/packed_chunky_rgba_pixel_bytes"

namespace pictor {
namespace {

constexpr int kAlphaChannel = 3;

// The strides of x, y, the channel and the whole image; none when they do not fit 32 bits.
std::optional<std::array<int64_t, 4>> StridesOf(PixelBytes::Layout layout, int64_t width,
                                                int64_t height, int64_t channels,
                                                int64_t row_alignment) {
  const bool interleaved = layout == PixelBytes::kChunky && channels > 1;
  const int64_t row_length = interleaved ? width * channels : width;
  const int64_t row = (row_length + row_alignment - 1) / row_alignment * row_alignment;
  const int64_t row_count = interleaved ? height : height * channels;
  if (row > INT32_MAX / row_count) return std::nullopt;

  const int64_t total = row * row_count;
  if (interleaved) return {{channels, row, 1, total}};
  if (layout == PixelBytes::kRowPlanar && channels > 1) return {{1, channels * row, row, total}};
  return {{1, row, height * row, total}};
}

}  // namespace

PixelBytes::PixelBytes(Layout layout) : layout_(layout) { InitFromDimensions(1, 1, 1); }

bool PixelBytes::InitFromDimensions(int width, int height, int channels, int elem_size,
                                    int row_alignment) {
  if (width <= 0 || height <= 0 || channels <= 0 || row_alignment <= 0) return false;
  if (elem_size != 1 && elem_size != 2 && elem_size != 4 && elem_size != 8) return false;
  if (width == this->width() && height == this->height() && channels == this->channels() &&
      elem_size == buffer_.elem_size) {
    return true;
  }

  const auto strides = StridesOf(layout_, width, height, channels, row_alignment);
  if (!strides) return false;
  const uint64_t block_size = (*strides)[3] * elem_size + kAlignment;
  if (block_size > SIZE_MAX) return false;

  // The old block goes first, so that two large images are never held at once.
  block_.reset();
  buffer_ = {};
  block_.reset(std::malloc(block_size));
  if (block_ == nullptr) return false;

  const size_t misalignment = reinterpret_cast<uintptr_t>(block_.get()) % kAlignment;
  buffer_.host = static_cast<uint8_t*>(block_.get()) + (kAlignment - misalignment);
  buffer_.extent[0] = width;
  buffer_.extent[1] = height;
  buffer_.extent[2] = channels;
  for (int d = 0; d < 4; ++d) buffer_.stride[d] = static_cast<int32_t>((*strides)[d]);
  buffer_.elem_size = elem_size;
  return true;
}

bool PixelBytes::InitFromBuffer(const buffer_t& source) {
  return source.host != nullptr &&
         InitFromDimensions(source.extent[0], source.extent[1], source.extent[2],
                            source.elem_size) &&
         CopyBufferContents(source, &buffer_);
}

bool PixelBytes::InitFromPixelBytes(const PixelBytes& other, bool copy) {
  if (&other == this) return false;
  if (copy) return InitFromBuffer(other.buffer_);
  return InitFromDimensions(other.width(), other.height(), other.channels(),
                            other.buffer_.elem_size);
}

bool PackedChunkyRGBAPixelBytesFromPixelBytes(const buffer_t& src, PixelBytes* out) {
  if (out->layout() != PixelBytes::kChunky) {
    LOG(ERROR) << "Output has a non-chunky layout";
    return false;
  }
  const int channels = src.extent[2];
  if (channels != 1 && channels != 3 && channels != 4) {
    LOG(ERROR) << "Unsupported number of channels";
    return false;
  }
  if (!out->InitFromDimensions(src.extent[0], src.extent[1], 4, src.elem_size, 1)) {
    LOG(ERROR) << "InitFromDimensions failed";
    return false;
  }

  buffer_t colors = src;
  if (channels == 1) {
    // Three channels at the same address are the grey as red, green and blue.
    colors.extent[2] = 3;
    colors.stride[2] = 0;
  }
  if (!CopyBufferContents(colors, out->mutable_buffer())) {
    LOG(ERROR) << "CopyBufferContents failed";
    return false;
  }
  if (channels != 4 && !FillBufferWithValue(out->mutable_buffer(), 255, kAlphaChannel)) {
    LOG(ERROR) << "FillBufferWithValue failed";
    return false;
  }
  return true;
}

}  // namespace pictor
