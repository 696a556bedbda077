// What a pipeline states about each of its buffer arguments: name, element type, the region that it
// needs and the descriptor fields that it fixes. RunPipeline() derives all checks from this.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <type_traits>

#include "pictor/pipelines/frame/buffer.h"
#include "pictor/pipelines/frame/interval.h"
#include "pictor/pipelines/frame/view.h"

namespace pictor::pipelines {

struct ElementType {
  const char* name;
  int size;
};

constexpr ElementType TypeOf(uint8_t) { return {"uint8", 1}; }
constexpr ElementType TypeOf(uint16_t) { return {"uint16", 2}; }
constexpr ElementType TypeOf(int16_t) { return {"int16", 2}; }
constexpr ElementType TypeOf(int32_t) { return {"int32", 4}; }
constexpr ElementType TypeOf(float) { return {"float32", 4}; }

class BufferArgument {
 public:
  // The descriptor as the caller passed it; all zeros for a null pointer, so that a pipeline can
  // work out its regions before anything has been checked.
  Interval range(int dimension) const {
    return Interval::Sized(passed_.min[dimension], passed_.extent[dimension]);
  }
  int extent(int dimension) const { return passed_.extent[dimension]; }
  int stride(int dimension) const { return passed_.stride[dimension]; }

  // The required region, one range for each dimension that the pipeline uses.
  BufferArgument& Needs(std::initializer_list<Interval> region);
  BufferArgument& FixStride(int dimension, int stride);
  BufferArgument& FixMin(int dimension, int min);
  // Fixes the minimum and the extent.
  BufferArgument& FixRange(int dimension, Interval range);
  // The elements of a row lie side by side.
  BufferArgument& DenseRows() { return FixStride(0, 1); }

  const char* name() const { return name_; }
  bool IsBoundsQuery() const { return passed_.host == nullptr && passed_.dev == 0; }

  // Writes the required region, densely laid out, into the caller's descriptor.
  void AnswerQuery() const;

  // Each check reports its first failure through the runtime and returns its code, or returns 0.
  int CheckNotNull() const;
  int CheckQueryIsAnswerable() const;
  int CheckElementSize() const;
  int CheckAccess() const;
  int CheckConstraints() const;
  int CheckSizes() const;
  int CheckHostMemory() const;

 protected:
  BufferArgument(const char* role, const char* name, ElementType type, buffer_t* buffer);

  uint8_t* host() const { return passed_.host; }
  Layout layout() const;

 private:
  struct Dimension {
    Interval required;
    std::optional<int> stride;
    std::optional<int> min;
    std::optional<int> extent;

    // The required range with the fixed fields put in.
    Interval Constrained() const {
      return Interval::Sized(min.value_or(required.first), extent.value_or(required.extent()));
    }
  };

  std::string Label() const;
  int CheckField(const char* field, int dimension, int found, std::optional<int> fixed) const;

  const char* role_;
  const char* name_;
  ElementType type_;
  buffer_t* buffer_;
  buffer_t passed_;
  int rank_ = 0;
  std::array<Dimension, kMaxDimensions> dimensions_;
};

// A buffer argument with elements of type T, which is const for an input.
template <class T>
class TypedArgument : public BufferArgument {
 public:
  TypedArgument(const char* name, buffer_t* buffer)
      : BufferArgument(std::is_const_v<T> ? "Input" : "Output", name, TypeOf(T{}), buffer) {}

  // The pixels. For the production step only, after the checks have passed.
  View<T> view() const { return {reinterpret_cast<T*>(host()), layout()}; }
};

template <class T>
using Input = TypedArgument<const T>;
template <class T>
using Output = TypedArgument<T>;

}  // namespace pictor::pipelines
