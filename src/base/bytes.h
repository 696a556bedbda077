// Reading and writing stored bytes: unaligned little-endian access and a bounds-checked reader.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace base {

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "Stored records are read in host order");

template <typename T>
T LoadLittleEndian(const void* bytes) {
  static_assert(std::is_trivially_copyable_v<T>);
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

template <typename T>
T LoadBigEndian(const void* bytes) {
  const auto* first = static_cast<const char*>(bytes);
  char reversed[sizeof(T)];
  std::reverse_copy(first, first + sizeof(T), reversed);
  return LoadLittleEndian<T>(reversed);
}

template <typename T>
void StoreLittleEndian(const T& value, void* bytes) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::memcpy(bytes, &value, sizeof value);
}

template <typename T>
void AppendLittleEndian(const T& value, std::string* bytes) {
  static_assert(std::is_trivially_copyable_v<T>);
  bytes->append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Walks through bytes that it does not own. An operation that would pass the end returns false and
// changes nothing. Counts are 64 bits wide, so a negative one from a file simply does not fit.
class ByteReader {
 public:
  explicit ByteReader(std::string_view bytes) : bytes_(bytes) {}
  ByteReader(const void* data, size_t size) : bytes_(static_cast<const char*>(data), size) {}

  size_t position() const { return position_; }
  size_t remaining() const { return bytes_.size() - position_; }
  bool AtEnd() const { return remaining() == 0; }
  std::string_view rest() const { return bytes_.substr(position_); }

  // Whether `count` elements of `element_size` bytes are left.
  bool Has(uint64_t count, size_t element_size = 1) const {
    return element_size == 0 || count <= remaining() / element_size;
  }

  bool Seek(uint64_t position) {
    if (position > bytes_.size()) return false;
    position_ = position;
    return true;
  }

  bool Skip(uint64_t size) { return Has(size) && Seek(position_ + size); }

  // Views the next `size` bytes without copying them.
  bool ReadBytes(uint64_t size, std::string_view* view) {
    if (!Has(size)) return false;
    *view = bytes_.substr(position_, size);
    position_ += size;
    return true;
  }

  template <typename T>
  bool Read(T* value) {
    return ReadArray(1, value);
  }

  template <typename T>
  bool ReadArray(uint64_t count, T* values) {
    static_assert(std::is_trivially_copyable_v<T> && !std::is_same_v<T, bool>);
    if (!Has(count, sizeof(T))) return false;
    if (count > 0) std::memcpy(values, bytes_.data() + position_, count * sizeof(T));
    position_ += count * sizeof(T);
    return true;
  }

  // The count is checked before anything is allocated.
  template <typename T>
  bool ReadVector(uint64_t count, std::vector<T>* values) {
    if (!Has(count, sizeof(T))) return false;
    values->resize(count);
    return ReadArray(count, values->data());
  }

 private:
  std::string_view bytes_;
  size_t position_ = 0;
};

}  // namespace base
