// Objects under int64 or string keys: named parameters, and records by identifier.
//
// The keys form a sorted block and a sorted tail of recent insertions, which is merged into the
// block when it reaches the fill merge size, after reading and after assignment. Positions follow
// the keys' order only while the tail or the block is empty; call mergeBlocks() before such a walk.
// An insertion moves elements, but not their objects. Sizing the set as an array breaks it.
//
// Besides its own text form the reader takes `key = reference` entries in braces or up to
// "end_of_list", and behind "interpret" braced entries whose values are plain: a quoted string, a
// number, true or false, an earlier 'key', a { list } of references, or an object (behind a back
// slash if need be).
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"

namespace pictor {

template <class Key>
class ebs_TmplSortedSet : public ebs_ObjectArr {
 public:
  const ert_TmplArr<Key>& keys() const { return keysE; }
  const Key& key(int32_t position) const { return keysE.at(position); }

  // The position of the key, or -1.
  int32_t position(const Key& key) const;
  bool contains(const Key& key) const { return position(key) >= 0; }

  // The element of the key; throws when there is none.
  ebs_ObjectRef& objectRef(const Key& key);
  const ebs_ObjectRef& objectRef(const Key& key) const;

  // The element of the key, added empty if need be. A string key with a double quote throws.
  ebs_ObjectRef& set(const Key& key);

  // Assigns the value to the key's object of the value's class.
  void set(const Key& key, const ebs_Object& value);

  // The key's object if it has exactly that class; otherwise a new one there.
  ebs_Object& object(const Key& key, const ebs_ClassId& classId);
  using ebs_ObjectArr::object;  // by position

  template <class T>
  T& obtain(const Key& key) {
    return ebs_checkedCast<T>(object(key, T::staticClassId()));
  }

  // Does nothing for an absent key.
  void remove(const Key& key);

  // Sets every entry of the other set here, with a clone of its object.
  void merge(const ebs_TmplSortedSet& other);

  int32_t blockSize() const { return blockSizeE; }
  void mergeBlocks();

  // Throws unless keys and elements match in number, and block and tail are strictly ascending.
  void checkConsistency() const;

  ebs_Object& copy(const ebs_Object& source) override;
  bool equals(const ebs_Object& other) const override;
  void clear() override;

  int32_t fillMergeSizeE = 1024;

 protected:
  ebs_TmplSortedSet() = default;
  ebs_TmplSortedSet(const ebs_TmplSortedSet& other) : ebs_TmplSortedSet() { *this = other; }
  ebs_TmplSortedSet& operator=(const ebs_TmplSortedSet& other);

  template <class Set>
  static void describeSet(ebs_Schema<Set>& s);

 private:
  int32_t requirePosition(const Key& key, bool constForm) const;
  void leaveExactFit();
  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);
  void readCounted(esm_InStream& in);
  void readEntries(esm_InStream& in);
  void readPlainValue(esm_InStream& in, const Key& key);

  int32_t blockSizeE = 0;
  // String keys are held by value rather than through counted pointers: nothing shares them.
  ert_TmplArr<Key> keysE;
};

// An ebs_ObjectSet that is assigned to it is merged in.
class ebs_ObjectISet : public ebs_TmplSortedSet<int64_t> {
  EBS_VALUE_CLASS(ebs_ObjectISet, ebs_ObjectArr);

 public:
  // The value of a boxed number or string, by key or by position; these throw for anything else.
  int32_t toInt32(int64_t id) const;
  int32_t indexedToInt32(int32_t position) const;
  double indexedToDouble(int32_t position) const;
};

class ebs_ObjectSSet : public ebs_TmplSortedSet<ebs_String> {
  EBS_VALUE_CLASS(ebs_ObjectSSet, ebs_ObjectArr);

 public:
  // The value of a box, as ebs_unbox gives it; these throw for an absent key too.
  double toDouble(const ebs_String& key) const;
  float toFloat(const ebs_String& key) const;
  bool toBool(const ebs_String& key) const;
  const ebs_String& toString(const ebs_String& key) const;
};

}  // namespace pictor
