// The holder of one object or none, as classes store it in their fields and containers.
#pragma once

#include <utility>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class ebs_ObjectFRef;

// Copying a reference clones its object; moving it and `share` do not.
class ebs_ObjectRef {
 public:
  ebs_ObjectRef() = default;

  // A new default object of the class.
  explicit ebs_ObjectRef(const ebs_ClassId& classId) { create(classId); }

  // A clone of the object.
  ebs_ObjectRef(const ebs_Object& object) : targetE(object.clone()) {}
  ebs_ObjectRef& operator=(const ebs_Object& object) { return share(object.clone()); }

  ebs_ObjectRef(const ebs_ObjectRef& other) { setClone(other.get()); }
  ebs_ObjectRef& operator=(const ebs_ObjectRef& other);
  ebs_ObjectRef(ebs_ObjectRef&&) noexcept = default;
  ebs_ObjectRef& operator=(ebs_ObjectRef&&) noexcept = default;

  // A clone of the file reference's object, which is loaded for it; or nothing.
  ebs_ObjectRef& operator=(const ebs_ObjectFRef& fileRef);

  static const ebs_ClassId& classId();

  // Holds a clone of the object, or nothing for null.
  ebs_ObjectRef& setClone(const ebs_Object* object);

  // Holds a new object of the same class made by its `copy`, or nothing for null.
  ebs_ObjectRef& setCopy(const ebs_Object* object);

  // Holds the very object.
  ebs_ObjectRef& share(ebs_ObjectPtr target) {
    targetE = std::move(target);
    return *this;
  }

  // Holds a new default object and returns it.
  ebs_Object& create(const ebs_ClassId& classId) { return *targetE.create(classId); }

  template <class T>
  T& create() {
    return *share(ert_make<T>()).template as<T>();
  }

  void release() { targetE.release(); }
  bool empty() const { return !targetE; }
  explicit operator bool() const { return !empty(); }

  const ebs_ObjectPtr& ptr() const { return targetE; }

  // The object, or null.
  ebs_Object* get() { return targetE.get(); }
  const ebs_Object* get() const { return targetE.get(); }

  // The object as a T; null when there is none or it is of another class.
  template <class T>
  T* as() {
    return ebs_cast<T>(get());
  }
  template <class T>
  const T* as() const {
    return ebs_cast<T>(get());
  }

  // The object; these throw when there is none or it is of another class.
  ebs_Object& object(const ebs_ClassId& classId);
  const ebs_Object& object(const ebs_ClassId& classId) const;

  template <class T = ebs_Object>
  T& object() {
    return ebs_checkedCast<T>(object(T::staticClassId()));
  }
  template <class T = ebs_Object>
  const T& object() const {
    return ebs_checkedCast<T>(object(T::staticClassId()));
  }

  ebs_Object& operator*() { return object(); }
  const ebs_Object& operator*() const { return object(); }
  ebs_Object* operator->() { return &object(); }
  const ebs_Object* operator->() const { return &object(); }

  // Pass the call on to the object, if there is one.
  void resolveFileRefs();
  void releaseBuffers();

  // Equal when both hold the same object, equal objects or none.
  bool operator==(const ebs_ObjectRef& other) const;
  bool operator==(const ebs_Object& object) const { return targetE && *targetE == object; }

  // Text has "ebs_ObjectRef to " and the object or "NULL "; binary a header, a presence flag and
  // the object.
  void write(esm_OutStream& out) const;

  // Also accepts a bare object, a file reference and, in text, a bare "NULL" or a quoted file name,
  // whose file is read at once.
  void read(esm_InStream& in);

  // Reads the file as a reference.
  void loadFile(const ert_String& file);

 private:
  void readWrapped(esm_InStream& in);

  ebs_ObjectPtr targetE;
};

// Whether two holders' objects are both absent, the same or equal.
bool ebs_sameOrEqual(const ebs_Object* left, const ebs_Object* right);

}  // namespace pictor
