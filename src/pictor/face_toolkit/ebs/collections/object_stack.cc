#include "pictor/face_toolkit/ebs/collections/object_stack.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(ebs_ObjectStack);

void ebs_ObjectStack::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("arr =  ", &Self::storageE);
  s.field("size = ", &Self::sizeE);
  s.field("look ahead steps = ", &Self::lookAheadStepsE);
  // A stored height outside the storage would let pop hand out elements that do not exist.
  s.afterRead([](Self& self) {
    if (self.sizeE >= 0 && self.sizeE <= self.storageE.size()) return;
    throw ert_Error("%s:\nsize %i does not fit the %i stored elements",
                    "esm_InStream& ebs_ObjectStack::read( esm_InStream& inA )",
                    std::exchange(self.sizeE, 0), self.storageE.size());
  });
  s.equalsDerived();
}

ebs_ObjectStack::~ebs_ObjectStack() {
  if (sizeE == 0) return;
  // The broken balance is reported as the error it is, but not thrown: a destructor that throws
  // would end the process. Destruction goes on and releases the storage.
  const ert_Error report(
      "ebs_ObjectStack::~ebs_ObjectStack():\nStack is not empty at destruction.\nThis can be an "
      "indiaction for a stack leak.\nPlease check the code where this instance was used.\n");
  ert_printMessage("%s", report.message());
}

ebs_ObjectRef& ebs_ObjectStack::push() {
  if (sizeE == storageE.size()) storageE.append();
  return storageE.at(sizeE++);
}

ebs_Object& ebs_ObjectStack::push(const ebs_ClassId& classId) {
  ebs_ObjectRef& top = push();
  const int32_t searchEnd = sizeE + std::clamp(lookAheadStepsE, 0, storageE.size() - sizeE);
  for (int32_t i = sizeE - 1; i < searchEnd; ++i) {
    ebs_Object* waiting = storageE[i].get();
    if (waiting && ebs_isKindOf(*waiting, classId)) {
      std::swap(top, storageE[i]);
      return *waiting;
    }
  }
  return top.create(classId);
}

ebs_ObjectRef& ebs_ObjectStack::pop() {
  if (sizeE == 0) throw ert_Error("%s:\nStack is empty.", "ebs_ObjectRef& ebs_ObjectStack::pop()");
  return storageE.at(--sizeE);
}

// A negative count is refused with the same error: it would raise the height past the elements
// that were pushed, and later pops would hand out elements that no push prepared.
void ebs_ObjectStack::pop(int32_t count) {
  if (count < 0 || count > sizeE) {
    throw ert_Error("%s:\nStack size (%i) is smaller than sizeA (%i).",
                    "void ebs_ObjectStack::pop( int32 sizeA )", sizeE, count);
  }
  sizeE -= count;
}

void ebs_ObjectStack::clear() {
  storageE.clear();
  sizeE = 0;
}

}  // namespace pictor
