#include "pictor/face_toolkit/enn/samples.h"

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/ets/linear/matrices.h"

namespace pictor {
namespace {

constexpr const char* kGetElement =
    "const ebs_Object& enn_getElement( const ebs_Object& arrA, int32 indexA )";

// The array as a T when it is exactly of that class.
template <class T>
const T* exactly(const ebs_Object& samples) {
  return samples.classId() == T::staticClassId() ? ebs_cast<T>(&samples) : nullptr;
}

[[noreturn]] void throwUnknownArray(const ebs_Object& samples) {
  throw ert_Error("%s:\narrA (%s) is not a recognized array type", kGetElement,
                  samples.className());
}

// An entry of an object array or list may hold no object, which has no sample to give.
const ebs_Object& objectOf(const ebs_ObjectRef& entry, int32_t index) {
  if (!entry.get()) throw ert_Error("%s:\nelement %i of the array is empty", kGetElement, index);
  return *entry.get();
}

}  // namespace

int32_t enn_sampleCount(const ebs_Object& samples) {
  if (const auto* arrays = exactly<ebs_FloatArrArr>(samples)) return arrays->size();
  if (const auto* list = exactly<ebs_ObjectList>(samples)) return list->size();
  if (const auto* objects = exactly<ebs_ObjectArr>(samples)) return objects->size();
  if (const auto* vectors = exactly<ets_FloatVecArr>(samples)) return vectors->size();
  throwUnknownArray(samples);
}

const ebs_Object& enn_getElement(const ebs_Object& samples, int32_t index) {
  const int32_t count = enn_sampleCount(samples);
  if (index < 0 || index >= count) {
    throw ert_Error("%s:\nindexA '%i' is outside the array of %i elements", kGetElement, index,
                    count);
  }
  if (const auto* arrays = exactly<ebs_FloatArrArr>(samples)) return (*arrays)[index];
  if (const auto* list = exactly<ebs_ObjectList>(samples)) return objectOf((*list)[index], index);
  if (const auto* objects = exactly<ebs_ObjectArr>(samples)) {
    return objectOf((*objects)[index], index);
  }
  return (*exactly<ets_FloatVecArr>(samples))[index];
}

const ebs_FloatArr& enn_floatInput(const ebs_Object& input, const char* signature) {
  const auto* values = ebs_cast<ebs_FloatArr>(&input);
  if (!values) throw ert_Error("%sinObjA '%s' mut be ebs_FloatArr", signature, input.className());
  return *values;
}

}  // namespace pictor
