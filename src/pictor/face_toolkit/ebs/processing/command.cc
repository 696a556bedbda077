#include "pictor/face_toolkit/ebs/processing/command.h"

#include <algorithm>

namespace pictor {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// This includes '#' and the double quote, but not '_'.
bool isPunctuation(char c) {
  return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '^');
}

bool continuesWord(char c) { return !isBlank(c) && !isPunctuation(c); }

}  // namespace

const ebs_ClassId& ebs_Command::classId() { return ebs_classId("ebs_Command"); }

template <class Test>
int32_t ebs_Command::skipWhile(int32_t position, Test test) const {
  while (position < textE.length() && test(textE[position])) ++position;
  return position;
}

int32_t ebs_Command::skipBlanks(int32_t position) const { return skipWhile(position, isBlank); }

int32_t ebs_Command::tokenEnd(int32_t start) const {
  const char first = textE[start];
  if (first == '"') {
    return std::min(skipWhile(start + 1, [](char c) { return c != '"'; }) + 1, textE.length());
  }
  if (first >= '0' && first <= '9') {
    return skipWhile(start, [](char c) { return c == '.' || continuesWord(c); });
  }
  if (first == '(' || first == ')' || first == ';') return start + 1;
  if (isPunctuation(first)) {
    return skipWhile(start, [](char c) { return c != '#' && isPunctuation(c); });
  }
  return skipWhile(start, continuesWord);
}

void ebs_Command::setText(const ebs_String& text) {
  textE = text;
  cursorE = skipBlanks(0);
}

ebs_String ebs_Command::argument(int32_t number) const {
  int32_t start = cursorE;
  for (int32_t i = 1; i < number; ++i) start = skipBlanks(tokenEnd(start));
  return textE.subString(start, tokenEnd(start) - start);
}

bool ebs_Command::nextArgument(ebs_String& token) {
  token = argument(1);
  cursorE = skipBlanks(tokenEnd(cursorE));
  return cursorE < textE.length() && textE[cursorE] != '#';
}

}  // namespace pictor
