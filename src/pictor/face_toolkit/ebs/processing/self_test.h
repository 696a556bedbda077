// The base of the toolkit's self-tests, which are objects that a file can configure.
#pragma once

#include <string_view>

#include "pictor/face_toolkit/ebs/object.h"

namespace pictor {

class ebs_Test : public ebs_Object {
  EBS_CLASS(ebs_Test, ebs_Object);

 public:
  ebs_Test();

  virtual void run() const = 0;

  // Where messages go: standard output at first, nowhere for null. The stream stays the caller's.
  esm_OutStream* outStream() const { return outE; }
  void outStream(esm_OutStream* out) { outE = out; }

  // Writes the formatted text and flushes.
  template <class... Args>
  void print(const char* format, const Args&... args) const {
    printText(ert_format(format, args...));
  }

 private:
  void printText(std::string_view text) const;

  esm_OutStream* outE;
};

}  // namespace pictor
