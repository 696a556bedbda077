#include "pictor/face_toolkit/epi/common_dcr.h"

#include <vector>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/eim/image_info.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"

namespace pictor {

EBS_DEFINE_VALUE_CLASS(epi_CommonDCR);

namespace {

constexpr uint32_t kNewCarrierStatus = 1u << epi_CommonDCR::kCurrentIdsBit;

// The object under the id as a T, with the operation's message for another class.
template <class T>
T& typedItem(const epi_CommonDCR& carrier, uint32_t id, const char* signature) {
  ebs_Object& object = carrier.item(id);
  T* typed = ebs_cast<T>(&object);
  if (!typed) {
    throw ert_Error("%s: inproper object pid '%s' does not match", signature, object.className());
  }
  return *typed;
}

// The object under the id as a T, or null when there is none or it is of another class.
template <class T>
const T* itemAs(const epi_CommonDCR& carrier, uint32_t id) {
  return carrier.contains(id) ? carrier.items().objectRef(id).as<T>() : nullptr;
}

void checkUsed(uint32_t id, const char* signature) {
  if (id == epi_UNUSED) throw ert_Error("%s: attempt to set drc id epi_UNUSED", signature);
}

}  // namespace

void epi_CommonDCR::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeItems, &Self::readItems);
  s.assigner([](Self& self, const ebs_Object& source) {
    const Self* carrier = ebs_cast<Self>(&source);
    if (!carrier) ebs_throwCannotConvert(source, staticClassId(), ebs_ConvertText::kSpaced);
    self.deepCopy(*carrier);
  });
}

epi_CommonDCR::epi_CommonDCR() : itemsE(ert_make<ebs_ObjectSet>()) { statusE = kNewCarrierStatus; }

epi_CommonDCR::epi_CommonDCR(const epi_CommonDCR& other) : ebs_DataCarrier(other) {
  itemsE = other.itemsE;
}

epi_CommonDCR& epi_CommonDCR::operator=(const epi_CommonDCR& other) {
  statusE = other.statusE;
  itemsE = other.itemsE;
  return *this;
}

ebs_DataCarrier& epi_CommonDCR::operator=(const ebs_DataCarrier& other) {
  const Self* carrier = ebs_cast<Self>(&other);
  if (!carrier) {
    throw ert_Error(
        "ebs_DataCarrier& epi_CommonDCR::operator=( const ebs_DataCarrier& dataCarrierA ): cannot "
        "convert class '%s&' into '%s&'",
        other.className(), className());
  }
  return *this = *carrier;
}

ebs_Object& epi_CommonDCR::copy(const ebs_Object& source) {
  const Self* carrier = ebs_cast<Self>(&source);
  if (!carrier) {
    throw ert_Error(
        "ebs_Object& epi_CommonDCR::copy( const ebs_Object& objectA ): cannot copy object '%s'",
        source.className());
  }
  deepCopy(*carrier);
  return *this;
}

void epi_CommonDCR::deepCopy(const epi_CommonDCR& source) {
  // A carrier copied onto itself shares its own set, which would be replaced by an empty one
  // before anything was copied from it: every item would be lost.
  if (this == &source) return;
  statusE = source.statusE;
  if (sharesItemsWith(source)) itemsE = ert_make<ebs_ObjectSet>();
  const ebs_ObjectSet& from = source.items();
  for (int32_t position = 0; position < from.size(); ++position) {
    const int32_t id = from.ids()[position];
    const ebs_ObjectPtr& object = from.objectPtrAt(position);
    if (epi_isTemporary(id)) continue;
    ebs_ObjectRef& target = itemsE->set(id);
    if (!object) {
      target.release();
      continue;
    }
    if (target.empty() || !ebs_isKindOf(*target, object->classId())) {
      target.create(object->classId());
    }
    target->copy(*object);
  }
}

void epi_CommonDCR::clear() {
  itemsE = ert_make<ebs_ObjectSet>();
  setApproved(false);
}

ebs_Object& epi_CommonDCR::item(uint32_t id) const { return itemsE->objectRef(id).object(); }

