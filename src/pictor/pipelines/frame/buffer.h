// The image descriptor that the editor, the other imaging modules and the pipelines exchange.
#pragma once

#include <cstdint>

// Describes up to four dimensions of elements in memory that someone else owns. Dimension 0 is x,
// 1 is y and 2 is the channel; an unused dimension has extent 0. The element at (x0, x1, x2, x3)
// lies at host + elem_size * sum((x_d - min[d]) * stride[d]). Start from `buffer_t b = {};`.
struct buffer_t {
  uint64_t dev;   // Device handle. Always 0: no device memory is used.
  uint8_t* host;  // The element at the minima. Null makes a pipeline call a bounds query.
  int32_t extent[4];
  int32_t stride[4];  // In elements, not bytes.
  int32_t min[4];
  int32_t elem_size;  // Bytes per element.
  bool host_dirty;
  bool dev_dirty;
};
