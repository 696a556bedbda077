// Describing, copying, resizing and filling images that someone else owns.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictor/pipelines/frame/buffer.h"

namespace pictor {

// The element at (x, y, c), counted from the buffer's first element. Checks nothing.
template <typename T = uint8_t>
T* ElementAt(const buffer_t& buffer, ptrdiff_t x, ptrdiff_t y, ptrdiff_t c = 0) {
  return reinterpret_cast<T*>(buffer.host) +
         (x * buffer.stride[0] + y * buffer.stride[1] + c * buffer.stride[2]);
}

// 0, 1, ..., n - 1.
std::vector<int> IdentityPermutation(int n);

namespace internal {

// Whether the values are 0 to n - 1, each once.
bool IsPermutation(const std::vector<int>& values);

buffer_t MakeBufferT(const void* host, int elem_size, const std::vector<int>& sizes,
                     const std::vector<int>& permutation);

}  // namespace internal

// Describes densely stored elements. `permutation` lists the dimensions from the fastest varying to
// the slowest, so sizes {width, height, 4} with {2, 0, 1} is interleaved RGBA. More than four
// sizes, or a `permutation` that is not one of their indices, is fatal.
template <typename T>
buffer_t MakeBufferT(const T* host, const std::vector<int>& sizes,
                     const std::vector<int>& permutation) {
  return internal::MakeBufferT(host, sizeof(T), sizes, permutation);
}

// The same with x fastest, then y, then the channel.
template <typename T>
buffer_t MakeBufferT(const T* host, const std::vector<int>& sizes) {
  return MakeBufferT(host, sizes, IdentityPermutation(static_cast<int>(sizes.size())));
}

// Copies the columns, rows and channels that the two buffers have in common, whatever their
// layouts. False unless both have pixels and the same element size of 1, 2 or 4.
bool CopyBufferContents(const buffer_t& src, buffer_t* dst);

// Copies bytes on all cores. Elements of `dst` that `src` does not have become 255.
bool CopyBufferWithHalide(const buffer_t& src, const buffer_t& dst);

// Scales the bytes of `src` to the size of `dst`; at the same size it copies them.
bool ResizeBilinear(const buffer_t& src, const buffer_t& dst);

// Fills the channels from `first_channel` on. False unless the buffer has pixels of bytes.
bool FillBufferWithValue(buffer_t* buffer, uint8_t value, int first_channel);

}  // namespace pictor
