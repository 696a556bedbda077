// The native objects that a library has handed to Java, so that a handle which was released, or was
// never handed out, is refused instead of followed into freed memory.
//
// A handle is the object's whole address in a long. The set knows each live handle with the type
// of its object, and is read and changed under one lock. Each library links its own copy of this
// module, so each keeps a set of its own.
//
// A call borrows the object as a shared pointer. Releasing the handle takes it out of the set at
// once, so that later calls are refused, but the object is destroyed only when the last call that
// borrowed it lets it go: a release on one thread never frees what another thread is using.
#pragma once

#include <jni.h>

#include <memory>

namespace jni {

class LiveHandles {
 public:
  // Hands Java the object, and returns its handle. A null object gives 0, which is never live.
  template <typename T>
  static jlong Add(std::shared_ptr<T> object) {
    return AddObject(std::move(object), TypeOf<T>());
  }
  template <typename T>
  static jlong Add(std::unique_ptr<T> object) {
    return Add(std::shared_ptr<T>(std::move(object)));
  }

  // The object of a live handle of type T. Null, with a log line that names the operation, for a
  // handle that is not live or names an object of another type.
  template <typename T>
  static std::shared_ptr<T> Find(jlong handle, const char* operation) {
    return std::static_pointer_cast<T>(FindObject(handle, TypeOf<T>(), operation));
  }

  // Takes a live handle of type T out of the set, and gives its object, which is destroyed once
  // neither the result nor any borrower holds it. Null, with a log line, as Find().
  template <typename T>
  static std::shared_ptr<T> Release(jlong handle, const char* operation) {
    return std::static_pointer_cast<T>(ReleaseObject(handle, TypeOf<T>(), operation));
  }

 private:
  using Type = const void*;

  // One address per type within a library.
  template <typename T>
  static Type TypeOf() {
    static constexpr char kTag = 0;
    return &kTag;
  }

  static jlong AddObject(std::shared_ptr<void> object, Type type);
  static std::shared_ptr<void> FindObject(jlong handle, Type type, const char* operation);
  static std::shared_ptr<void> ReleaseObject(jlong handle, Type type, const char* operation);
};

}  // namespace jni
