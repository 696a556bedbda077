#include "pictor/face_toolkit/ebs/collections/object_arr.h"

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(ebs_ObjectArr);

void ebs_ObjectArr::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeContent, &Self::readContent);
  const auto cloneObjects = [](Self& self, const ebs_ObjectCollection& source) {
    self.assign(source, ebs_CLONE_OBJECTS);
  };
  s.assignFrom<Self>(cloneObjects);
  s.assignFrom<ebs_ObjectList>(cloneObjects);
  s.tightConvertText();
}

void ebs_ObjectArr::size(int32_t count, bool keep) {
  for (int32_t i = count; i >= 0 && i < size(); ++i) (*this)[i].release();
  ert_TmplArr::size(count, keep);
}

// These build the new elements aside: the source may be this array or one of its objects.

void ebs_ObjectArr::assign(const ebs_ObjectCollection& source, int32_t mode) {
  if (&source == this) return;
  ert_TmplArr<int32_t> all(source.size());
  for (int32_t i = 0; i < all.size(); ++i) all[i] = i;
  select(source, all, mode);
}

void ebs_ObjectArr::select(const ebs_ObjectCollection& source, const ert_TmplArr<int32_t>& indices,
                           int32_t mode) {
  if (mode != ebs_CLONE_OBJECTS && mode != ebs_SHARE_OBJECTS) {
    size(indices.size());
    return;
  }
  ert_TmplArr<ebs_ObjectRef> selected(indices.size());
  for (int32_t i = 0; i < indices.size(); ++i) selected[i] = takeElement(source, indices[i], mode);
  swap(selected);
}

ebs_Object& ebs_ObjectArr::copy(const ebs_Object& object) {
  const auto& source = ebs_copySource<Self>(object);
  ert_TmplArr<ebs_ObjectRef> copies(source.size());
  for (int32_t i = 0; i < source.size(); ++i) copies[i].setCopy(source[i].get());
  swap(copies);
  return *this;
}

void ebs_ObjectArr::create(const ebs_ClassId& classId) {
  for (ebs_ObjectRef& element : *this) element.create(classId);
}

ebs_ObjectRef& ebs_ObjectArr::append(ebs_ObjectRef element) {
  exactFit(false);
  return ert_TmplArr::append(std::move(element));
}

bool ebs_ObjectArr::equals(const ebs_Object& other) const {
  return equalElements(ebs_cast<Self>(&other));
}

void ebs_ObjectArr::setAt(int32_t position, const ebs_Object& value) {
  ebs_ObjectRef& element = at(position);
  if (element && element->classId() == value.classId()) {
    element->assignFrom(value);
  } else {
    element = value;
  }
}

void ebs_ObjectArr::writeContent(esm_OutStream& out) const {
  out.field("size = ", size());
  for (const ebs_ObjectRef& element : *this) out.field("", element);
}

void ebs_ObjectArr::readContent(esm_InStream& in) {
  if (!in.isText() || in.match("size =")) {
    size(in.readCount());
    for (ebs_ObjectRef& element : *this) in >> element;
    return;
  }
  size(0);
  const char* terminator = in.match("{") ? "}" : "end_of_list";
  while (!in.matchOrEnd(terminator)) in >> append();
}

}  // namespace pictor
