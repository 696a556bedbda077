// A weight matrix of a network layer: float or 8-bit values, with the range that 8-bit values span.
// It never stores its shape: that is always what its layer's fields say at the moment.
#pragma once

#include <cstdint>
#include <functional>

#include "vocalis/network/encoding/record.h"
#include "vocalis/schemas/network/network_quantization_config.pb.h"

namespace tav {

class TavMatrix {
 public:
  using Extent = std::function<int64_t()>;
  using Converter = std::function<void(const TavMatrix& matrix, float* out)>;

  explicit TavMatrix(StorageType storage_type = TYPE_FLOAT) : storage_type_(storage_type) {}

  // The layer whose fields give the shape must outlive the binding. Each extent reads the layer's
  // field when called, so the owner lives in the extents; the element count is always their
  // product, so it has no function of its own. Each layer record binds its matrices through its
  // own Bind helpers, which ReadFrom and the version upgrade call first.
  void Bind(Extent dim0, Extent dim1);

  int64_t dim0() const { return dim0_ ? dim0_() : 0; }
  int64_t dim1() const { return dim1_ ? dim1_() : 0; }
  int64_t size() const { return dim0() * dim1(); }

  static size_t StorageTypeSize(StorageType type) { return type == TYPE_UINT8 ? 1 : 4; }

  // Zeroed values for the current shape in `storage_type()`; none for an empty shape. A shape that
  // is negative or too large to hold leaves none and returns false; memory running out is fatal.
  bool ReallocateValues();

  // Reads a bound matrix. Fails for a matrix that already holds values, for an unknown storage
  // type, and for a stored size that differs from the bound shape.
  bool ReadFrom(speech_data::InputStream* in);
  bool WriteTo(speech_data::OutputStream* out) const;

  // Turns 8-bit values into floats through `convert`. A matrix that does not hold exactly its
  // shape's 8-bit values, or whose floats could not be counted in 32 bits, is left as it is;
  // memory running out is fatal.
  void ConvertToFloat(const Converter& convert);

  StorageType storage_type() const { return storage_type_; }
  void set_storage_type(StorageType type) { storage_type_ = type; }
  bool has_values() const { return static_cast<bool>(values_); }

  // The elements of its storage type that it holds, whatever its binding says.
  size_t held_count() const { return values_.size() / StorageTypeSize(storage_type_); }

  // Whether it holds values for `count` elements of its storage type, whatever its binding says.
  bool holds(int64_t count) const {
    return count >= 0 && values_.size() == size_t(count) * StorageTypeSize(storage_type_);
  }

  // Null when empty. The values are as many as size().
  const float* floats() const { return reinterpret_cast<const float*>(values_.get()); }
  float* floats() { return reinterpret_cast<float*>(values_.get()); }
  const uint8_t* bytes() const { return values_.get(); }
  uint8_t* bytes() { return values_.get(); }

  float range_min = 0;
  float range_max = 0;
  int32_t layout = 0;  // How the layer arranges the values; carried unchanged.

 private:
  StorageType storage_type_;
  speech_data::AlignedArray<uint8_t> values_;
  Extent dim0_;
  Extent dim1_;
};

// The converter that turns a matrix's 8-bit values back into floats over its range.
void DequantizeToFloat(const TavMatrix& matrix, float* out);

}  // namespace tav