ebs_Object& epi_CommonDCR::set(uint32_t id, const ebs_ClassId& classId) {
  checkUsed(id, "ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA )");
  ebs_ObjectRef& ref = itemsE->set(id);
  if (!ref.empty() && ref->classId() == classId) return *ref;
  return ref.create(classId);
}

ebs_ObjectRef& epi_CommonDCR::set(uint32_t id) {
  checkUsed(id, "ebs_ObjectRef& epi_CommonDCR::set( uint32 dcrIdA )");
  return itemsE->set(id);
}

void epi_CommonDCR::setObject(uint32_t id, const ebs_Object& object) {
  checkUsed(id, "ebs_Object& epi_CommonDCR::set( uint32 dcrIDA, ebs_ClassId pidA )");
  // Always a new object: the stored one may be shared with a holder outside the carrier (an image
  // put in by pointer), who would see it overwritten. It is made whole before it replaces the
  // stored one, which may be `object` itself.
  ebs_ObjectPtr copy;
  copy.create(object.classId())->assignFrom(object);
  itemsE->set(id).share(std::move(copy));
}

egp_SpatialGraph& epi_CommonDCR::spatialGraph(uint32_t id) {
  return typedItem<egp_SpatialGraph>(
      *this, id, "egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA )");
}

const egp_SpatialGraph& epi_CommonDCR::spatialGraph(uint32_t id) const {
  return typedItem<egp_SpatialGraph>(
      *this, id, "const egp_SpatialGraph& epi_CommonDCR::spatialGraph( uint32 dcrIDA ) const");
}

egp_Graph& epi_CommonDCR::graph(uint32_t id) {
  return typedItem<egp_Graph>(*this, id, "egp_Graph& epi_CommonDCR::graph( uint32 dcrIDA )");
}

const eim_ImageInfo& epi_CommonDCR::imageInfo(uint32_t id) const {
  return typedItem<eim_ImageInfo>(
      *this, id, "const eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA ) const");
}

eim_ImageInfo& epi_CommonDCR::imageInfo(uint32_t id) {
  return typedItem<eim_ImageInfo>(*this, id,
                                  "eim_ImageInfo& epi_CommonDCR::imageInfo( uint32 dcrIDA )");
}

eim_Image& epi_CommonDCR::image(uint32_t id) {
  return typedItem<eim_Image>(*this, id, "eim_Image& epi_CommonDCR::image( uint32 dcrIDA )");
}

int32_t epi_CommonDCR::trackID() const {
  if (const auto* box = itemAs<ebs_IntObj>(*this, epi_TRACK_ID)) return box->value();
  throw ert_Error("int32 epi_CommonDCR::trackID() const: no track id information found");
}

int32_t epi_CommonDCR::imageID() const {
  if (const auto* box = itemAs<ebs_IntObj>(*this, epi_IMAGE_ID)) return box->value();
  if (const auto* info = itemAs<eim_ImageInfo>(*this, epi_MAIN_IMAGE_INFO)) return info->id;
  throw ert_Error("int32 epi_CommonDCR::imageID() const: no image id information found");
}

int32_t epi_CommonDCR::imageNr() const {
  if (const auto* info = itemAs<eim_ImageInfo>(*this, epi_MAIN_IMAGE_INFO))
    return info->imageNumber;
  throw ert_Error("int32 epi_CommonDCR::imageNr() const: no image info available");
}

void epi_CommonDCR::imageID(int32_t id) {
  set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).id = id;
  set<ebs_IntObj>(epi_IMAGE_ID).value(id);
  if (!contains(epi_MAIN_VISUAL_CUE)) return;
  if (auto* cue = items().objectRef(epi_MAIN_VISUAL_CUE).as<evc_IdCue>()) cue->idE = id;
}

const ebs_String& epi_CommonDCR::imageTag() const {
  if (const auto* box = itemAs<ebs_StringObj>(*this, epi_IMAGE_TAG)) return box->value();
  if (const auto* info = itemAs<eim_ImageInfo>(*this, epi_MAIN_IMAGE_INFO)) return info->imageTag;
  throw ert_Error(
      "const ebs_String& epi_CommonDCR::imageTag() const: no image tag information availabe");
}

