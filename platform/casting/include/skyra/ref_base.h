// Intrusive reference counting: an object lives while a strong reference to it does.
#pragma once

#include <atomic>
#include <memory>
#include <utility>

namespace skyra {

class RefBase {
 public:
  RefBase(const RefBase&) = delete;
  RefBase& operator=(const RefBase&) = delete;

  // `owner` only says who holds the reference.
  void incStrong(const void* owner) const { ++*mStrongCount; }
  void decStrong(const void* owner) const {
    if (--*mStrongCount == 0) delete this;
  }

 protected:
  RefBase() = default;
  virtual ~RefBase() = default;

 private:
  template <typename T>
  friend class wp;

  // Shared with the weak pointers, which may outlive the object.
  const std::shared_ptr<std::atomic<int>> mStrongCount = std::make_shared<std::atomic<int>>(0);
};

// A strong pointer.
template <typename T>
class sp {
 public:
  sp(T* object = nullptr) : mObject(object) {
    if (mObject != nullptr) mObject->incStrong(this);
  }
  sp(const sp& other) : sp(other.mObject) {}
  template <typename Derived>
  sp(const sp<Derived>& other) : sp(other.get()) {}
  sp(sp&& other) noexcept : mObject(std::exchange(other.mObject, nullptr)) {}
  sp& operator=(sp other) noexcept {
    std::swap(mObject, other.mObject);
    return *this;
  }
  ~sp() {
    if (mObject != nullptr) mObject->decStrong(this);
  }

  T* get() const { return mObject; }
  T* operator->() const { return mObject; }
  T& operator*() const { return *mObject; }
  bool operator==(const T* object) const { return mObject == object; }
  bool operator!=(const T* object) const { return mObject != object; }
  void clear() { *this = nullptr; }

 private:
  template <typename U>
  friend class wp;

  T* mObject;
};

// A weak pointer, which does not keep its object alive.
template <typename T>
class wp {
 public:
  wp() = default;
  wp(T* object) : mObject(object), mStrongCount(object->mStrongCount) {}

  // Null once the last strong reference has gone.
  sp<T> promote() const {
    sp<T> strong;
    int count = mStrongCount != nullptr ? mStrongCount->load() : 0;
    while (count > 0 && !mStrongCount->compare_exchange_weak(count, count + 1)) {
    }
    if (count > 0) strong.mObject = mObject;
    return strong;
  }

 private:
  T* mObject = nullptr;
  std::shared_ptr<std::atomic<int>> mStrongCount;
};

}  // namespace skyra
