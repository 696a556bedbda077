#include "pictor/face_toolkit/ebs/collections/sorted_set.h"

#include <algorithm>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"

namespace pictor {
namespace {

// What differs between the two kinds of key.
template <class Key>
struct KeyTraits;

template <>
struct KeyTraits<int64_t> {
  static constexpr const char* kClass = "ebs_ObjectISet";
  static constexpr const char* kArgument = "int64 idA";
  static constexpr const char* kKeyArray = "idArrE";
  static constexpr const char* kKeyElement = "idArrE";

  static void checkNewKey(int64_t) {}

  // Reads a reference to an earlier entry, behind its opening apostrophe.
  static int64_t readReference(esm_InStream& in) {
    const auto key = in.value<int64_t>();
    in.expect("'");
    return key;
  }
};

template <>
struct KeyTraits<ebs_String> {
  static constexpr const char* kClass = "ebs_ObjectSSet";
  static constexpr const char* kArgument = "const ebs_String& stringA";
  static constexpr const char* kKeyArray = "stringPtrArrE";
  static constexpr const char* kKeyElement = "*stringPtrArrE";

  // The text form has no escapes.
  static void checkNewKey(const ebs_String& key) {
    if (key.contains("\"")) {
      throw ert_Error("%s:\nstringA contains '\"'",
                      "ebs_ObjectRef& ebs_ObjectSSet::set( const ebs_String& stringA )");
    }
  }

