#include "pictor/face_toolkit/epi/shared_items.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {

EBS_DEFINE_CLASS(epi_SharedItem);
EBS_DEFINE_CLASS(epi_SharedItemManager);

void epi_SharedItem::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("name = ", &Self::nameE);
  s.field("maintenance name = ", &Self::maintenanceNameE);
  s.field("shared ref = ", &Self::sharedRefE);
  s.equalsDerived();
}

void epi_SharedItem::clear() {
  nameE.clear();
  maintenanceNameE.clear();
  sharedRefE.release();
}

void epi_SharedItemManager::describe(ebs_Schema<Self>& s) {
  s.version(100, ebs_VersionForm::kLabelled);
  s.field("shared item list = ", &Self::itemsE);
  s.equalsDerived();
}

int32_t epi_SharedItemManager::find(const ebs_String& name) const {
  for (int32_t i = 0; i < size(); ++i) {
    const auto* item = itemsE.objectPtr(i).as<epi_SharedItem>();
    if (item && item->nameE == name) return i;
  }
  return -1;
}

}  // namespace pictor
