// Objects that a module list shares with its members under a name.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

class epi_SharedItem : public ebs_Object {
  EBS_CLASS(epi_SharedItem, ebs_Object);

 public:
  epi_SharedItem() = default;

  // Empties both names and drops the object.
  void clear() override;
  void resolveFileRefs() override { sharedRefE.resolveFileRefs(); }

  ebs_String nameE;             // the key under which members find the object
  ebs_String maintenanceNameE;  // kept and stored with the item; nothing reads it
  ebs_ObjectRef sharedRefE;
};

class epi_SharedItemManager : public ebs_Object {
  EBS_CLASS(epi_SharedItemManager, ebs_Object);

 public:
  epi_SharedItemManager() = default;

  int32_t size() const { return itemsE.size(); }
  const epi_SharedItem& item(int32_t index) const { return itemsE.object<epi_SharedItem>(index); }

  // The index of the first item of that name, compared exactly, or -1.
  int32_t find(const ebs_String& name) const;

  void add(const epi_SharedItem& item) { itemsE.append(ebs_ObjectRef(item)); }

  void clear() override { itemsE.clear(); }
  void resolveFileRefs() override { itemsE.resolveFileRefs(); }

  ebs_ObjectList itemsE;  // of epi_SharedItem
};

}  // namespace pictor
