#include "pictor/face_toolkit/ebs/collections/strings.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(ebs_StringArr);

void ebs_StringArr::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.custom(&Self::writeContent, &Self::readContent);
}

bool ebs_StringArr::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<Self>(&object);
  return other && sameElements(*other);
}

void ebs_StringArr::writeContent(esm_OutStream& out) const {
  out.field("size = ", size());
  for (const ebs_String& text : *this) out.field("", text);
}

void ebs_StringArr::readContent(esm_InStream& in) {
  if (in.isText() && in.match("{")) {
    size(0);
    while (!in.match("}")) append(in.value<ebs_String>());
    return;
  }
  size(in.label("size =").readCount());
  for (ebs_String& text : *this) in >> text;
}

void ebs_StringList::append(const ebs_StringList& other) {
  // By index and up to the present size, since the other list may be this one.
  for (int32_t i = 0, count = other.size(); i < count; ++i) append(other[i]);
}

void ebs_StringList::write(esm_OutStream& out) const {
  if (!out.isText()) out << int32_t{0} << size();
  out.label("\n");
  for (const ebs_String& text : *this) out.field("", text);
  out.label("end_of_list\n");
}

void ebs_StringList::readBlock(esm_InStream& in) {
  clear();
  if (!in.isText() && in.value<int32_t>() != 0) {
    throw ert_Error(
        "esm_InStream& ebs_StringList::readBlock( esm_InStream& inA ): binary detection failed");
  }
  if (!in.isText() || in.match("size =")) {
    for (int32_t left = in.readCount(); left > 0; --left) append(in.value<ebs_String>());
    return;
  }
  const char* terminator = in.match("{") ? "}" : "end_of_list";
  while (!in.matchOrEnd(terminator)) append(in.value<ebs_String>());
}

void ebs_StringList::readLines(esm_InStream& in) {
  clear();
  while (!in.eof()) {
    ebs_String line;
    line.readLine(in);
    if (!line.empty() || !in.eof()) append(line);
  }
}

EBS_DEFINE_VALUE_CLASS(ebs_StringListObj);

void ebs_StringListObj::describe(ebs_Schema<Self>& s) { s.field("", &Self::listE).suffix(""); }

bool ebs_StringListObj::equals(const ebs_Object& other) const {
  return classId() == other.classId() && listE == ebs_checkedCast<Self>(other).listE;
}

}  // namespace pictor
