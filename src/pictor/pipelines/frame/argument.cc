#include "pictor/pipelines/frame/argument.h"

#include "pictor/pipelines/frame/runtime.h"
#include "pictor/pipelines/frame/status.h"

namespace pictor::pipelines {

BufferArgument::BufferArgument(const char* role, const char* name, ElementType type,
                               buffer_t* buffer)
    : role_(role),
      name_(name),
      type_(type),
      buffer_(buffer),
      passed_(buffer != nullptr ? *buffer : buffer_t{}) {}

BufferArgument& BufferArgument::Needs(std::initializer_list<Interval> region) {
  rank_ = 0;
  for (Interval range : region) dimensions_.at(rank_++).required = range;
  return *this;
}

BufferArgument& BufferArgument::FixStride(int dimension, int stride) {
  dimensions_[dimension].stride = stride;
  return *this;
}

BufferArgument& BufferArgument::FixMin(int dimension, int min) {
  dimensions_[dimension].min = min;
  return *this;
}

BufferArgument& BufferArgument::FixRange(int dimension, Interval range) {
  dimensions_[dimension].extent = range.extent();
  return FixMin(dimension, range.first);
}

void BufferArgument::AnswerQuery() const {
  buffer_->elem_size = type_.size;
  uint32_t dense_stride = 1;  // May wrap: the size check refuses such a buffer in the real call.
  for (int d = 0; d < kMaxDimensions; ++d) {
    const Dimension& dimension = dimensions_[d];
    const Interval range = d < rank_ ? dimension.Constrained() : Interval();
    buffer_->min[d] = range.first;
    buffer_->extent[d] = range.extent();
    buffer_->stride[d] = d < rank_ ? dimension.stride.value_or(static_cast<int>(dense_stride)) : 0;
    dense_stride *= static_cast<uint32_t>(range.extent());
  }
}

int BufferArgument::CheckNotNull() const {
  return buffer_ == nullptr ? halide_error_buffer_argument_is_null(nullptr, name_) : kSuccess;
}

int BufferArgument::CheckQueryIsAnswerable() const {
  if (!IsBoundsQuery()) return kSuccess;
  for (int d = 0; d < rank_; ++d) {
    const Interval required = dimensions_[d].required;
    const Interval constrained = dimensions_[d].Constrained();
    if (!constrained.Contains(required)) {
      return halide_error_constraints_make_required_region_smaller(
          nullptr, Label().c_str(), d, constrained.first, constrained.extent(), required.first,
          required.extent());
    }
  }
  return kSuccess;
}

int BufferArgument::CheckElementSize() const {
  if (passed_.elem_size == type_.size) return kSuccess;
  return halide_error_bad_elem_size(nullptr, Label().c_str(), type_.name, passed_.elem_size,
                                    type_.size);
}

int BufferArgument::CheckAccess() const {
  for (int d = 0; d < rank_; ++d) {
    const Interval required = dimensions_[d].required;
    const Interval held = range(d);
    if (!held.Contains(required)) {
      return halide_error_access_out_of_bounds(nullptr, Label().c_str(), d, required.first,
                                               required.last, held.first, held.last);
    }
  }
  return kSuccess;
}

int BufferArgument::CheckConstraints() const {
  for (int d = 0; d < rank_; ++d) {
    RETURN_IF_FAILED(CheckField("stride", d, passed_.stride[d], dimensions_[d].stride));
    RETURN_IF_FAILED(CheckField("min", d, passed_.min[d], dimensions_[d].min));
    RETURN_IF_FAILED(CheckField("extent", d, passed_.extent[d], dimensions_[d].extent));
  }
  return kSuccess;
}

int BufferArgument::CheckSizes() const {
  int64_t elements = 1;
  for (int d = 0; d < rank_; ++d) {
    const int64_t span = int64_t{stride(d)} * extent(d);
    if (span > kMaxBufferSize) {
      return halide_error_buffer_allocation_too_large(nullptr, name_, span, kMaxBufferSize);
    }
    // A negative product passes; it is held within 32 bits so that the next one cannot overflow.
    elements = std::max(elements, -kMaxBufferSize - 1) * extent(d);
    if (elements > kMaxBufferSize) {
      return halide_error_buffer_extents_too_large(nullptr, name_, elements, kMaxBufferSize);
    }
  }
  return kSuccess;
}

// A descriptor with a device handle but no host pointer is not a bounds query, and every pipeline
// reads and writes host memory only: refusing it keeps a pipeline from dereferencing null.
int BufferArgument::CheckHostMemory() const {
  return passed_.host == nullptr ? halide_error_host_is_null(nullptr, name_) : kSuccess;
}

Layout BufferArgument::layout() const {
  Layout layout;
  for (int d = 0; d < rank_; ++d) {
    layout.min[d] = passed_.min[d];
    layout.stride[d] = passed_.stride[d];
  }
  return layout;
}

std::string BufferArgument::Label() const { return std::string(role_) + " buffer " + name_; }

int BufferArgument::CheckField(const char* field, int dimension, int found,
                               std::optional<int> fixed) const {
  if (!fixed || found == *fixed) return kSuccess;
  const std::string path = std::string(name_) + "." + field + "." + std::to_string(dimension);
  return halide_error_constraint_violated(nullptr, path.c_str(), found,
                                          std::to_string(*fixed).c_str(), *fixed);
}

}  // namespace pictor::pipelines
