#include "pictor/face_toolkit/vtk/error.h"

namespace pictor {
namespace {

// Each thread has its own: detectors run on several threads at once, and one text for the
// process would be written by them concurrently, a race that can corrupt it or free it under a
// reader.
thread_local std::string lastError;

// The last text is kept in a buffer of this many bytes, its terminator included; the error's own
// text is never cut.
constexpr size_t kLastErrorBytes = 1024;

}  // namespace

vtk_Error::vtk_Error(const char* format, std::initializer_list<ert_FormatArg> args)
    : textE(std::string("vtk_Error ") + ert_formatList(format, args)) {
  lastError = textE.substr(0, kLastErrorBytes - 1);
}

vtk_Error::~vtk_Error() { lastError.clear(); }

const char* vtk_lastErrorText() { return lastError.c_str(); }

}  // namespace pictor
