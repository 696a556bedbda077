// Arrays and lists of strings.
#pragma once

#include <utility>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ert/list.h"

namespace pictor {

// Text has "size = n" and a string on each line; the reader also takes strings in braces.
class ebs_StringArr : public ebs_Object, public ert_TmplArr<ebs_String> {
  EBS_VALUE_CLASS(ebs_StringArr, ebs_Object);

 public:
  using ert_TmplArr::ert_TmplArr;

  // Clears the exact-fit flag, so that a full array doubles its capacity rather than growing by
  // one string at each append.
  ebs_String& append(ebs_String text) {
    exactFit(false);
    return ert_TmplArr::append(std::move(text));
  }

  // The position of the first equal string, or the size.
  int32_t index(const ebs_String& text) const { return indexOf(text); }

  bool equals(const ebs_Object& other) const override;
  void clear() override { release(); }

 private:
  void writeContent(esm_OutStream& out) const;
  void readContent(esm_InStream& in);
};

// A list that is stored without a class header.
class ebs_StringList : public ert_TmplList<ebs_String> {
 public:
  using ert_TmplList::ert_TmplList;

  using ert_TmplList::append;
  void append(const char* text) { append(ebs_String(text)); }
  void append(const ebs_StringList& other);

  // The position of the first equal string, or the size.
  int32_t index(const ebs_String& text) const { return indexOf(text); }

  bool operator==(const ebs_StringList& other) const { return sameElements(other); }

  // Text has a string on each line and "end_of_list"; the reader also takes "size = n" or braces
  // instead, or the end of the stream. Binary has a 0, the count and the strings.
  void write(esm_OutStream& out) const;
  void readBlock(esm_InStream& in);
  void read(esm_InStream& in) { readBlock(in); }

  // Becomes the remaining lines of the stream.
  void readLines(esm_InStream& in);
};

class ebs_StringListObj : public ebs_Object {
  EBS_VALUE_CLASS(ebs_StringListObj, ebs_Object);

 public:
  bool equals(const ebs_Object& other) const override;
  void clear() override { listE.clear(); }

  ebs_StringList listE;
};

}  // namespace pictor
