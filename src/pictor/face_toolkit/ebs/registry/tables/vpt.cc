// The class table of the v_PreCue library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1067;
constexpr const char* kNoBase = "vpt_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vpt_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vpt_SclPreCue", "evc_PreCue"),
    ebs_classRow(kLibrary, 2, "vpt_SclPreCueCreator", "evc_PreCueCreator"),
    ebs_classRow(kLibrary, 3, "vpt_JpvParam"),
    ebs_classRow(kLibrary, 4, "vpt_Jpv"),
    ebs_classRow(kLibrary, 5, "vpt_JpvPreCue", "evc_PreCue"),
    ebs_classRow(kLibrary, 6, "vpt_JpvPreCueCreator", "evc_PreCueCreator"),
};

}  // namespace

ebs_Object* vpt_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vpt_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    vde_initLib();
    vpi_initLib();
    evc_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vpt_create);
  });
}

}  // namespace pictor