  static ebs_String readReference(esm_InStream& in) {
    ebs_String key;
    while (!in.matchOrEnd("'")) key.append(static_cast<char>(in.get()));
    return key;
  }
};

template <class Key>
[[noreturn]] void throwBlockTooLarge() {
  throw ert_Error("void %s::mergeBlocks():\ninternal error blockSizeE > size()",
                  KeyTraits<Key>::kClass);
}

void readBracedReferences(esm_InStream& in, ebs_ObjectList& list) {
  list.clear();
  while (!in.matchOrEnd("}")) {
    in >> list.append();
    in.match(",");
  }
}

bool startsNumber(uint8_t next) {
  return next == '+' || next == '-' || next == '.' || (next >= '0' && next <= '9');
}

}  // namespace

template <class Key>
ebs_TmplSortedSet<Key>& ebs_TmplSortedSet<Key>::operator=(const ebs_TmplSortedSet& other) {
  if (this == &other) return *this;
  // The old elements go last, since one of them may own the other set.
  ert_TmplArr<ebs_ObjectRef> elements = other;
  keysE = other.keysE;
  fillMergeSizeE = other.fillMergeSizeE;
  blockSizeE = other.blockSizeE;
  swap(elements);
  mergeBlocks();
  return *this;
}

template <class Key>
int32_t ebs_TmplSortedSet<Key>::position(const Key& key) const {
  const Key* tail = keysE.begin() + blockSizeE;
  for (const auto& [first, last] : {std::pair(keysE.begin(), tail), std::pair(tail, keysE.end())}) {
    const Key* found = std::lower_bound(first, last, key);
    if (found != last && *found == key) return static_cast<int32_t>(found - keysE.begin());
  }
  return -1;
}

template <class Key>
int32_t ebs_TmplSortedSet<Key>::requirePosition(const Key& key, bool constForm) const {
  if (const int32_t found = position(key); found >= 0) return found;
  throw ert_Error("%sebs_ObjectRef& %s::objectRef( %s )%s:\n'%s' is not contained",
                  constForm ? "const " : "", KeyTraits<Key>::kClass, KeyTraits<Key>::kArgument,
                  constForm ? " const" : "", key);
}

template <class Key>
ebs_ObjectRef& ebs_TmplSortedSet<Key>::objectRef(const Key& key) {
  return at(requirePosition(key, false));
}

template <class Key>
const ebs_ObjectRef& ebs_TmplSortedSet<Key>::objectRef(const Key& key) const {
  return at(requirePosition(key, true));
}

template <class Key>
ebs_ObjectRef& ebs_TmplSortedSet<Key>::set(const Key& key) {
  if (const int32_t found = position(key); found >= 0) return at(found);
  KeyTraits<Key>::checkNewKey(key);
  const auto place = static_cast<int32_t>(
      std::upper_bound(keysE.begin() + blockSizeE, keysE.end(), key) - keysE.begin());
  // Insertions grow both arrays by doubling, also when a caller had set them to fit exactly.
  leaveExactFit();
  insert(place, {});
  keysE.insert(place, key);
  if (size() - blockSizeE >= fillMergeSizeE) mergeBlocks();
  // The key is searched again as any caller would search it: failing to find it means the block
  // or the tail lost its order.
  const int32_t inserted = position(key);
  if (inserted < 0) {
    throw ert_Error("ebs_ObjectRef& %s::set( %s ):\ninternal error - lookup failed",
                    KeyTraits<Key>::kClass, KeyTraits<Key>::kArgument);
  }
  return at(inserted);
}

template <class Key>
void ebs_TmplSortedSet<Key>::set(const Key& key, const ebs_Object& value) {
  object(key, value.classId()).assignFrom(value);
}

template <class Key>
ebs_Object& ebs_TmplSortedSet<Key>::object(const Key& key, const ebs_ClassId& classId) {
  ebs_ObjectRef& element = set(key);
  ebs_Object* held = element.get();
  return held && held->classId() == classId ? *held : element.create(classId);
}

template <class Key>
void ebs_TmplSortedSet<Key>::remove(const Key& key) {
  const int32_t found = position(key);
  if (found < 0) return;
  // Shrinks within the buffers, which an exact fit would reallocate.
  leaveExactFit();
  ebs_ObjectArr::remove(found);
  keysE.remove(found);
  if (found < blockSizeE) --blockSizeE;
}

template <class Key>
void ebs_TmplSortedSet<Key>::leaveExactFit() {
  exactFit(false);
  keysE.exactFit(false);
}

template <class Key>
void ebs_TmplSortedSet<Key>::merge(const ebs_TmplSortedSet& other) {
  mergeBlocks();
  for (int32_t i = 0; i < other.size(); ++i) set(other.key(i)) = other[i];
}

template <class Key>
void ebs_TmplSortedSet<Key>::mergeBlocks() {
  if (blockSizeE > size()) throwBlockTooLarge<Key>();
  if (keysE.size() != size()) checkConsistency();

  // Set the tail aside, then fill the arrays from the back with the greater of the two runs' ends.
  int32_t tailLeft = size() - blockSizeE;
  ert_TmplArr<Key> tailKeys(tailLeft);
  ert_TmplArr<ebs_ObjectRef> tailElements(tailLeft);
  std::move(keysE.begin() + blockSizeE, keysE.end(), tailKeys.begin());
  std::move(begin() + blockSizeE, end(), tailElements.begin());
  for (int32_t blockLeft = blockSizeE; tailLeft > 0;) {
    const int32_t target = blockLeft + tailLeft - 1;
    const bool fromBlock = blockLeft > 0 && tailKeys[tailLeft - 1] < keysE[blockLeft - 1];
    const int32_t source = fromBlock ? --blockLeft : --tailLeft;
    keysE[target] = std::move(fromBlock ? keysE[source] : tailKeys[source]);
    (*this)[target] = std::move(fromBlock ? (*this)[source] : tailElements[source]);
  }
  blockSizeE = size();
}

template <class Key>
void ebs_TmplSortedSet<Key>::checkConsistency() const {
  using Traits = KeyTraits<Key>;
  const std::string signature = ert_format("void %s::checkConsistency() const", Traits::kClass);
  if (keysE.size() != size()) {
    throw ert_Error("%s:\nsize mismatch: %s.size() = %i, ebs_ObjectArr::size() = %i", signature,
                    Traits::kKeyArray, keysE.size(), size());
  }
  for (int32_t i = 1; i < size(); ++i) {
    if (i != blockSizeE && !(keysE[i - 1] < keysE[i])) {
      throw ert_Error("%s:\norder error: %s[ %i ] = %s, %s[ %i ] = %s", signature,
                      Traits::kKeyElement, i, keysE[i], Traits::kKeyElement, i - 1, keysE[i - 1]);
    }
  }
}

template <class Key>
ebs_Object& ebs_TmplSortedSet<Key>::copy(const ebs_Object& source) {
  assignFrom(source);
  return *this;
}

template <class Key>
bool ebs_TmplSortedSet<Key>::equals(const ebs_Object& object) const {
  const auto* other = ebs_cast<ebs_TmplSortedSet>(&object);
  if (!other || other->size() != size()) return false;
  for (int32_t i = 0; i < size(); ++i) {
    const int32_t found = position(other->key(i));
    if (found < 0 || !(at(found) == (*other)[i])) return false;
  }
  return true;
}

template <class Key>
void ebs_TmplSortedSet<Key>::clear() {
  ebs_ObjectArr::clear();
  keysE.release();
  blockSizeE = 0;
}

template <class Key>
template <class Set>
void ebs_TmplSortedSet<Key>::describeSet(ebs_Schema<Set>& s) {
  s.skipBaseBody();
  s.version(100);
  s.field("fill merge size = ", &ebs_TmplSortedSet::fillMergeSizeE).optional();
  s.custom(&ebs_TmplSortedSet::writeContent, &ebs_TmplSortedSet::readContent);
}

template <class Key>
void ebs_TmplSortedSet<Key>::writeContent(esm_OutStream& out) const {
  out.field("block size =    ", blockSizeE);
  out.field("size =          ", size());
  for (int32_t i = 0; i < size(); ++i) {
    const ebs_ObjectRef& element = (*this)[i];
    out << key(i);
    if (!out.isText()) {
      out << element;
    } else if (element) {
      out.field(" = ", *element);
    } else {
      out << " = NULL\n";
    }
  }
}

template <class Key>
void ebs_TmplSortedSet<Key>::readContent(esm_InStream& in) {
  clear();
  if (!in.isText() || in.match("block size =")) {
    readCounted(in);
  } else {
    readEntries(in);
  }
  mergeBlocks();
  checkConsistency();
}

// The form that writeContent produces, behind the label of the block size. Entries are appended
// as they are read rather than sized to the stored count first, so a read that fails holds the
// entries read so far and no empty ones behind them.
template <class Key>
void ebs_TmplSortedSet<Key>::readCounted(esm_InStream& in) {
  const int32_t storedBlockSize = in.readCount();
  for (int32_t left = in.label("size =").readCount(); left > 0; --left) {
    keysE.append(in.value<Key>());
    ebs_ObjectRef& element = append();
    in.field("=", element);
  }
  if (storedBlockSize > size()) throwBlockTooLarge<Key>();
  blockSizeE = storedBlockSize;
}

// The hand-written forms, whose keys come in any order.
template <class Key>
void ebs_TmplSortedSet<Key>::readEntries(esm_InStream& in) {
  const bool interpreted = in.match("interpret");
  const bool braced = in.match("{");
  if (interpreted && !braced) {
    in.parseError("Interpretable content must be enclosed in brackets '{ ... }'");
  }
  while (!in.match(braced ? "}" : "end_of_list")) {
    const auto entryKey = in.value<Key>();
    in.expect("=");
    if (interpreted) {
      readPlainValue(in, entryKey);
    } else {
      in >> set(entryKey);
    }
  }
}

template <class Key>
void ebs_TmplSortedSet<Key>::readPlainValue(esm_InStream& in, const Key& key) {
  if (in.lookAhead("\"")) {
    in >> obtain<ebs_StringObj>(key).valueE;
  } else if (startsNumber(in.peek())) {
    in >> obtain<ebs_DoubleObj>(key).valueE;
  } else if (in.lookAhead("true") || in.lookAhead("false")) {
    in >> obtain<ebs_BoolObj>(key).valueE;
  } else if (in.match("{")) {
    readBracedReferences(in, obtain<ebs_ObjectList>(key));
  } else if (in.match("'")) {
    const Key earlier = KeyTraits<Key>::readReference(in);
    if (!contains(earlier) || objectRef(earlier).empty()) {
      in.parseError("Identifier '%s' was not defined.", earlier);
    }
    set(key, *objectRef(earlier));
  } else {
    in.match("\\");
    in >> set(key);
  }
}

template class ebs_TmplSortedSet<int64_t>;
template class ebs_TmplSortedSet<ebs_String>;

EBS_DEFINE_VALUE_CLASS(ebs_ObjectISet);

void ebs_ObjectISet::describe(ebs_Schema<Self>& s) {
  describeSet(s);
  s.assignFrom<ebs_ObjectSet>([](Self& self, const ebs_ObjectSet& source) {
    for (const int32_t id : source.ids()) self.set(id) = source.objectRef(id);
  });
}

int32_t ebs_ObjectISet::toInt32(int64_t id) const {
  return ebs_unbox<int32_t>(*objectRef(id), "int32 ebs_ObjectISet::toInt32( int64 idA ) const");
}

int32_t ebs_ObjectISet::indexedToInt32(int32_t position) const {
  return ebs_unbox<int32_t>(*at(position),
                            "int32 ebs_ObjectISet::indexedToInt32( int32 indexA ) const");
}

double ebs_ObjectISet::indexedToDouble(int32_t position) const {
  return ebs_unbox<double>(*at(position),
                           "double ebs_ObjectISet::indexedToDouble( int32 indexA ) const");
}

EBS_DEFINE_VALUE_CLASS(ebs_ObjectSSet);

void ebs_ObjectSSet::describe(ebs_Schema<Self>& s) { describeSet(s); }

double ebs_ObjectSSet::toDouble(const ebs_String& key) const {
  return ebs_unbox<double>(*objectRef(key),
                           "double ebs_ObjectSSet::toDouble( const ebs_String& stringA ) const");
}

float ebs_ObjectSSet::toFloat(const ebs_String& key) const {
  return ebs_unbox<float>(*objectRef(key),
                          "float ebs_ObjectSSet::toFloat( const ebs_String& stringA ) const");
}

bool ebs_ObjectSSet::toBool(const ebs_String& key) const {
  return ebs_unbox<bool>(*objectRef(key),
                         "bool ebs_ObjectSSet::toBool( const ebs_String& stringA ) const");
}

const ebs_String& ebs_ObjectSSet::toString(const ebs_String& key) const {
  return ebs_unboxString(
      *objectRef(key),
      "const ebs_String& ebs_ObjectSSet::toString( const ebs_String& stringA ) const");
}

}  // namespace pictor
