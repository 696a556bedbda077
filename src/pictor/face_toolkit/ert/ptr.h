// The intrusive reference count of toolkit objects and the counted pointer built on it.
//
// Counts are plain integers: an object graph belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

namespace pictor {

// The count starts at 1, which stands for the creator. A counted pointer to a member, a local or a
// static therefore never deletes it; a new object is handed over with ert_make or `adopt`.
class ert_RefCounter {
 public:
  virtual ~ert_RefCounter() = default;

  int32_t refCount() const { return countE; }

 protected:
  ert_RefCounter() = default;
  // The count belongs to the object, not to its value.
  ert_RefCounter(const ert_RefCounter&) noexcept {}
  ert_RefCounter& operator=(const ert_RefCounter&) noexcept { return *this; }

 private:
  template <class T>
  friend class ert_TmplPtr;

  void addRef() const { ++countE; }
  void dropRef() const;

  mutable int32_t countE = 1;
};

// Shares an object that derives from ert_RefCounter. Dereferencing an empty pointer is undefined.
template <class T>
class ert_TmplPtr {
 public:
  ert_TmplPtr() = default;
  ert_TmplPtr(std::nullptr_t) {}

  // Shares an object that has an owner already.
  explicit ert_TmplPtr(T* target) : targetE(target) {
    if (targetE) targetE->addRef();
  }

  ert_TmplPtr(const ert_TmplPtr& other) : ert_TmplPtr(other.targetE) {}
  ert_TmplPtr(ert_TmplPtr&& other) noexcept : targetE(std::exchange(other.targetE, nullptr)) {}

  template <class Derived, std::enable_if_t<std::is_convertible_v<Derived*, T*>, int> = 0>
  ert_TmplPtr(const ert_TmplPtr<Derived>& other) : ert_TmplPtr(other.get()) {}

  ~ert_TmplPtr() { release(); }

  // The new target's count goes up first, as always, but the new target is stored before the old
  // one is released: a destructor that the release runs never finds this pointer still aimed at
  // the object being deleted. Assigning the present target leaves its count as it was.
  ert_TmplPtr& operator=(ert_TmplPtr other) noexcept {
    std::swap(targetE, other.targetE);
    return *this;
  }

  // Takes over the creator's count of an object made with `new`.
  static ert_TmplPtr adopt(T* created) {
    ert_TmplPtr pointer;
    pointer.targetE = created;
    return pointer;
  }

  void assign(T* target) { *this = ert_TmplPtr(target); }

  // Lets go of the target, deleting it when this was its last owner.
  void release() {
    if (T* target = std::exchange(targetE, nullptr)) target->dropRef();
  }

  T* get() const { return targetE; }
  T& operator*() const { return *targetE; }
  T* operator->() const { return targetE; }
  explicit operator bool() const { return targetE != nullptr; }

 private:
  T* targetE = nullptr;
};

// A new object whose only owner is the returned pointer.
template <class T, class... Args>
ert_TmplPtr<T> ert_make(Args&&... args) {
  return ert_TmplPtr<T>::adopt(new T(std::forward<Args>(args)...));
}

}  // namespace pictor
