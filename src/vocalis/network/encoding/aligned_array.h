// An owned array whose first element lies on a 16-byte boundary, as the network records keep their
// values, so that a stored array is read with one bulk copy.
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace speech_data {

inline constexpr size_t kArrayAlignment = 16;

template <typename T>
class AlignedArray {
 public:
  AlignedArray() = default;
  AlignedArray(AlignedArray&& other) noexcept
      : data_(std::exchange(other.data_, nullptr)), size_(std::exchange(other.size_, 0)) {}
  AlignedArray& operator=(AlignedArray&& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    return *this;
  }
  ~AlignedArray() { std::free(data_); }

  // Zeroed room for `count` elements, or null for 0, with zeroed room after them up to `room`
  // elements when that is more. False, and null, when memory runs out.
  bool Allocate(size_t count, size_t room = 0) {
    reset();
    if (count == 0) return true;
    const size_t elements = room > count ? room : count;
    const size_t bytes =
        (elements * sizeof(T) + kArrayAlignment - 1) / kArrayAlignment * kArrayAlignment;
    data_ = static_cast<T*>(std::aligned_alloc(kArrayAlignment, bytes));
    if (data_ == nullptr) return false;
    std::memset(data_, 0, bytes);
    size_ = count;
    return true;
  }

  void reset() {
    std::free(data_);
    data_ = nullptr;
    size_ = 0;
  }

  T* get() const { return data_; }
  // The elements it holds, which the counts of its record may no longer say.
  size_t size() const { return size_; }
  T& operator[](size_t i) const { return data_[i]; }
  explicit operator bool() const { return data_ != nullptr; }

 private:
  T* data_ = nullptr;
  size_t size_ = 0;
};

}  // namespace speech_data
