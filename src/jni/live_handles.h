// The native objects that a library has handed to Java, so that a handle which was released, or was
// never handed out, is refused instead of followed into freed memory.
//
// A handle is a number that the set hands out once, so that a released handle stays refused even
// when a later object takes the memory of the one it named. The set knows each live handle with the
// type of its object, and is read and changed under one lock. Each library links its own copy of
// this module, so each keeps a set of its own.
//
// A call borrows the object as a shared pointer. Releasing the handle takes it out of the set at
// once, so that later calls are refused, but the object is destroyed only when the last call that
// borrowed it lets it go: a release on one thread never frees what another thread is using.
//
// An object that guards itself is borrowed with Find(). One that does not is borrowed with a turn,
// so that the calls of the application's threads on it take turns: a call that changes the object
// takes the whole turn, and calls that only read it may share one. A release never waits for a
// turn, so releasing during a long call returns at once; the calls still waiting for their turn
// are then refused.
#pragma once

#include <jni.h>

#include <memory>
#include <utility>

namespace jni {

class ObjectTurns;  // The turns of the calls on one object.

class LiveHandles {
  // Holds one object's turn, whole or shared, until it is destroyed.
  class HeldTurn {
   public:
    HeldTurn() = default;
    HeldTurn(std::shared_ptr<ObjectTurns> turns, bool whole)
        : turns_(std::move(turns)), whole_(whole) {}
    HeldTurn(HeldTurn&& other) noexcept = default;
    HeldTurn& operator=(HeldTurn other) noexcept {
      std::swap(turns_, other.turns_);
      std::swap(whole_, other.whole_);
      return *this;
    }
    ~HeldTurn();

   private:
    std::shared_ptr<ObjectTurns> turns_;
    bool whole_ = false;
  };

  struct Borrowed {
    std::shared_ptr<void> object;
    HeldTurn turn;
  };

 public:
  // A call's turn at an object, or none. The object lives at least as long as the turn.
  template <typename T>
  class Turn {
   public:
    Turn() = default;

    T* operator->() const { return object_.get(); }
    T& operator*() const { return *object_; }
    explicit operator bool() const { return object_ != nullptr; }
    // The object, for what must keep it alive beyond the turn.
    const std::shared_ptr<T>& shared() const { return object_; }

   private:
    friend class LiveHandles;
    explicit Turn(Borrowed borrowed)
        : object_(std::static_pointer_cast<T>(std::move(borrowed.object))),
          turn_(std::move(borrowed.turn)) {}

    std::shared_ptr<T> object_;
    HeldTurn turn_;  // Let go before the object, which may be the last owner.
  };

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

  // The object of a live handle of type T, once no other call has a turn at it: for a call that
  // changes it. Empty, with a log line that names the operation, as Find(), and also when the
  // handle was released while the call waited.
  template <typename T>
  static Turn<T> TakeTurn(jlong handle, const char* operation) {
    return Turn<T>(WaitForTurn(handle, TypeOf<T>(), operation, /*whole=*/true));
  }

  // The same for a call that only reads the object: it waits for a call that changes it, but
  // not for others that read.
  template <typename T>
  static Turn<T> ShareTurn(jlong handle, const char* operation) {
    return Turn<T>(WaitForTurn(handle, TypeOf<T>(), operation, /*whole=*/false));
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
  static Borrowed WaitForTurn(jlong handle, Type type, const char* operation, bool whole);
};

}  // namespace jni
