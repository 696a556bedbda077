// The class table of the v_GenderClassifier library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1060;
constexpr const char* kNoBase = "vgc_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vgc_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vgc_Classifier", "epi_Module"),
    ebs_classRow(kLibrary, 2, "vgc_RectGenderFeature"),
    ebs_classRow(kLibrary, 3, "vgc_GaborGenderFeature"),
    ebs_classRow(kLibrary, 4, "vgc_LogLossGaborFeature"),
    ebs_classRow(kLibrary, 5, "vgc_VclClassifier", "epi_Module"),
};

}  // namespace

ebs_Object* vgc_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vgc_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    vfr_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vgc_create);
  });
}

}  // namespace pictor
