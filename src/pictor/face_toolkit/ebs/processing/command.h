// Splits a command line into words, numbers, quoted strings and punctuation. A '#' ends the line.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ert/ptr.h"

namespace pictor {

class ebs_Command : public ert_RefCounter {
 public:
  explicit ebs_Command(const ebs_String& text = {}) { setText(text); }

  static const ebs_ClassId& classId();

  // Puts the cursor on the first token.
  void setText(const ebs_String& text);

  // The token `number`, counted from 1 at the cursor; empty past the end. Quotes are part of it.
  ebs_String argument(int32_t number) const;

  // Gives the token at the cursor and moves on. Returns whether a further token follows.
  bool nextArgument(ebs_String& token);

 private:
  int32_t tokenEnd(int32_t start) const;
  int32_t skipBlanks(int32_t position) const;

  template <class Test>
  int32_t skipWhile(int32_t position, Test test) const;

  ebs_String textE;
  int32_t cursorE = 0;
};

}  // namespace pictor
