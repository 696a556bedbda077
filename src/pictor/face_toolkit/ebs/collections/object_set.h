// Objects under int32 identifiers: the store behind a data carrier.
#pragma once

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ert/list.h"

namespace pictor {

// The elements are ordered by identifier and keep their addresses. The collection's `object`,
// `objectPtr` and `classId` take an identifier here.
//
// Copying a set as a set shares its objects; assigning it as an ebs_Object, and so `clone`, clones
// them.
class ebs_ObjectSet : public ebs_ObjectCollection {
  EBS_VALUE_CLASS(ebs_ObjectSet, ebs_ObjectCollection);

 public:
  EBS_ASSIGNS_THROUGH(ebs_ObjectCollection);

  ebs_ObjectSet() = default;
  ebs_ObjectSet(const ebs_ObjectSet& other) : ebs_ObjectSet() { *this = other; }
  ebs_ObjectSet& operator=(const ebs_ObjectSet& other);

  using ebs_ObjectCollection::classId;
  using ebs_ObjectCollection::object;

  int32_t size() const final { return idsE.size(); }
  const ebs_IntArr& ids() const { return idsE; }
  const ebs_ObjectPtr& objectPtrAt(int32_t position) const final {
    return elementsE[position].ptr();
  }

  bool contains(int32_t id) const { return position(id) < size(); }

  // The position of the identifier, or the size.
  int32_t position(int32_t id) const;

  // Adds the identifier with an empty element and returns its position; throws if it is in use.
  int32_t addId(int32_t id);

  // The element of the identifier; throws when there is none.
  ebs_ObjectRef& objectRef(int32_t id);
  const ebs_ObjectRef& objectRef(int32_t id) const;

  // The element of the identifier, added empty if need be.
  ebs_ObjectRef& set(int32_t id);

  // Assigns the value to the identifier's object if that is of the value's class or derived from
  // it; otherwise stores a clone.
  void set(int32_t id, const ebs_Object& value);

  // The identifier's object if it is of the class or derived from it; otherwise a new one there.
  ebs_Object& object(int32_t id, const ebs_ClassId& classId);

  template <class T>
  T& obtain(int32_t id) {
    return ebs_checkedCast<T>(object(id, T::staticClassId()));
  }

  // Does nothing for an absent identifier.
  void remove(int32_t id);

  ebs_Object& copy(const ebs_Object& source) override;
  bool equals(const ebs_Object& other) const override;
  void clear() override;

 protected:
  int32_t positionOf(int32_t id) const override;
  void setAt(int32_t position, const ebs_Object& value) override { elementsE[position] = value; }

 private:
  template <class Take>
  void takeFrom(const ebs_ObjectSet& source, Take take);

  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);

  ebs_IntArr idsE;
  ert_TmplList<ebs_ObjectRef> elementsE;
};

using ebs_ObjectSetPtr = ert_TmplPtr<ebs_ObjectSet>;

}  // namespace pictor
