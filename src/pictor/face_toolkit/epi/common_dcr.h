// The data carrier that the modules of a face pipeline hand to each other: a status word, whose
// top bit says whether the carrier holds a valid result, and a set of items under epi_DCRID ids.
//
// The item set is shared. Copying a carrier, or assigning one carrier to another as a carrier,
// makes both use the same items, so that images pass through a chain without being copied; `copy`
// (and so `clone` and the class-checked assignment) makes a deep copy instead, without the
// temporary items. Failed checks throw an ert_Error and change nothing. Images go in through the
// operators of image_input.h.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/processing/data_carrier.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/ets/geometry/rects.h"

namespace pictor {

class egp_Graph;
class egp_SpatialGraph;
class eim_Image;
class eim_ImageInfo;

class epi_CommonDCR : public ebs_DataCarrier {
  EBS_VALUE_CLASS(epi_CommonDCR, ebs_DataCarrier);

 public:
  // Set in every carrier whose items have current ids; stored carriers without it are converted.
  static constexpr uint32_t kCurrentIdsBit = 24;

  // Not approved, with a new empty item set.
  epi_CommonDCR();

  // Share the other carrier's items and take its status.
  epi_CommonDCR(const epi_CommonDCR& other);
  epi_CommonDCR& operator=(const epi_CommonDCR& other);
  // The same through the carrier base; throws for a carrier of another kind.
  ebs_DataCarrier& operator=(const ebs_DataCarrier& other) override;

  // Merges deep copies of the source's items, less the temporary ones, into this carrier's items,
  // which are first made its own if the two shared them. Items that the source lacks stay.
  ebs_Object& copy(const ebs_Object& source) override;

  // Gives the carrier a new empty item set and clears the approved bit.
  void clear() override;

  void approved(bool on) { setApproved(on); }
  using ebs_DataCarrier::approved;

  // The item set, as shared with other carriers.
  ebs_ObjectSet& items() const { return *itemsE; }
  bool sharesItemsWith(const epi_CommonDCR& other) const {
    return itemsE.get() == other.itemsE.get();
  }

  // Gives the carrier a new item set that shares the objects of `items`.
  void shareItems(const ebs_ObjectSet& items) { itemsE = ert_make<ebs_ObjectSet>(items); }

  bool contains(uint32_t id) const { return itemsE->contains(id); }

  // The object under the id; throws when there is none.
  ebs_Object& item(uint32_t id) const;

  // The object under the id if it is of exactly that class; otherwise a new default object of the
  // class there.
  ebs_Object& set(uint32_t id, const ebs_ClassId& classId);

  template <class T>
  T& set(uint32_t id) {
    return ebs_checkedCast<T>(set(id, T::staticClassId()));
  }

  // The holder under the id, added empty if need be. Sharing an object into it shares it with the
  // carrier.
  ebs_ObjectRef& set(uint32_t id);

  // Stores a copy of the object: a new object of its class under the id, assigned from it, in
  // place of what was there.
  void setObject(uint32_t id, const ebs_Object& object);

  // Stores a clone of the object, of the object's own class, under the id and returns it: a
  // derived graph keeps what the base class does not know of.
  template <class T>
  T& setClone(uint32_t id, const T& object) {
    return (set(id) = object).template object<T>();
  }

  void remove(uint32_t id) { itemsE->remove(id); }

  // The object under the id, of the class or derived from it; throws otherwise.
  egp_SpatialGraph& spatialGraph(uint32_t id);
  const egp_SpatialGraph& spatialGraph(uint32_t id) const;
  egp_Graph& graph(uint32_t id);
  eim_Image& image(uint32_t id);
  const eim_ImageInfo& imageInfo(uint32_t id) const;
  eim_ImageInfo& imageInfo(uint32_t id);

  // Single values, from their own items or else from the main image info. The getters throw when
  // the value is nowhere. The setters write both, replacing an item of another class, and the
  // image id also goes to a main visual cue that has an id.
  int32_t trackID() const;
  int32_t imageID() const;
  int32_t imageNr() const;
  void imageID(int32_t id);
  const ebs_String& imageTag() const;
  void imageTag(const ebs_String& tag);
  const ets_FloatRect& boundingBox() const;
  float confidence() const;
  void confidence(float value);
  double acquisitionTime() const;
  void acquisitionTime(double seconds);

 private:
  void writeItems(esm_OutStream& out) const;
  void readItems(esm_InStream& in);
  void convertOldItems(bool binary);
  void deepCopy(const epi_CommonDCR& source);

  ebs_ObjectSetPtr itemsE;
};

// Removes the items that describe one detected object, so that a copy of a carrier's items can
// serve as the start of the next object's carrier. Images, image info and the rest stay.
void epi_removeObjectItems(ebs_ObjectSet& items);

}  // namespace pictor
