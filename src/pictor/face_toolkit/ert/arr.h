// The toolkit's growable array.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <new>
#include <type_traits>
#include <utility>

namespace pictor {

[[noreturn]] void ert_throwAllocationError(int64_t count, size_t elementBytes);
[[noreturn]] void ert_throwIndexError(int32_t index, int32_t size);

// The product of two sizes. Throws the allocation error when one is negative or the product does
// not fit an array size.
int32_t ert_sizeProduct(int64_t first, int64_t second);

// A contiguous array that keeps its buffer when it shrinks, so that work arrays stop allocating.
// Copies are deep. Every operation that allocates throws ert_Error when it cannot.
template <class T>
class ert_TmplArr {
 public:
  using value_type = T;
  using iterator = T*;
  using const_iterator = const T*;

  ert_TmplArr() = default;
  explicit ert_TmplArr(int32_t count) { size(count); }
  ert_TmplArr(std::initializer_list<T> values) {
    assignValues(values.begin(), static_cast<int32_t>(values.size()));
  }
  ert_TmplArr(const ert_TmplArr& other) { assignValues(other.dataE, other.sizeE); }
  ert_TmplArr(ert_TmplArr&& other) noexcept { swap(other); }
  ~ert_TmplArr() { release(); }

  ert_TmplArr& operator=(const ert_TmplArr& other) {
    if (this != &other) assignValues(other.dataE, other.sizeE);
    return *this;
  }

  ert_TmplArr& operator=(ert_TmplArr&& other) noexcept {
    ert_TmplArr taken(std::move(other));
    swap(taken);
    return *this;
  }

  int32_t size() const { return sizeE; }
  int32_t capacity() const { return capacityE; }
  // Whether the buffer was allocated here and is freed with the array: set by every reallocation,
  // even one to no elements, and cleared by attach and release.
  bool owned() const { return ownedE; }
  bool empty() const { return sizeE == 0; }

  // Sets the size; a negative one throws, since a stored negative size would reach every loop and
  // copy that trusts size() as a count. Within the capacity all elements stay as they are, also
  // those that come back into use. A new buffer holds zeros or default objects, and the old
  // elements only with `keep`. The new buffer is allocated before the old one goes, also without
  // `keep`: an allocation that fails leaves the array as it was rather than empty.
  void size(int32_t count, bool keep = false) {
    if (needsBuffer(count)) replaceBuffer(allocate(count, true), count, keep);
    sizeE = count;
  }

  // Like size(count), but a new buffer of plain values is not zeroed.
  void sizeForOverwrite(int32_t count) {
    if (needsBuffer(count)) replaceBuffer(allocate(count, false), count, false);
    sizeE = count;
  }

  // Raises the capacity to at least `count`, keeping the elements.
  void reserve(int32_t count) {
    if (count > capacityE) replaceBuffer(allocate(count, true), count, true);
  }

  // In exact-fit mode every change of size reallocates to exactly that size.
  bool exactFit() const { return exactFitE; }
  void exactFit(bool exact) { exactFitE = exact; }

  // Points at the caller's elements without owning them, until the array has to reallocate.
  void attach(T* elements, int32_t count) {
    release();
    dataE = elements;
    sizeE = capacityE = count;
  }

  // Gives up the buffer: size and capacity become 0.
  void release() {
    if (ownedE) delete[] dataE;
    dataE = nullptr;
    sizeE = capacityE = 0;
    ownedE = false;
  }

  T* data() { return dataE; }
  const T* data() const { return dataE; }
  T* begin() { return dataE; }
  const T* begin() const { return dataE; }
  T* end() { return dataE + sizeE; }
  const T* end() const { return dataE + sizeE; }

  // Unchecked access.
  T& operator[](int32_t index) { return dataE[index]; }
  const T& operator[](int32_t index) const { return dataE[index]; }

  // Checked access: throws ert_RangeError.
  T& at(int32_t index) { return dataE[checked(index)]; }
  const T& at(int32_t index) const { return dataE[checked(index)]; }
  T& back() { return at(sizeE - 1); }
  const T& back() const { return at(sizeE - 1); }

  void fill(const T& value) {
    for (T& element : *this) element = value;
  }

  // Becomes a copy of `count` values.
  void assignValues(const T* values, int32_t count) {
    sizeForOverwrite(count);
    if constexpr (std::is_trivially_copyable_v<T>) {
      if (count > 0) std::memmove(dataE, values, sizeof(T) * count);
    } else {
      for (int32_t i = 0; i < count; ++i) dataE[i] = values[i];
    }
  }

  // Adds an element at the end, doubling the capacity when it is used up.
  T& append(T value) {
    if (!exactFitE && sizeE == capacityE) reserve(sizeE == 0 ? 1 : ert_sizeProduct(sizeE, 2));
    size(sizeE + 1, true);
    return dataE[sizeE - 1] = std::move(value);
  }

  // Adds an element in front of the one at `index`, or at the end for the size.
  T& insert(int32_t index, T value) {
    if (index != sizeE) checked(index);
    append(T());
    for (int32_t i = sizeE - 1; i > index; --i) dataE[i] = std::move(dataE[i - 1]);
    return dataE[index] = std::move(value);
  }

  // Removes the element at `index`; the later ones move up.
  void remove(int32_t index) {
    for (int32_t i = checked(index) + 1; i < sizeE; ++i) dataE[i - 1] = std::move(dataE[i]);
    dataE[sizeE - 1] = T();
    size(sizeE - 1, true);
  }

  // The position of the first equal element, or the size.
  int32_t indexOf(const T& value) const {
    int32_t index = 0;
    while (index < sizeE && !(dataE[index] == value)) ++index;
    return index;
  }

  bool sameElements(const ert_TmplArr& other) const {
    if (sizeE != other.sizeE) return false;
    for (int32_t i = 0; i < sizeE; ++i) {
      if (!(dataE[i] == other.dataE[i])) return false;
    }
    return true;
  }

  // Exchanges the buffers; each array keeps its exact-fit mode.
  void swap(ert_TmplArr& other) noexcept {
    std::swap(dataE, other.dataE);
    std::swap(sizeE, other.sizeE);
    std::swap(capacityE, other.capacityE);
    std::swap(ownedE, other.ownedE);
  }

 private:
  int32_t checked(int32_t index) const {
    if (index < 0 || index >= sizeE) ert_throwIndexError(index, sizeE);
    return index;
  }

  bool needsBuffer(int32_t count) const {
    return count < 0 || count > capacityE || (exactFitE && count != capacityE);
  }

  static T* allocate(int32_t count, bool zeroed) {
    if (count == 0) return nullptr;
    T* buffer = nullptr;
    if (count > 0 && static_cast<size_t>(count) <= PTRDIFF_MAX / sizeof(T)) {
      buffer = zeroed ? new (std::nothrow) T[count]() : new (std::nothrow) T[count];
    }
    if (!buffer) ert_throwAllocationError(count, sizeof(T));
    return buffer;
  }

  void replaceBuffer(T* buffer, int32_t count, bool keep) {
    ert_TmplArr grown;
    grown.attach(buffer, count);
    grown.ownedE = true;
    grown.sizeE = !keep ? 0 : sizeE < count ? sizeE : count;
    for (int32_t i = 0; i < grown.sizeE; ++i) buffer[i] = std::move(dataE[i]);
    swap(grown);
  }

  T* dataE = nullptr;
  int32_t sizeE = 0;
  int32_t capacityE = 0;
  bool exactFitE = false;
  bool ownedE = false;
};

}  // namespace pictor
