// The class table of the v_CueSearcher library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1062;
constexpr const char* kNoBase = "vcs_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vcs_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vcs_Exhaustive", "evc_Searcher"),
    ebs_classRow(kLibrary, 2, "vcs_RandomFlatCluster", "evc_Searcher"),
};

}  // namespace

ebs_Object* vcs_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vcs_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    evc_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vcs_create);
  });
}

}  // namespace pictor
