#include "pictor/face_toolkit/ebs/collections/object_set.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

// Two older generations of the binary form lack the count behind the identifiers.
bool storesCount(esm_IOType type) { return type != esm_IO_BINARY_2 && type != esm_IO_BINARY_3; }

}  // namespace

// Builds the new elements aside, by take(element, source element): the source may be this set or
// one of its objects.
template <class Take>
void ebs_ObjectSet::takeFrom(const ebs_ObjectSet& source, Take take) {
  ert_TmplList<ebs_ObjectRef> elements;
  for (const ebs_ObjectRef& model : source.elementsE) take(elements.append(), model);
  idsE = source.idsE;
  elementsE = std::move(elements);
}

EBS_DEFINE_VALUE_CLASS(ebs_ObjectSet);

void ebs_ObjectSet::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeContent, &Self::readContent);
  s.assignFrom<Self>([](Self& self, const Self& source) {
    if (&self == &source) return;
    self.takeFrom(source, [](auto& element, const auto& model) { element = model; });
  });
  s.tightConvertText();
}

ebs_ObjectSet& ebs_ObjectSet::operator=(const ebs_ObjectSet& other) {
  if (this == &other) return *this;
  takeFrom(other, [](auto& element, const auto& model) { element.share(model.ptr()); });
  return *this;
}

ebs_Object& ebs_ObjectSet::copy(const ebs_Object& source) {
  takeFrom(ebs_copySource<Self>(source),
           [](auto& element, const auto& model) { element.setCopy(model.get()); });
  return *this;
}

int32_t ebs_ObjectSet::position(int32_t id) const {
  const int32_t found = idsE.sortedPosition(id);
  return found < size() && idsE[found] == id ? found : size();
}

int32_t ebs_ObjectSet::positionOf(int32_t id) const {
  if (const int32_t found = position(id); found < size()) return found;
  throw ert_Error(
      "const ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ) const: id '%i' is not contained",
      id);
}

int32_t ebs_ObjectSet::addId(int32_t id) {
  if (contains(id)) {
    throw ert_Error("int32 ebs_ObjectSet::addId( int32 idA ): id = %i is already in use", id);
  }
  // A full identifier array grows by 64 identifiers at a time.
  constexpr int32_t kIdGrowth = 64;
  if (idsE.size() == idsE.capacity())
    idsE.reserve(ert_sizeProduct(int64_t{idsE.capacity()} + kIdGrowth, 1));
  const int32_t place = idsE.sortedPosition(id);
  elementsE.insert(place);
  idsE.insert(place, id);
  return place;
}

ebs_ObjectRef& ebs_ObjectSet::objectRef(int32_t id) {
  if (const int32_t found = position(id); found < size()) return elementsE[found];
  throw ert_Error("ebs_ObjectRef& ebs_ObjectSet::objectRef( int32 idA ): id '%i' is not contained",
                  id);
}

const ebs_ObjectRef& ebs_ObjectSet::objectRef(int32_t id) const {
  return elementsE[positionOf(id)];
}

ebs_ObjectRef& ebs_ObjectSet::set(int32_t id) {
  const int32_t found = position(id);
  return elementsE[found < size() ? found : addId(id)];
}

void ebs_ObjectSet::set(int32_t id, const ebs_Object& value) {
  ebs_ObjectRef& element = set(id);
  if (element && ebs_isKindOf(*element.get(), value.classId())) {
    element.get()->assignFrom(value);
  } else {
    element = value;
  }
}

ebs_Object& ebs_ObjectSet::object(int32_t id, const ebs_ClassId& classId) {
  ebs_ObjectRef& element = set(id);
  ebs_Object* held = element.get();
  return held && ebs_isKindOf(*held, classId) ? *held : element.create(classId);
}

void ebs_ObjectSet::remove(int32_t id) {
  const int32_t found = position(id);
  if (found == size()) return;
  idsE.remove(found);
  elementsE.remove(found);
}

bool ebs_ObjectSet::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<Self>(&object);
  return equalElements(other) && idsE.sameElements(other->idsE);
}

void ebs_ObjectSet::clear() {
  idsE.size(0);
  elementsE.clear();
}

void ebs_ObjectSet::writeContent(esm_OutStream& out) const {
  if (!out.isText()) {
    out << idsE;
    if (storesCount(out.ioType())) out << size();
  }
  for (int32_t i = 0; i < size(); ++i) {
    if (out.isText()) out.field("id = ", idsE[i]);
    out.field("", elementsE[i]);
  }
  out.label("end_of_list\n");
}

// Every identifier goes through addId, so the set is sorted and unique whatever the data says.
void ebs_ObjectSet::readContent(esm_InStream& in) {
  clear();
  if (in.isText()) {
    const char* terminator = in.match("{") ? "}" : "end_of_list";
    while (!in.matchOrEnd(terminator)) {
      const auto id = in.label("id =").value<int32_t>();
      in >> elementsE[addId(id)];
    }
    return;
  }
  const auto storedIds = in.value<ebs_IntArr>();
  if (storesCount(in.ioType())) in.value<int32_t>();
  for (const int32_t id : storedIds) in >> elementsE[addId(id)];
}

}  // namespace pictor
