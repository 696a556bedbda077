#include "pictor/face_toolkit/vtk/error.h"

namespace pictor {
namespace {

// Each thread has its own, so that detectors on several threads do not mix their reports.
thread_local std::string lastError;

}  // namespace

vtk_Error::vtk_Error(const char* format, std::initializer_list<ert_FormatArg> args)
    : textE(std::string("vtk_Error ") + ert_formatList(format, args)) {
  lastError = textE;
}

vtk_Error::~vtk_Error() { lastError.clear(); }

const char* vtk_lastErrorText() { return lastError.c_str(); }

}  // namespace pictor
