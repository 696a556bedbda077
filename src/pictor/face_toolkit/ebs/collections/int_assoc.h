// Pairs of a non-empty string and an int32 key, both unique and both searchable.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"

namespace pictor {

// Text has a `key = "string"` line for each pair and "end_of_list". The reader also takes unquoted
// strings that run to the end of their lines, up to "end_of_list" or behind "numberOfAssocs = n".
class ebs_IntAssoc : public ebs_Object {
  EBS_VALUE_CLASS(ebs_IntAssoc, ebs_Object);

 public:
  // The pairs in the order of their strings.
  int32_t size() const { return stringsE.size(); }
  const ebs_String& stringAt(int32_t position) const { return stringsE.at(position); }
  int32_t keyAt(int32_t position) const { return keysE.at(position); }

  // Throws for an empty string and for a string or key that is present.
  void add(const ebs_String& text, int32_t key);

  // Each finds the other half of a pair and returns whether there is one.
  bool string(int32_t key, ebs_String& text) const;
  bool key(const ebs_String& text, int32_t& key) const;

  bool contains(const ebs_String& text) const;

  // Throws when the string is absent.
  int32_t key(const ebs_String& text) const;

  void clear() override;

 private:
  // The position of the key's pair, or -1.
  int32_t positionOfKey(int32_t key) const;

  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);
  void readTextPairs(esm_InStream& in);

  // Ascending. Held by value rather than through counted pointers: nothing shares them.
  ert_TmplArr<ebs_String> stringsE;
  ebs_IntArr keysE;      // of the strings
  ebs_IntArr keyOrderE;  // the positions by ascending key
};

}  // namespace pictor
