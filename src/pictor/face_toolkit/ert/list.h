// The toolkit's list: a sequence whose elements keep their addresses while others come and go.
#pragma once

#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

// Access by index takes constant time and throws ert_RangeError outside the list. Copies are deep.
//
// The elements are held through an array of pointers rather than linked to each other behind a
// cursor: the values, their order and their addresses are the same, access by index needs no walk,
// and no element can be linked into two lists, so the error for that case cannot arise. An index
// outside the list throws, where a walk from the cursor would go round the circle to some other
// element, or on an empty list follow a null link.
template <class T>
class ert_TmplList {
 public:
  template <class Value>
  class Iterator {
   public:
    explicit Iterator(T* const* slot) : slotE(slot) {}
    Value& operator*() const { return **slotE; }
    Iterator& operator++() {
      ++slotE;
      return *this;
    }
    bool operator!=(const Iterator& other) const { return slotE != other.slotE; }

   private:
    T* const* slotE;
  };

  ert_TmplList() = default;
  ert_TmplList(std::initializer_list<T> values) : ert_TmplList() {
    for (const T& value : values) append(value);
  }
  ert_TmplList(const ert_TmplList& other) : ert_TmplList() {
    for (const T& value : other) append(value);
  }
  ert_TmplList(ert_TmplList&& other) noexcept = default;
  ~ert_TmplList() { clear(); }

  ert_TmplList& operator=(const ert_TmplList& other) {
    if (this != &other) *this = ert_TmplList(other);
    return *this;
  }

  ert_TmplList& operator=(ert_TmplList&& other) noexcept {
    ert_TmplList taken(std::move(other));
    elementsE.swap(taken.elementsE);
    return *this;
  }

  int32_t size() const { return elementsE.size(); }
  bool empty() const { return elementsE.empty(); }

  // Appends default elements or removes from the end.
  void size(int32_t count) {
    if (count < 0) ert_throwAllocationError(count, sizeof(T));
    while (size() < count) append();
    while (size() > count) remove(size() - 1);
  }

  T& operator[](int32_t index) { return *elementsE.at(index); }
  const T& operator[](int32_t index) const { return *elementsE.at(index); }
  T& back() { return *elementsE.back(); }
  const T& back() const { return *elementsE.back(); }

  Iterator<T> begin() { return Iterator<T>(elementsE.begin()); }
  Iterator<T> end() { return Iterator<T>(elementsE.end()); }
  Iterator<const T> begin() const { return Iterator<const T>(elementsE.begin()); }
  Iterator<const T> end() const { return Iterator<const T>(elementsE.end()); }

  // Adds an element in front of the one at `index`, or at the end for the size, and returns it.
  T& insert(int32_t index, T value = T()) {
    // The slot comes first, so that no failure can leak the element.
    T*& slot = elementsE.insert(index, nullptr);
    try {
      slot = new T(std::move(value));
    } catch (...) {
      elementsE.remove(index);
      throw;
    }
    return *slot;
  }

  T& append(T value = T()) { return insert(size(), std::move(value)); }

  // Does nothing for an index outside the list.
  void remove(int32_t index) {
    if (index < 0 || index >= size()) return;
    delete elementsE[index];
    elementsE.remove(index);
  }

  void clear() {
    for (T* element : elementsE) delete element;
    elementsE.release();
  }

  // The position of the first equal element, or the size.
  int32_t indexOf(const T& value) const {
    int32_t index = 0;
    while (index < size() && !(*elementsE[index] == value)) ++index;
    return index;
  }

  bool sameElements(const ert_TmplList& other) const {
    if (size() != other.size()) return false;
    for (int32_t i = 0; i < size(); ++i) {
      if (!((*this)[i] == other[i])) return false;
    }
    return true;
  }

 private:
  ert_TmplArr<T*> elementsE;
};

}  // namespace pictor
