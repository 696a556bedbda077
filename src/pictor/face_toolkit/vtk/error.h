// The exception of the toolkit's public interface. Its text is "vtk_Error ", then the message,
// which opens with the signature of the public operation that failed.
#pragma once

#include <string>

#include "pictor/face_toolkit/ert/format.h"

namespace pictor {

class vtk_Error {
 public:
  template <class... Args>
  explicit vtk_Error(const char* format, const Args&... args)
      : vtk_Error(format, {ert_FormatArg(args)...}) {}
  vtk_Error(const vtk_Error&) = default;
  vtk_Error& operator=(const vtk_Error&) = default;
  virtual ~vtk_Error();

  virtual const char* className() const { return "vtk_Error"; }
  const char* text() const { return textE.c_str(); }

 private:
  vtk_Error(const char* format, std::initializer_list<ert_FormatArg> args);

  std::string textE;
};

// The text of the last vtk_Error made on this thread and not yet destroyed, or "".
const char* vtk_lastErrorText();

}  // namespace pictor
