// The class table of the v_ModelManager library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1072;
constexpr const char* kNoBase = "vmm_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vmm_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vmm_ModelSimMap"),
    ebs_classRow(kLibrary, 2, "vmm_LogSizeSimMap", "vmm_ModelSimMap"),
    ebs_classRow(kLibrary, 3, "vmm_WgtCue"),
    ebs_classRow(kLibrary, 4, "vmm_WgtModel", "vcv_Model"),
    ebs_classRow(kLibrary, 5, "vmm_WgtModelManager", "vcv_ModelManager"),
};

}  // namespace

ebs_Object* vmm_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vmm_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    evc_initLib();
    vbs_initLib();
    vcv_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vmm_create);
  });
}

}  // namespace pictor
