// The root of the toolkit's classes, the counted pointer to any object, and checked casts.
//
// A class opens with EBS_CLASS and lists its stored members once, in `describe` (schema.h). From
// that it gets its identity, both stream forms, assignment, cloning and creation by id.
// docs/face-toolkit.md shows how.
#pragma once

#include <cstdint>
#include <type_traits>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ert/ptr.h"

namespace pictor {

class ebs_ByteArr;
class ebs_Layout;
class ebs_ObjectPtr;
class ebs_String;
class ert_String;
enum esm_IOType : int32_t;

template <class T>
class ebs_Schema;

class ebs_Object : public ert_RefCounter {
 public:
  static const ebs_ClassId& staticClassId();
  virtual const ebs_ClassId& classId() const = 0;
  const char* className() const { return classId().name(); }

  // Class-checked assignment: the other object must be of this class, derived from it, or of a
  // class that this one converts from; otherwise the "cannot convert class" error is thrown.
  virtual ebs_Object& operator=(const ebs_Object&) { return *this; }

  // The same under a name. Use it through a reference to a base class, where `=` would pick the
  // base's own typed assignment and copy only the base's part.
  void assignFrom(const ebs_Object& other) { *this = other; }

  // The assignment that containers use. Collections make it deep.
  virtual ebs_Object& copy(const ebs_Object& other) { return *this = other; }

  // A new object of the same class, assigned from this one. Throws if the class is not creatable.
  virtual ebs_ObjectPtr clone() const;

  // Unless a class says otherwise, this compares the classes alone.
  virtual bool equals(const ebs_Object& other) const;
  bool operator==(const ebs_Object& other) const { return equals(other); }
  bool operator!=(const ebs_Object& other) const { return !equals(other); }

  // The class header, then each class's part from the base down. Reading accepts the header of any
  // object class: whoever must know the class peeks first. A failed read leaves the object valid
  // but partly read.
  virtual void write(esm_OutStream& out) const;
  virtual void read(esm_InStream& in);

  // Loads what is referred to by file name, so that it is written inline from now on.
  virtual void resolveFileRefs() {}

  // Resets the contents.
  virtual void clear() {}

  // Frees working memory.
  virtual void releaseBuffers() {}

  // Reads from a file, whose form is detected, or from a text.
  void readFile(const ert_String& file);
  void readText(const ert_String& text);

  void writeBytes(ebs_ByteArr& bytes, esm_IOType type) const;
  void writeText(ebs_String& text) const;

 protected:
  ebs_Object() = default;
  ebs_Object(const ebs_Object&) = default;

