#include "pictor/face_toolkit/ebs/collections/object_list.h"

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/collections/strings.h"
#include "pictor/face_toolkit/ebs/paths.h"
#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

using References = ert_TmplList<ebs_ObjectRef>;
using FileReferences = ert_TmplList<ebs_ObjectFRef>;

template <class List>
void writeElements(const List& list, esm_OutStream& out) {
  if (!out.isText()) out << list.size();
  for (const auto& element : list) out.label("\n") << element;
  out.label("\nend_of_list\n");
}

template <class List>
void readElements(List& list, esm_InStream& in) {
  list.clear();
  if (!in.isText()) {
    for (int32_t left = in.readCount(); left > 0; --left) in >> list.append();
  } else if (in.match("load")) {
    list.readFile(ebs_locateFile(in.value<ebs_String>()));
  } else {
    const bool braced = std::is_same_v<List, ebs_ObjectList> && in.match("{");
    while (!in.matchOrEnd(braced ? "}" : "end_of_list")) in >> list.append();
  }
}

// The reader of a list, which goes by the header that follows: the list's own, another class's, or
// none, in which case file names follow.
template <class List, class ReadNames>
auto readerByHeader(void (List::*readOwnForm)(esm_InStream&), ReadNames readNames) {
  return [=](List& list, esm_InStream& in) {
    const ebs_ClassId& stored = ebs_ClassId::peek(in);
    if (stored.isDerivedFrom(List::staticClassId())) {
      (list.*readOwnForm)(in);
    } else if (stored.isClass()) {
      list.assignFrom(*in.value<ebs_ObjectRef>());
    } else {
      readNames(list, in);
    }
  };
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ebs_ObjectList);

void ebs_ObjectList::describe(ebs_Schema<Self>& s) {
  s.custom(writeElements<Self>, readElements<Self>);
  s.reader(readerByHeader(&Self::readListed, [](Self& self, esm_InStream& in) {
    self.assign(in.value<ebs_ObjectFList>(), ebs_SHARE_OBJECTS);
  }));
  const auto cloneObjects = [](Self& self, const ebs_ObjectCollection& source) {
    self.assign(source, ebs_CLONE_OBJECTS);
  };
  s.assignFrom<ebs_ObjectArr>(cloneObjects);
  s.assignFrom<ebs_ObjectFList>(cloneObjects);
  s.assignFrom<ebs_StringListObj>([](Self& self, const ebs_StringListObj& names) {
    self.assign(ebs_ObjectFList(names), ebs_SHARE_OBJECTS);
  });
  s.tightConvertText();
}

// These build the new elements aside: the source may be one of this list's objects.

void ebs_ObjectList::assign(const ebs_ObjectCollection& source, int32_t mode) {
  if (&source == this) return;
  if (mode != ebs_CLONE_OBJECTS && mode != ebs_SHARE_OBJECTS) {
    size(source.size());
    return;
  }
  References taken;
  for (int32_t i = 0; i < source.size(); ++i) taken.append(takeElement(source, i, mode));
  References::operator=(std::move(taken));
}

ebs_Object& ebs_ObjectList::copy(const ebs_Object& source) {
  References copies;
  for (const ebs_ObjectRef& element : ebs_copySource<Self>(source)) {
    copies.append().setCopy(element.get());
  }
  References::operator=(std::move(copies));
  return *this;
}

bool ebs_ObjectList::equals(const ebs_Object& other) const {
  return equalElements(ebs_cast<Self>(&other));
}

void ebs_ObjectList::setAt(int32_t position, const ebs_Object& value) {
  if (ebs_ObjectRef& element = (*this)[position]) {
    element->assignFrom(value);
  } else {
    element = value;
  }
}

int32_t ebs_ObjectList::identityIndex(const ebs_Object& object) const {
  int32_t position = 0;
  while (position < size() && (*this)[position].get() != &object) ++position;
  return position;
}

EBS_DEFINE_VALUE_CLASS(ebs_ObjectFList);

void ebs_ObjectFList::describe(ebs_Schema<Self>& s) {
  s.custom(writeElements<Self>, readElements<Self>);
  s.reader(readerByHeader(&Self::readListed, [](Self& self, esm_InStream& in) {
    self.referToFiles(in.value<ebs_StringList>(), false);
  }));
  s.assignFrom<ebs_ObjectList>([](Self& self, const ebs_ObjectList& source) {
    FileReferences clones;
    for (const ebs_ObjectRef& element : source) clones.append() = element;
    self.FileReferences::operator=(std::move(clones));
  });
  s.assignFrom<ebs_StringListObj>(
      [](Self& self, const ebs_StringListObj& names) { self.referToFiles(names.listE, true); });
  s.tightConvertText();
}

void ebs_ObjectFList::referToFiles(const ebs_StringList& names, bool normalize) {
  FileReferences files;
  for (ebs_String name : names) {
    if (normalize) name.normalizePath();
    files.append().referToFile(name);
  }
  FileReferences::operator=(std::move(files));
}

ebs_Object& ebs_ObjectFList::copy(const ebs_Object& object) {
  const esm_NestingGuard nesting;
  const auto& source = ebs_copySource<Self>(object);
  if (&source == this) return *this;
  size(source.size());
  for (int32_t i = 0; i < size(); ++i) {
    ebs_ObjectFRef& element = (*this)[i];
    const ebs_Object* model = source[i].get();
    if (model && element.get()) {
      element.get()->copy(*model);
    } else {
      element.share(ebs_ObjectRef().setCopy(model).ptr());
    }
  }
  return *this;
}

bool ebs_ObjectFList::equals(const ebs_Object& other) const {
  return equalElements(ebs_cast<Self>(&other));
}

void ebs_ObjectFList::resolveFileRefs() {
  for (ebs_ObjectFRef& element : *this) element.resolveFileRefs();
}

void ebs_ObjectFList::setAt(int32_t position, const ebs_Object& value) {
  if (ebs_Object* held = (*this)[position].get()) {
    held->assignFrom(value);
  } else {
    (*this)[position] = value;
  }
}

void ebs_ObjectFList::unloadAt(int32_t position, bool recursive) {
  if (!(*this)[position].unload()) Base::unloadAt(position, recursive);
}

}  // namespace pictor
