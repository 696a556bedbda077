// Lists of object references and of file references.
//
// Text has a reference on each line and "end_of_list"; binary the size and the references. The
// readers also take `load "file"` behind the header, any object that can be assigned to the list,
// and a bare list of quoted file names.
#pragma once

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ebs/file_ref.h"
#include "pictor/face_toolkit/ert/list.h"

namespace pictor {

class ebs_StringList;

// Copies clone the objects. An ebs_ObjectArr, an ebs_ObjectFList and an ebs_StringListObj of file
// names can be assigned to it. Its text may also have the references in braces.
class ebs_ObjectList : public ebs_ObjectCollection, public ert_TmplList<ebs_ObjectRef> {
  EBS_VALUE_CLASS(ebs_ObjectList, ebs_ObjectCollection);

 public:
  EBS_ASSIGNS_THROUGH(ebs_ObjectCollection);

  ebs_ObjectList() = default;
  explicit ebs_ObjectList(const ebs_Object& source) { *this = source; }

  using ebs_ObjectCollection::classId;
  using ert_TmplList::size;

  int32_t size() const final { return ert_TmplList::size(); }
  const ebs_ObjectPtr& objectPtrAt(int32_t position) const final { return (*this)[position].ptr(); }

  // Becomes the source's objects: ebs_CLONE_OBJECTS or ebs_SHARE_OBJECTS.
  void assign(const ebs_ObjectCollection& source, int32_t mode);

  ebs_Object& copy(const ebs_Object& source) override;
  bool equals(const ebs_Object& other) const override;
  void clear() override { ert_TmplList::clear(); }

 protected:
  void setAt(int32_t position, const ebs_Object& value) override;
  int32_t identityIndex(const ebs_Object& object) const override;
};

// Loads each object when it is first needed. An ebs_ObjectList and an ebs_StringListObj of file
// names can be assigned to it.
class ebs_ObjectFList : public ebs_ObjectCollection, public ert_TmplList<ebs_ObjectFRef> {
  EBS_VALUE_CLASS(ebs_ObjectFList, ebs_ObjectCollection);

 public:
  EBS_ASSIGNS_THROUGH(ebs_ObjectCollection);

  ebs_ObjectFList() = default;
  explicit ebs_ObjectFList(const ebs_Object& source) { *this = source; }

  using ebs_ObjectCollection::classId;
  using ert_TmplList::size;

  int32_t size() const final { return ert_TmplList::size(); }
  const ebs_ObjectPtr& objectPtrAt(int32_t position) const final { return (*this)[position].ptr(); }

  // Copies into the objects that the list has, and into new ones where it has none.
  ebs_Object& copy(const ebs_Object& source) override;

  bool equals(const ebs_Object& other) const override;
  void resolveFileRefs() override;
  void clear() override { ert_TmplList::clear(); }

 protected:
  void setAt(int32_t position, const ebs_Object& value) override;
  void unloadAt(int32_t position, bool recursive) override;

 private:
  void referToFiles(const ebs_StringList& names, bool normalize);
};

}  // namespace pictor
