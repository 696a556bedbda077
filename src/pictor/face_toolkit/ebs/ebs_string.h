// The toolkit's string with its stream forms. The text operations are those of ert_String.
#pragma once

#include <utility>

#include "pictor/face_toolkit/ebs/class_id.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ert/ert_string.h"

namespace pictor {

class ebs_String : public ert_String {
 public:
  using ert_String::ert_String;
  ebs_String() = default;
  ebs_String(ert_String text) : ert_String(std::move(text)) {}

  static const ebs_ClassId& classId();

  // Text has the characters in double quotes, without any escapes; binary has the characters and a
  // zero. In both, the end of the stream closes the string too.
  void write(esm_OutStream& out) const;
  void read(esm_InStream& in);

  // The characters alone, in both forms.
  void writeText(esm_OutStream& out) const;

  // Up to a line feed, which is consumed; carriage returns are dropped.
  void readLine(esm_InStream& in);

  // Skip white space, but no comments, then read up to white space or up to `end`, which stays.
  void readWord(esm_InStream& in);
  void readUntil(esm_InStream& in, char end);
};

bool ebs_strEqual(const char* left, const char* right);

// The position of a string, or the one where it would be inserted, among strings that are sorted in
// either direction by signed characters. Of several equal strings it finds the last.
//
// The sorted strings are held by value, not through counted pointers to shared strings: no caller
// shares them, and the search reads only their characters, so it answers the same.
int32_t ebs_sortedIndex(const ebs_String& text, const ert_TmplArr<ebs_String>& sorted);

}  // namespace pictor
