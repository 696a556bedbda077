#include "pictor/face_toolkit/ebs/collections/collection.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_ABSTRACT_VALUE_CLASS(ebs_ObjectCollection);

void ebs_ObjectCollection::describe(ebs_Schema<Self>&) {}

ebs_Object& ebs_ObjectCollection::requireObject(int32_t index) const {
  if (const ebs_ObjectPtr& held = objectPtr(index)) return *held;
  throw ert_Error("ebs_Object& %s::object( int32 indexA ): element %i holds no object", className(),
                  index);
}

bool ebs_ObjectCollection::holdsKindOf(int32_t position, const ebs_ClassId& classId) const {
  const ebs_ObjectPtr& held = objectPtrAt(position);
  return held && ebs_isKindOf(*held, classId);
}

int32_t ebs_ObjectCollection::count(const ebs_ClassId& classId) const {
  int32_t matches = 0;
  for (int32_t i = 0; i < size(); ++i) matches += holdsKindOf(i, classId);
  return matches;
}

int32_t ebs_ObjectCollection::index(const ebs_ClassId& classId, int32_t number) const {
  int32_t matches = 0;
  for (int32_t i = 0; i < size(); ++i) {
    if (holdsKindOf(i, classId) && matches++ == number) return i;
  }
  return size();
}

int32_t ebs_ObjectCollection::identityIndex(const ebs_Object&) const {
  throw ert_NotImplementedError(
      "int32 ebs_ObjectCollection::index( const ebs_Object& ) const: function is not implemented "
      "in %s",
      className());
}

void ebs_ObjectCollection::unloadAt(int32_t position, bool recursive) {
  auto* nested = recursive ? objectPtrAt(position).as<ebs_ObjectCollection>() : nullptr;
  for (int32_t i = 0; nested && i < nested->size(); ++i) nested->unloadAt(i, true);
}

void ebs_ObjectCollection::resolveFileRefs() {
  for (int32_t i = 0; i < size(); ++i) {
    if (const ebs_ObjectPtr& held = objectPtrAt(i)) held->resolveFileRefs();
  }
}

bool ebs_ObjectCollection::equalElements(const ebs_ObjectCollection* other) const {
  if (!other || other->size() != size()) return false;
  for (int32_t i = 0; i < size(); ++i) {
    if (!ebs_sameOrEqual(objectPtrAt(i).get(), other->objectPtrAt(i).get())) return false;
  }
  return true;
}

ebs_ObjectRef ebs_ObjectCollection::takeElement(const ebs_ObjectCollection& source, int32_t index,
                                                int32_t mode) {
  ebs_ObjectRef element;
  if (mode == ebs_CLONE_OBJECTS) element.setClone(source.objectPtr(index).get());
  if (mode == ebs_SHARE_OBJECTS) element.share(source.objectPtr(index));
  return element;
}

}  // namespace pictor
