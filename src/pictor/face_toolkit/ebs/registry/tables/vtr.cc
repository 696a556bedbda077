// The class table of the v_Tracker library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1065;
constexpr const char* kNoBase = "vtr_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vtr_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vtr_Flow"),
    ebs_classRow(kLibrary, 2, "vtr_Filter"),
    ebs_classRow(kLibrary, 3, "vtr_StdTracker", "vde_Tracker"),
    ebs_classRow(kLibrary, 4, "vtr_ScalarFilter"),
    ebs_classRow(kLibrary, 5, "vtr_KalmanScalarFilter", "vtr_ScalarFilter"),
    ebs_classRow(kLibrary, 6, "vtr_RigidFilter", "vtr_Filter"),
    ebs_classRow(kLibrary, 7, "vtr_GaborFlow", "vtr_Flow"),
    ebs_classRow(kLibrary, 8, "vtr_Corrector"),
    ebs_classRow(kLibrary, 9, "vtr_Revisor"),
    ebs_classRow(kLibrary, 10, "vtr_ScanRevisor", "vtr_Revisor"),
    ebs_classRow(kLibrary, 11, "vtr_Range"),
    ebs_classRow(kLibrary, 12, "vtr_Track"),
    ebs_classRow(kLibrary, 13, "vtr_MultiTracker", "vde_Tracker"),
    ebs_classRow(kLibrary, 14, "vtr_StdTrack", "vtr_Track"),
    ebs_classRow(kLibrary, 15, "vtr_RigidPlanarFilter", "vtr_Filter"),
};

}  // namespace

ebs_Object* vtr_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vtr_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    epi_initLib();
    egc_initLib();
    vde_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vtr_create);
  });
}

}  // namespace pictor
