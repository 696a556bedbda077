#include "pictor/face_toolkit/ebs/object.h"

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/layout.h"
#include "pictor/face_toolkit/ebs/object_ref.h"
#include "pictor/face_toolkit/esm/file_stream.h"
#include "pictor/face_toolkit/esm/mem_stream.h"

namespace pictor {

const ebs_ClassId& ebs_Object::staticClassId() {
  static const ebs_ClassId& record = ebs_classId("ebs_Object");
  return record;
}

ebs_ObjectPtr ebs_Object::clone() const {
  ebs_ObjectPtr twin;
  twin.create(classId())->assignFrom(*this);
  return twin;
}

bool ebs_Object::equals(const ebs_Object& other) const {
  const ebs_ClassId* family = layout() ? layout()->equalityFamily() : nullptr;
  return family ? ebs_isKindOf(other, *family) : classId() == other.classId();
}

void ebs_Object::write(esm_OutStream& out) const { classId().write(out); }

void ebs_Object::read(esm_InStream& in) {
  ebs_ClassId stored;
  try {
    stored.read(in);
  } catch (const ert_Error& error) {
    in.parseError(
        "esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): Error reading class id from "
        "file. Original error message:\n%s",
        className(), error.message());
  }
  if (!stored.isDerivedFrom(staticClassId())) {
    in.parseError(
        "esm_InStream& ebs_Object(%s)::read( esm_InStream& inA ): reading file of class '%s' which "
        "is not an object",
        className(), stored.name());
  }
}

void ebs_Object::readFile(const ert_String& file) {
  const esm_NestingGuard nesting;
  esm_InFStream in(file);
  read(in);
}

void ebs_Object::readText(const ert_String& text) {
  esm_InMemStream in(text.c_str(), text.length() + 1, esm_IO_ASCII);
  read(in);
}

void ebs_Object::writeBytes(ebs_ByteArr& bytes, esm_IOType type) const {
  esm_OutMemStream out(type);
  write(out);
  bytes.assignValues(out.data(), ert_sizeProduct(out.tellp(), 1));
}

void ebs_Object::writeText(ebs_String& text) const {
  esm_OutMemStream out(esm_IO_ASCII);
  write(out);
  text.assign(out.bytes().c_str());
}

void ebs_throwBadCast(const ebs_Object& object, const ebs_ClassId& wanted) {
  throw ert_Error("cannot cast '%s&' to '%s&'", object.className(), wanted.name());
}

void ebs_throwCannotConvert(const ebs_Object& source, const ebs_ClassId& target,
                            ebs_ConvertText spelling, const char* operation) {
  throw ert_Error(
      "%s& %s::%s( const ebs_Object& objectA )%s: cannot convert class '%s&' into '%s&'",
      spelling == ebs_ConvertText::kTightOwnClass ? target.name() : "ebs_Object", target.name(),
      operation, spelling == ebs_ConvertText::kSpaced ? " " : "", source.className(),
      target.name());
}

ebs_ObjectPtr& ebs_ObjectPtr::create(const ebs_ClassId& classId) {
  if (!classId.isDerivedFrom(ebs_Object::staticClassId())) {
    throw ert_Error(
        "ebs_ObjectPtr& ebs_ObjectPtr::create( const ebs_ClassId& classIdA ): '%s' is not derived "
        "from ebs_Object",
        classId.name());
  }
  return *this = ebs_ObjectPtr(adopt(classId.create()));
}

void ebs_ObjectPtr::read(esm_InStream& in) { *this = in.value<ebs_ObjectRef>().ptr(); }

}  // namespace pictor
