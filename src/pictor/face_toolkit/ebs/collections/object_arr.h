// An array of object references.
#pragma once

#include "pictor/face_toolkit/ebs/collections/collection.h"
#include "pictor/face_toolkit/ert/arr.h"

namespace pictor {

// Copies clone the objects. An ebs_ObjectList can be assigned to it.
//
// Text has "size = n" and a reference on each line; the reader also takes references in braces or
// up to "end_of_list". Binary has the size and the references.
class ebs_ObjectArr : public ebs_ObjectCollection, public ert_TmplArr<ebs_ObjectRef> {
  EBS_VALUE_CLASS(ebs_ObjectArr, ebs_ObjectCollection);

 public:
  EBS_ASSIGNS_THROUGH(ebs_ObjectCollection);

  ebs_ObjectArr() = default;
  ebs_ObjectArr(const ebs_ObjectCollection& source, int32_t mode) { assign(source, mode); }
  explicit ebs_ObjectArr(const ebs_Object& source) { *this = source; }

  using ebs_ObjectCollection::classId;

  int32_t size() const final { return ert_TmplArr::size(); }

  // Elements that fall away release their objects.
  void size(int32_t count, bool keep = false);

  const ebs_ObjectPtr& objectPtrAt(int32_t position) const final { return at(position).ptr(); }

  // Becomes the source's objects, all or those at `indices`: ebs_CLONE_OBJECTS, ebs_SHARE_OBJECTS.
  void assign(const ebs_ObjectCollection& source, int32_t mode);
  void select(const ebs_ObjectCollection& source, const ert_TmplArr<int32_t>& indices,
              int32_t mode);

  // Gives every element a new object of the class.
  void create(const ebs_ClassId& classId);

  // Adds an element, empty unless one is given. Pass an object to add a clone of it.
  ebs_ObjectRef& append(ebs_ObjectRef element = {});

  ebs_Object& copy(const ebs_Object& source) override;
  bool equals(const ebs_Object& other) const override;
  void clear() override { release(); }

 protected:
  void setAt(int32_t position, const ebs_Object& value) override;

 private:
  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);
};

}  // namespace pictor
