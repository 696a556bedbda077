// The interface of all containers of objects. An element may hold no object.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

// How a container takes objects from another. Any other mode only sizes it.
inline constexpr int32_t ebs_CLONE_OBJECTS = 0;
inline constexpr int32_t ebs_SHARE_OBJECTS = 1;

// An index is a position, except in ebs_ObjectSet, where it is an identifier. An index that names
// no element throws.
class ebs_ObjectCollection : public ebs_Object {
  EBS_VALUE_CLASS(ebs_ObjectCollection, ebs_Object);

 public:
  // Assignment through this type; each collection makes it its class-checked assignment
  // (EBS_ASSIGNS_THROUGH).
  virtual ebs_ObjectCollection& operator=(const ebs_ObjectCollection&) { return *this; }
  ebs_ObjectCollection() = default;
  ebs_ObjectCollection(const ebs_ObjectCollection&) = default;

  virtual int32_t size() const = 0;

  // The element's object, or none.
  const ebs_ObjectPtr& objectPtr(int32_t index) const { return objectPtrAt(positionOf(index)); }

  // The same by position, in every kind of collection.
  virtual const ebs_ObjectPtr& objectPtrAt(int32_t position) const = 0;

  // The element's object; throws when there is none or it is of another class.
  template <class T = ebs_Object>
  T& object(int32_t index) {
    return ebs_checkedCast<T>(requireObject(index));
  }
  template <class T = ebs_Object>
  const T& object(int32_t index) const {
    return ebs_checkedCast<T>(requireObject(index));
  }

  // The class of the element's object; throws when there is none.
  const ebs_ClassId& classId(int32_t index) const { return requireObject(index).classId(); }

  // Puts a copy of the value into an existing element.
  void set(int32_t index, const ebs_Object& value) { setAt(positionOf(index), value); }

  // The number of objects of the class or derived from it.
  int32_t count(const ebs_ClassId& classId) const;

  // The position of such an object, skipping `number` of them; the size when there are too few.
  int32_t index(const ebs_ClassId& classId, int32_t number = 0) const;

  // The position of the very object, or the size. Only ebs_ObjectList provides it.
  int32_t index(const ebs_Object& object) const { return identityIndex(object); }

  // Drops the element's object if it can be read from its file again. Otherwise, with `recursive`,
  // does so for all elements of an element that is a collection.
  void unload(int32_t index, bool recursive) { unloadAt(positionOf(index), recursive); }

  void resolveFileRefs() override;

 protected:
  virtual int32_t positionOf(int32_t index) const { return index; }
  virtual void setAt(int32_t position, const ebs_Object& value) = 0;
  virtual int32_t identityIndex(const ebs_Object& object) const;
  virtual void unloadAt(int32_t position, bool recursive);

  // Whether the other collection, if any, has equal objects at the same positions.
  bool equalElements(const ebs_ObjectCollection* other) const;

  // A reference to the source's object: a clone, the object itself or, for another mode, nothing.
  static ebs_ObjectRef takeElement(const ebs_ObjectCollection& source, int32_t index, int32_t mode);

 private:
  ebs_Object& requireObject(int32_t index) const;
  bool holdsKindOf(int32_t position, const ebs_ClassId& classId) const;
};

}  // namespace pictor