void epi_CommonDCR::imageTag(const ebs_String& tag) {
  set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).imageTag = tag;
  set<ebs_StringObj>(epi_IMAGE_TAG).value(tag);
}

const ets_FloatRect& epi_CommonDCR::boundingBox() const {
  if (const auto* box = itemAs<ets_FloatRect>(*this, epi_TOOLKIT_BOUNDING_BOX)) return *box;
  throw ert_Error(
      "const ets_FloatRect& epi_CommonDCR::boundingBox() const: no bounding box available");
}

float epi_CommonDCR::confidence() const {
  if (const auto* box = itemAs<ebs_FloatObj>(*this, epi_CONFIDENCE)) return box->value();
  if (const auto* info = itemAs<eim_ImageInfo>(*this, epi_MAIN_IMAGE_INFO)) {
    return static_cast<float>(info->confidence);
  }
  throw ert_Error(
      "float epi_CommonDCR::confidence() const: no image info or confidence object available");
}

void epi_CommonDCR::confidence(float value) {
  set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).confidence = value;
  set<ebs_FloatObj>(epi_CONFIDENCE).value(value);
}

double epi_CommonDCR::acquisitionTime() const {
  if (const auto* box = itemAs<ebs_DoubleObj>(*this, epi_ACQUISITION_TIME)) return box->value();
  if (const auto* info = itemAs<eim_ImageInfo>(*this, epi_MAIN_IMAGE_INFO)) {
    return info->acquisitionTime.time();
  }
  throw ert_Error(
      "double epi_CommonDCR::acquisitionTime() const: no image info or acquisition time object "
      "available");
}

void epi_CommonDCR::acquisitionTime(double seconds) {
  set<ebs_DoubleObj>(epi_ACQUISITION_TIME).value(seconds);
  set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).acquisitionTime = ebs_Time(seconds);
}

void epi_CommonDCR::writeItems(esm_OutStream& out) const {
  ebs_ObjectSet stored = *itemsE;  // shares the objects
  for (const int32_t id : itemsE->ids()) {
    if (epi_isTemporary(id)) stored.remove(id);
  }
  stored.write(out);
}

void epi_CommonDCR::readItems(esm_InStream& in) {
  itemsE->read(in);
  if (!statusE.test(kCurrentIdsBit)) convertOldItems(!in.isText());
}

// Text data of the older format already names its items by their current ids.
void epi_CommonDCR::convertOldItems(bool binary) {
  if (binary) {
    const std::vector<int32_t> oldIds(itemsE->ids().begin(), itemsE->ids().end());
    for (const int32_t oldId : oldIds) {
      const uint32_t newId = epi_dcrId(static_cast<epi_OldDCRID>(oldId));
      const ebs_ObjectPtr object = itemsE->objectRef(oldId).ptr();
      itemsE->remove(oldId);
      itemsE->set(newId).share(object);
    }
  }
  statusE.setBit(kCurrentIdsBit);
  if (contains(epi_MAIN_IMAGE_INFO)) {
    imageID(imageID());
    const int32_t number = imageNr();
    set<eim_ImageInfo>(epi_MAIN_IMAGE_INFO).imageNumber = number;
    imageTag(ebs_String(imageTag()));
  }
  if (contains(epi_MAIN_SPATIAL_GRAPH)) {
    const egp_SpatialGraph& graph = spatialGraph(epi_MAIN_SPATIAL_GRAPH);
    setObject(epi_TOOLKIT_GRAPH, graph);
    set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = graph.boundingBox();
  }
}

void epi_removeObjectItems(ebs_ObjectSet& items) {
  constexpr uint32_t kObjectItems[] = {
      epi_MAIN_SPATIAL_GRAPH, epi_TOOLKIT_GRAPH, epi_POSE_INFO,
      epi_CLASS_INFO,         epi_PRE_CUE,       epi_MAIN_VISUAL_CUE,
      epi_CLASS_TYPE,         epi_CLASS_VALUE,   epi_AGE,
      epi_LIGHT_INFO,         epi_LM_ID,         epi_ATTRIBUTES,
      epi_SURFACE_GRAPH};
  for (const uint32_t id : kObjectItems) items.remove(id);
}

}  // namespace pictor
