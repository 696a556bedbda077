#include "vocalis/network/config/tav_matrix.h"

#include <limits>

#include "base/logging.h"
#include "vocalis/network/quantization/quantization.h"

namespace tav {
namespace {

using speech_data::Absent;

// The stored form of one matrix.
struct SerializedTavMatrix final : speech_data::DataStruct {
  static const speech_data::Schema<SerializedTavMatrix>& schema() {
    using S = SerializedTavMatrix;
    static const auto* const schema = [] {
      auto* s = new speech_data::Schema<S>("SerializedTavMatrix");
      s->Scalar<int16_t>(1, "version", &S::version, 0)
          .Scalar<uint32_t>(253, "values_size", &S::values_size, 0)
          .Required()
          .Array<uint8_t>(
              2, "values", &S::values, [](const S& m) { return m.values_size; }, {"values_size"},
              Absent::kRequired)
          .Scalar<int32_t>(3, "storage_type", &S::storage_type, 0)
          .Required()
          .Scalar<float>(4, "range_min", &S::range_min, 0)
          .Scalar<float>(5, "range_max", &S::range_max, 0)
          .Scalar<int32_t>(6, "layout", &S::layout, 0);
      return s;
    }();
    return *schema;
  }

  bool Read(speech_data::InputStream* in) override { return schema().Read(*this, in); }
  bool Write(speech_data::OutputStream* out) const override { return schema().Write(*this, out); }

  int16_t version = 0;
  uint32_t values_size = 0;
  speech_data::AlignedArray<uint8_t> values;
  int32_t storage_type = TYPE_FLOAT;
  float range_min = 0;
  float range_max = 0;
  int32_t layout = 0;
};

// A zeroed buffer for `count` elements of `element_size` bytes, none for 0. Memory running out
// here ends the process, as for every other buffer of the engine.
speech_data::AlignedArray<uint8_t> AllocateValues(int64_t count, size_t element_size) {
  speech_data::AlignedArray<uint8_t> buffer;
  if (count == 0) return buffer;
  buffer.Allocate(count * element_size);
  const uint8_t* values = buffer.get();
  CHECK_NOTNULL(values);
  return buffer;
}

}  // namespace

void TavMatrix::Bind(Extent dim0, Extent dim1) {
  dim0_ = std::move(dim0);
  dim1_ = std::move(dim1);
}

bool TavMatrix::ReallocateValues() {
  const int64_t count = size();
  const size_t element_size = StorageTypeSize(storage_type_);
  values_.reset();
  // The shape comes from the layer's fields, which a damaged file can make negative or too large
  // to count in 32 bits: sized as they stand, the buffer would be a wrapped, too small one.
  if (!speech_data::IsAllocatableCount(count, element_size)) return false;
  values_ = AllocateValues(count, element_size);
  return true;
}

bool TavMatrix::ReadFrom(speech_data::InputStream* in) {
  if (has_values()) return false;
  SerializedTavMatrix stored;
  if (!stored.Read(in) || stored.version != 0) return false;
  if (stored.storage_type != TYPE_FLOAT && stored.storage_type != TYPE_UINT8) {
    speech_data::LogError("Unknown storage type %d", stored.storage_type);
    return false;
  }
  const auto type = static_cast<StorageType>(stored.storage_type);
  // The shape comes from the layer's fields, whose product may be negative or too large to count
  // in bytes.
  const int64_t count = size();
  const int64_t element_size = StorageTypeSize(type);
  if (count < 0 || count > std::numeric_limits<int64_t>::max() / element_size ||
      int64_t{stored.values_size} != count * element_size) {
    return false;
  }
  storage_type_ = type;
  range_min = stored.range_min;
  range_max = stored.range_max;
  layout = stored.layout;
  values_ = std::move(stored.values);
  return true;
}

bool TavMatrix::WriteTo(speech_data::OutputStream* out) const {
  SerializedTavMatrix stored;
  stored.values_size = size() * StorageTypeSize(storage_type_);
  stored.storage_type = storage_type_;
  stored.range_min = range_min;
  stored.range_max = range_max;
  stored.layout = layout;
  // Lent for the write: the stored form only borrows the values.
  auto& values = const_cast<speech_data::AlignedArray<uint8_t>&>(values_);
  stored.values = std::move(values);
  const bool written = stored.Write(out);
  values = std::move(stored.values);
  return written;
}

void TavMatrix::ConvertToFloat(const Converter& convert) {
  const int64_t count = size();
  // A shape read again after the values may ask for more than they hold; such a matrix stays as
  // it is, and the layer that it belongs to is refused when the network is built.
  if (storage_type_ != TYPE_UINT8 || !holds(count)) return;
  // Four bytes for each one held may no longer count in 32 bits; the matrix then stays as it is.
  if (!speech_data::IsAllocatableCount(count, sizeof(float))) return;
  speech_data::AlignedArray<uint8_t> floats = AllocateValues(count, sizeof(float));
  convert(*this, reinterpret_cast<float*>(floats.get()));
  values_ = std::move(floats);
  storage_type_ = TYPE_FLOAT;
}

void DequantizeToFloat(const TavMatrix& matrix, float* out) {
  tav::Dequantize(matrix.bytes(), matrix.size(), matrix.range_min, matrix.range_max, out);
}

}  // namespace tav
