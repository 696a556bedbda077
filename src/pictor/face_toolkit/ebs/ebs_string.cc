#include "pictor/face_toolkit/ebs/ebs_string.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/esm/in_stream.h"
#include "pictor/face_toolkit/esm/out_stream.h"

namespace pictor {
namespace {

// Replaces `text` by the characters in front of the first of `ends`, which stays in the stream.
void readUpTo(esm_InStream& in, std::string_view ends, ert_String& text) {
  text.clear();
  while (!in.eof() && ends.find(static_cast<char>(in.peek())) == std::string_view::npos) {
    text.append(static_cast<char>(in.get()));
  }
}

// Sorted names compare by signed characters: a letter with a code of 0x80 or above comes before
// every ASCII one. A stored association is sorted again as its pairs are read, so files written in
// another order read the same.
struct SignedOrder {
  std::string_view text;

  friend bool operator<(const SignedOrder& left, const SignedOrder& right) {
    return std::lexicographical_compare(
        left.text.begin(), left.text.end(), right.text.begin(), right.text.end(),
        [](char a, char b) { return static_cast<int8_t>(a) < static_cast<int8_t>(b); });
  }
};

}  // namespace

const ebs_ClassId& ebs_String::classId() { return ebs_classId("ebs_String"); }

void ebs_String::write(esm_OutStream& out) const {
  if (out.isText()) {
    out << "\"" << c_str() << "\"";
  } else {
    // A short write throws, so that a string cut before its zero never passes for written.
    out.writeBytes(c_str(), static_cast<int64_t>(std::strlen(c_str())) + 1);
  }
}

// The end of the stream closes a string as its zero byte or closing quote would: stored data may
// end with a string whose zero was never written.
void ebs_String::read(esm_InStream& in) {
  clear();
  in.label("\"");
  const char end = in.isText() ? '"' : '\0';
  readUpTo(in, {&end, 1}, *this);
  in.get();
}

void ebs_String::writeText(esm_OutStream& out) const { out << c_str(); }

void ebs_String::readLine(esm_InStream& in) {
  readUpTo(in, "\n", *this);
  in.get();
  replace("\r", "");
}

void ebs_String::readWord(esm_InStream& in) {
  in.skipSpace();
  readUpTo(in, " \t\n\r", *this);
}

void ebs_String::readUntil(esm_InStream& in, char end) {
  in.skipSpace();
  readUpTo(in, {&end, 1}, *this);
}

bool ebs_strEqual(const char* left, const char* right) { return std::strcmp(left, right) == 0; }

int32_t ebs_sortedIndex(const ebs_String& text, const ert_TmplArr<ebs_String>& sorted) {
  return ebs_sortedPosition(SignedOrder{text}, sorted.size(),
                            [&](int32_t rank) { return SignedOrder{sorted[rank]}; });
}

}  // namespace pictor
