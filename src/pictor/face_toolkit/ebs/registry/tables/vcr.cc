// The class table of the v_Clusterer library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1073;
constexpr const char* kNoBase = "vcr_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vcr_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vcr_Thread"),
    ebs_classRow(kLibrary, 2, "vcr_ThreadPool"),
    ebs_classRow(kLibrary, 3, "vcr_CueInfo"),
    ebs_classRow(kLibrary, 4, "vcr_CueInfoBase"),
    ebs_classRow(kLibrary, 5, "vcr_SimCache"),
    ebs_classRow(kLibrary, 6, "vcr_Clusterer", "evc_Clusterer"),
    ebs_classRow(kLibrary, 7, "vcr_IdxSim", "dcr_NoClass"),  // names no class: no base
    ebs_classRow(kLibrary, 8, "vcr_IdxSimArr"),
    ebs_classRow(kLibrary, 9, "vcr_ClustererCache"),
    ebs_classRow(kLibrary, 10, "vcr_DistributedClustererJobResult", "ebs_JobResult"),
    ebs_classRow(kLibrary, 11, "vcr_DistributedClustererJob", "ebs_Job"),
    ebs_classRow(kLibrary, 12, "vcr_DistributedClusterer", "evc_Clusterer"),
};

}  // namespace

ebs_Object* vcr_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vcr_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    evc_initLib();
    vbs_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vcr_create);
  });
}

}  // namespace pictor
