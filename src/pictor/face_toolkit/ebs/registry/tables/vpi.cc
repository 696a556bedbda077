// The class table of the v_PreImage library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1069;
constexpr const char* kNoBase = "vpi_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vpi_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vpi_SclPreImage", "eim_PreImage"),
    ebs_classRow(kLibrary, 2, "vpi_SclPreImageCreator", "eim_PreImageCreator"),
    ebs_classRow(kLibrary, 3, "vpi_JpvParam"),
    ebs_classRow(kLibrary, 4, "vpi_Jpv"),
    ebs_classRow(kLibrary, 5, "vpi_JpvPreImage", "eim_PreImage"),
    ebs_classRow(kLibrary, 6, "vpi_JpvPreImageCreator", "eim_PreImageCreator"),
    ebs_classRow(kLibrary, 7, "vpi_PreImageTest", "ebs_Test"),
};

}  // namespace

ebs_Object* vpi_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vpi_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    eim_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vpi_create);
  });
}

}  // namespace pictor
