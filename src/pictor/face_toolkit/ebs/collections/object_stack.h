// A stack of work objects. Popped objects stay in its storage, for the next push of their class.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"

namespace pictor {

class ebs_ObjectStack : public ebs_Object {
  EBS_CLASS(ebs_ObjectStack, ebs_Object);

 public:
  ebs_ObjectStack() = default;

  // Warns of a leak when pushes and pops were not balanced.
  ~ebs_ObjectStack() override;

  int32_t size() const { return sizeE; }

  // The new top element, with whatever object it held before. It is valid until the next push.
  ebs_ObjectRef& push();

  // An object of the class, or of a derived one, on the new top: a used one if it waits within the
  // look-ahead steps, else a new one. It keeps its address while it is on the stack.
  ebs_Object& push(const ebs_ClassId& classId);

  template <class T>
  T& push() {
    return ebs_checkedCast<T>(push(T::staticClassId()));
  }

  // Both throw when the stack is too low.
  ebs_ObjectRef& pop();
  void pop(int32_t count);

  void clear() override;
  void resolveFileRefs() override { storageE.resolveFileRefs(); }

  // How many elements above the top a push searches.
  int32_t lookAheadStepsE = 8;

 private:
  ebs_ObjectArr storageE;
  int32_t sizeE = 0;
};

// Pops, at the end of a scope, whatever was pushed within it.
class ebs_StackScope {
 public:
  explicit ebs_StackScope(ebs_ObjectStack& stack) : stackE(stack), sizeE(stack.size()) {}
  ~ebs_StackScope() {
    if (stackE.size() > sizeE) stackE.pop(stackE.size() - sizeE);
  }
  ebs_StackScope(const ebs_StackScope&) = delete;
  ebs_StackScope& operator=(const ebs_StackScope&) = delete;

 private:
  ebs_ObjectStack& stackE;
  int32_t sizeE;
};

}  // namespace pictor
