// The class table of the v_Basic library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1024;
constexpr const char* kNoBase = "vbs_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vbs_NoClass", kNoBase),
};

}  // namespace

ebs_Object* vbs_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vbs_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ebs_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vbs_create);
  });
}

}  // namespace pictor
