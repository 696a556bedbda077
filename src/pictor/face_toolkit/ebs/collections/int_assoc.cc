#include "pictor/face_toolkit/ebs/collections/int_assoc.h"

#include "pictor/face_toolkit/ebs/schema.h"

namespace pictor {
namespace {

ebs_String readRestOfLine(esm_InStream& in) {
  ebs_String line;
  line.readLine(in);
  return line;
}

// Reads a text pair up to its string.
int32_t readKey(esm_InStream& in) {
  const auto key = in.value<int32_t>();
  in.expect("=");
  in.skipWhiteSpace();
  return key;
}

}  // namespace

EBS_DEFINE_VALUE_CLASS(ebs_IntAssoc);

void ebs_IntAssoc::describe(ebs_Schema<Self>& s) {
  s.custom(&Self::writeContent, &Self::readContent);
  s.tightConvertText();
}

void ebs_IntAssoc::add(const ebs_String& text, int32_t key) {
  constexpr const char* kAdd = "void ebs_IntAssoc::add( const ebs_String& stringA, int32 keyA )";
  if (text.empty()) throw ert_Error("%s: string is empty", kAdd);
  if (contains(text)) throw ert_Error("%s: stringA already contained", kAdd);
  if (positionOfKey(key) >= 0) throw ert_Error("%s: keyA already contained", kAdd);

  const int32_t position = ebs_sortedIndex(text, stringsE);
  const int32_t rank = keysE.sortedPosition(key, keyOrderE);
  stringsE.insert(position, text);
  keysE.insert(position, key);
  for (int32_t& entry : keyOrderE) entry += entry >= position;
  keyOrderE.insert(rank, position);
}

int32_t ebs_IntAssoc::positionOfKey(int32_t key) const {
  const int32_t rank = keysE.sortedPosition(key, keyOrderE);
  return rank < size() && keysE[keyOrderE[rank]] == key ? keyOrderE[rank] : -1;
}

bool ebs_IntAssoc::string(int32_t key, ebs_String& text) const {
  const int32_t position = positionOfKey(key);
  if (position >= 0) text = stringsE[position];
  return position >= 0;
}

bool ebs_IntAssoc::key(const ebs_String& text, int32_t& key) const {
  const int32_t position = ebs_sortedIndex(text, stringsE);
  const bool found = position < size() && stringsE[position] == text;
  if (found) key = keysE[position];
  return found;
}

bool ebs_IntAssoc::contains(const ebs_String& text) const {
  int32_t unused = 0;
  return key(text, unused);
}

int32_t ebs_IntAssoc::key(const ebs_String& text) const {
  if (int32_t found = 0; key(text, found)) return found;
  throw ert_Error(
      "int32 ebs_IntAssoc::key( const ebs_String& stringA ) const: string not contained");
}

void ebs_IntAssoc::clear() {
  stringsE.release();
  keysE.release();
  keyOrderE.release();
}

void ebs_IntAssoc::writeContent(esm_OutStream& out) const {
  if (!out.isText()) out << size();
  out.label("\n");
  for (int32_t i = 0; i < size(); ++i) {
    if (out.isText()) {
      (out << keysE[i]).field(" = ", stringsE[i]);
    } else {
      out << stringsE[i].c_str() << "\n" << keysE[i];
    }
  }
  out.label("end_of_list\n");
}

void ebs_IntAssoc::readContent(esm_InStream& in) {
  clear();
  if (in.isText()) {
    readTextPairs(in);
    return;
  }
  for (int32_t left = in.readCount(); left > 0; --left) {
    const ebs_String text = readRestOfLine(in);
    add(text, in.value<int32_t>());
  }
}

void ebs_IntAssoc::readTextPairs(esm_InStream& in) {
  if (in.match("numberOfAssocs =")) {
    for (int32_t left = in.readCount(); left > 0; --left) {
      const int32_t pairKey = readKey(in);
      add(readRestOfLine(in), pairKey);
    }
    return;
  }
  bool quoted = false;
  while (!in.match("end_of_list")) {
    const int32_t pairKey = readKey(in);
    if (size() == 0) quoted = in.peek() == '"';
    add(quoted ? in.value<ebs_String>() : readRestOfLine(in), pairKey);
  }
}

}  // namespace pictor