  // The member list of a class and of an object's own class; the root has none.
  static const ebs_Layout* staticLayout() { return nullptr; }
  virtual const ebs_Layout* layout() const { return nullptr; }
};

// Opens the declaration of a toolkit class whose copies follow its member list: copying takes the
// listed members, leaves all others (the working state) alone and runs the afterAssign hooks. The
// class must declare a default constructor. What follows the macro is private.
#define EBS_CLASS(Class, BaseClass)     \
 public:                                \
  Class(const Class& other);            \
  Class& operator=(const Class& other); \
  EBS_CLASS_MEMBERS(Class, BaseClass, true)

// The same for the interface of a family whose classes assign through it (EBS_ASSIGNS_THROUGH):
// its own assignment, which copies its listed members, is virtual.
#define EBS_INTERFACE_CLASS(Class, BaseClass)   \
 public:                                        \
  Class(const Class& other);                    \
  virtual Class& operator=(const Class& other); \
  EBS_CLASS_MEMBERS(Class, BaseClass, true)

// The same for a class that C++ copies and moves, by the compiler's operations or by its own:
// arrays, images, and small records that are copied often.
#define EBS_VALUE_CLASS(Class, BaseClass) EBS_CLASS_MEMBERS(Class, BaseClass, false)

#define EBS_CLASS_MEMBERS(Class, BaseClass, copiesByList)       \
 public:                                                        \
  using Self = Class;                                           \
  using Base = BaseClass;                                       \
  static const ::pictor::ebs_ClassId& staticClassId();          \
  const ::pictor::ebs_ClassId& classId() const override;        \
  Class& operator=(const ::pictor::ebs_Object& other) override; \
  void write(::pictor::esm_OutStream& out) const override;      \
  void read(::pictor::esm_InStream& in) override;               \
                                                                \
 protected:                                                     \
  static const ::pictor::ebs_Layout* staticLayout();            \
  const ::pictor::ebs_Layout* layout() const override;          \
                                                                \
 private:                                                       \
  friend class ::pictor::ebs_Schema<Class>;                     \
  static void describe(::pictor::ebs_Schema<Class>& s);         \
  void writeListed(::pictor::esm_OutStream& out) const;         \
  void readListed(::pictor::esm_InStream& in);                  \
  [[maybe_unused]] static constexpr bool kCopiesByList = copiesByList

// Declared in the public part of each class of a family whose interface has a virtual assignment
// from its own type, this makes `interface = other` the class-checked assignment, so that an
// object assigned through a reference to the interface takes the other's parameters when the
// classes fit and throws the "cannot convert class" error when they do not. The interface's own
// assignment copies nothing, which is what the classes' copies call for that part.
#define EBS_ASSIGNS_THROUGH(Interface)                    \
  Interface& operator=(const Interface& other) override { \
    assignFrom(other);                                    \
    return *this;                                         \
  }                                                       \
  static_assert(true)

// Whether the class table has the object's class as the given one or derived from it.
inline bool ebs_isKindOf(const ebs_Object& object, const ebs_ClassId& classId) {
  return object.classId().isDerivedFrom(classId);
}

// The object as a T, or null. The table alone does not justify a cast, since it registers some
// classes under a base that they lack.
template <class T>
const T* ebs_cast(const ebs_Object* object) {
  return object && ebs_isKindOf(*object, T::staticClassId()) ? dynamic_cast<const T*>(object)
                                                             : nullptr;
}

template <class T>
T* ebs_cast(ebs_Object* object) {
  return const_cast<T*>(ebs_cast<T>(static_cast<const ebs_Object*>(object)));
}

[[noreturn]] void ebs_throwBadCast(const ebs_Object& object, const ebs_ClassId& wanted);

// The object as a T, or an ert_Error.
template <class T>
const T& ebs_checkedCast(const ebs_Object& object) {
  const T* cast = ebs_cast<T>(&object);
  if (!cast) ebs_throwBadCast(object, T::staticClassId());
  return *cast;
}

template <class T>
T& ebs_checkedCast(ebs_Object& object) {
  return const_cast<T&>(ebs_checkedCast<T>(static_cast<const ebs_Object&>(object)));
}

// The "cannot convert class" error of `target`'s "operator=" or "copy". The spellings differ in the
// blank before the colon, and in the type the signature returns: ebs_Object, or for kTightOwnClass
// the target's own class.
enum class ebs_ConvertText { kSpaced, kTight, kTightOwnClass };
[[noreturn]] void ebs_throwCannotConvert(const ebs_Object& source, const ebs_ClassId& target,
                                         ebs_ConvertText spelling,
                                         const char* operation = "operator=");

// The argument of T's `copy` as a T, or that operation's "cannot convert class" error.
template <class T>
const T& ebs_copySource(const ebs_Object& source) {
  const T* cast = ebs_cast<T>(&source);
  if (!cast) ebs_throwCannotConvert(source, T::staticClassId(), ebs_ConvertText::kTight, "copy");
  return *cast;
}

// Shares any object. ebs_ObjectRef is the holder whose copies are clones.
class ebs_ObjectPtr : public ert_TmplPtr<ebs_Object> {
 public:
  using ert_TmplPtr::ert_TmplPtr;
  ebs_ObjectPtr() = default;
  ebs_ObjectPtr(ert_TmplPtr<ebs_Object> other) : ert_TmplPtr(std::move(other)) {}

  // Points at a new default object of the class; throws when that is no creatable object class.
  ebs_ObjectPtr& create(const ebs_ClassId& classId);

  // The target as a T; null when there is none or it is of another class.
  template <class T>
  T* as() const {
    return ebs_cast<T>(get());
  }

  // Reads whatever ebs_ObjectRef::read accepts.
  void read(esm_InStream& in);
};

}  // namespace pictor
