#include "pictor/image/buffer_util.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <numeric>

#include "pictor/pipelines/frame/runtime.h"
#include "pictor/pipelines/geometry/copy_image.h"
#include "pictor/pipelines/geometry/resize_bilinear.h"

namespace pictor {
namespace {

constexpr int kDimensions = 4;

// The coordinates of one dimension that two buffers share.
struct Overlap {
  Overlap(const buffer_t& src, const buffer_t& dst, int dimension) {
    const int64_t src_min = src.min[dimension];
    const int64_t dst_min = dst.min[dimension];
    const int64_t first = std::max(src_min, dst_min);
    const int64_t end = std::min(src_min + src.extent[dimension], dst_min + dst.extent[dimension]);
    count = static_cast<int>(std::max<int64_t>(end - first, 0));
    src_start = static_cast<int>(first - src_min);
    dst_start = static_cast<int>(first - dst_min);
  }

  int count;
  int src_start;
  int dst_start;
};

template <typename T>
void CopyRun(const T* src, ptrdiff_t src_step, T* dst, ptrdiff_t dst_step, int count) {
  const auto copy = [=](auto from_step, auto to_step) {
    for (int i = 0; i < count; ++i) dst[i * to_step] = src[i * from_step];
  };
  // With constant steps the compiler vectorises the conversions to and from RGBA.
  constexpr std::integral_constant<int, 1> kPlanar;
  constexpr std::integral_constant<int, 4> kRgba;
  if (src_step == kPlanar && dst_step == kPlanar) {
    std::memmove(dst, src, count * sizeof(T));
  } else if (src_step == kRgba && dst_step == kPlanar) {
    copy(kRgba, kPlanar);
  } else if (src_step == kPlanar && dst_step == kRgba) {
    copy(kPlanar, kRgba);
  } else {
    copy(src_step, dst_step);
  }
}

// Whether each row is exactly the first `channels` channels of its pixels, one after the other.
bool HasDenseRows(const buffer_t& buffer, int channels) {
  return buffer.stride[0] == channels && buffer.stride[2] == 1;
}

template <typename T>
void CopyElements(const buffer_t& src, const buffer_t& dst) {
  const Overlap columns(src, dst, 0);
  const Overlap rows(src, dst, 1);
  const int channels = std::min(src.extent[2], dst.extent[2]);
  if (columns.count == 0 || channels <= 0) return;

  // A row is copied as one block only where both rows are exactly the shared channels of their
  // pixels. Equal x strides alone do not make it so: with pixels of four elements of which three
  // are shared, a block of 3 x width elements would copy the first three quarters of the pixels
  // whole, fourth element too, and leave the last quarter of the row uncopied.
  const bool dense = HasDenseRows(src, channels) && HasDenseRows(dst, channels);
  for (int y = 0; y < rows.count; ++y) {
    const T* from = ElementAt<T>(src, columns.src_start, rows.src_start + y);
    T* to = ElementAt<T>(dst, columns.dst_start, rows.dst_start + y);
    if (dense) {
      CopyRun(from, 1, to, 1, columns.count * channels);
      continue;
    }
    for (ptrdiff_t c = 0; c < channels; ++c) {
      CopyRun(from + c * src.stride[2], src.stride[0], to + c * dst.stride[2], dst.stride[0],
              columns.count);
    }
  }
}

// A shape that no descriptor can hold is fatal, reported as the pipeline runtime reports errors.
void RequireShape(bool holds, const char* condition) {
  if (holds) return;
  halide_error(nullptr, condition);
  std::abort();
}

// The copy pipeline has four dimensions, and takes an unused one as one element thick.
buffer_t WithFourDimensions(buffer_t buffer) {
  for (int d = 0; d < kDimensions; ++d) {
    if (buffer.extent[d] == 0) buffer.extent[d] = 1;
    if (buffer.stride[d] == 0) buffer.stride[d] = 1;
  }
  return buffer;
}

}  // namespace

std::vector<int> IdentityPermutation(int n) {
  std::vector<int> values(n);
  std::iota(values.begin(), values.end(), 0);
  return values;
}

bool internal::IsPermutation(const std::vector<int>& values) {
  const std::vector<int> identity = IdentityPermutation(static_cast<int>(values.size()));
  return std::is_permutation(values.begin(), values.end(), identity.begin());
}

buffer_t internal::MakeBufferT(const void* host, int elem_size, const std::vector<int>& sizes,
                               const std::vector<int>& permutation) {
  RequireShape(sizes.size() <= 4, "sizes.size() <= 4");
  RequireShape(permutation.size() == sizes.size(), "permutation.size() == sizes.size()");
  RequireShape(internal::IsPermutation(permutation), "internal::IsPermutation(permutation)");

  buffer_t buffer = {};
  buffer.host = static_cast<uint8_t*>(const_cast<void*>(host));
  buffer.elem_size = elem_size;
  buffer.host_dirty = true;
  std::copy(sizes.begin(), sizes.end(), buffer.extent);
  uint32_t stride = 1;
  for (size_t i = 0; i < kDimensions; ++i) {
    const size_t dimension = i < permutation.size() ? permutation[i] : i;
    buffer.stride[dimension] = static_cast<int32_t>(stride);
    stride *= buffer.extent[dimension];
  }
  return buffer;
}

bool CopyBufferContents(const buffer_t& src, buffer_t* dst) {
  if (dst == nullptr || src.host == nullptr || dst->host == nullptr) return false;
  if (src.elem_size != dst->elem_size) return false;
  switch (src.elem_size) {
    case 1:
      CopyElements<uint8_t>(src, *dst);
      return true;
    case 2:
      CopyElements<uint16_t>(src, *dst);
      return true;
    case 4:
      CopyElements<uint32_t>(src, *dst);
      return true;
    default:
      return false;
  }
}

bool CopyBufferWithHalide(const buffer_t& src, const buffer_t& dst) {
  buffer_t input = WithFourDimensions(src);
  buffer_t output = WithFourDimensions(dst);
  return pipelines::copy_image_uint8_filter(&input, &output) == 0;
}

bool ResizeBilinear(const buffer_t& src, const buffer_t& dst) {
  if (src.extent[0] == dst.extent[0] && src.extent[1] == dst.extent[1]) {
    return CopyBufferWithHalide(src, dst);
  }
  buffer_t input = src;
  buffer_t output = dst;
  return pipelines::resize_image_bilinear(&input, src.extent[0], src.extent[1], src.extent[2],
                                          dst.extent[0], dst.extent[1], dst.extent[2],
                                          &output) == 0;
}

bool FillBufferWithValue(buffer_t* buffer, uint8_t value, int first_channel) {
  if (buffer == nullptr || buffer->host == nullptr || buffer->elem_size != 1) return false;
  const int width = buffer->extent[0];
  const ptrdiff_t step = buffer->stride[0];
  for (int c = first_channel; c < buffer->extent[2]; ++c) {
    for (int y = 0; y < buffer->extent[1]; ++y) {
      uint8_t* row = ElementAt(*buffer, 0, y, c);
      for (int x = 0; x < width; ++x) row[x * step] = value;
    }
  }
  return true;
}

}  // namespace pictor
