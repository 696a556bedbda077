#include "pictor/face_toolkit/ebs/object_ref.h"

#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/esm/file_stream.h"

namespace pictor {
namespace {

void requireClass(const ebs_Object* object, const ebs_ClassId& classId, const char* signature) {
  if (!object) throw ert_Error("%s: cidA = %s no object is referenced", signature, classId.name());
  if (!ebs_isKindOf(*object, classId)) {
    throw ert_Error("%s: cannot cast '%s&' to '%s&'", signature, object->className(),
                    classId.name());
  }
}

}  // namespace

const ebs_ClassId& ebs_ObjectRef::classId() {
  static const ebs_ClassId& record = ebs_classId("ebs_ObjectRef");
  return record;
}

ebs_ObjectRef& ebs_ObjectRef::operator=(const ebs_ObjectRef& other) {
  return this == &other ? *this : setClone(other.get());
}

ebs_ObjectRef& ebs_ObjectRef::operator=(const ebs_ObjectFRef& fileRef) {
  return setClone(fileRef.get());
}

ebs_ObjectRef& ebs_ObjectRef::setClone(const ebs_Object* object) {
  return share(object ? object->clone() : ebs_ObjectPtr());
}

ebs_ObjectRef& ebs_ObjectRef::setCopy(const ebs_Object* object) {
  const esm_NestingGuard nesting;
  ebs_ObjectPtr twin;
  if (object) twin.create(object->classId())->copy(*object);
  return share(twin);
}

ebs_Object& ebs_ObjectRef::object(const ebs_ClassId& classId) {
  requireClass(get(), classId, "ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA )");
  return *targetE;
}

const ebs_Object& ebs_ObjectRef::object(const ebs_ClassId& classId) const {
  requireClass(get(), classId,
               "const ebs_Object& ebs_ObjectRef::object( const ebs_ClassId& cidA ) const");
  return *targetE;
}

void ebs_ObjectRef::resolveFileRefs() {
  if (targetE) targetE->resolveFileRefs();
}

void ebs_ObjectRef::releaseBuffers() {
  if (targetE) targetE->releaseBuffers();
}

bool ebs_ObjectRef::operator==(const ebs_ObjectRef& other) const {
  return ebs_sameOrEqual(get(), other.get());
}

void ebs_ObjectRef::write(esm_OutStream& out) const {
  if (out.isText()) {
    out << "ebs_ObjectRef to " << (targetE ? "" : "NULL ");
  } else {
    out << classId() << !empty();
  }
  if (targetE) targetE->write(out);
}

void ebs_ObjectRef::read(esm_InStream& in) {
  if (in.isText() && in.lookAhead("\"")) {
    loadFile(ebs_locateFile(in.value<ebs_String>(), in.dirName()));
    return;
  }
  if (in.isText() && in.match("NULL")) {
    release();
    return;
  }
  const ebs_ClassId& stored = ebs_ClassId::peek(in);
  if (!stored.isClass()) {
    in.parseError(
        "ebs_ObjectRef& ebs_ObjectRef::read( esm_InStream& inA ):\nCould not detect class "
        "ID.\nUnknown data format.\n...reading:\n%s",
        ebs_readExcerpt(in));
  }
  if (stored == classId()) {
    readWrapped(in);
  } else {
    share(ebs_readInlineObject(in));
  }
}

// The form that `write` produces.
void ebs_ObjectRef::readWrapped(esm_InStream& in) {
  release();
  in.value<ebs_ClassId>();
  const bool present = in.isText() ? !in.label("to").match("NULL") : in.value<bool>();
  if (present) share(ebs_readInlineObject(in));
}

void ebs_ObjectRef::loadFile(const ert_String& file) {
  const esm_NestingGuard nesting;
  esm_InFStream in(file);
  if (in.eof()) {
    release();
  } else {
    read(in);
  }
}

// Two empty holders are equal: otherwise a container with an empty slot would differ from its own
// copy.
bool ebs_sameOrEqual(const ebs_Object* left, const ebs_Object* right) {
  const esm_NestingGuard nesting;
  return left == right || (left && right && *left == *right);
}

}  // namespace pictor
