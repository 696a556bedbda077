// The class table of the v_FeatureVectorCreator library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1064;
constexpr const char* kNoBase = "vfv_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vfv_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vfv_CueInfo"),
    ebs_classRow(kLibrary, 2, "vfv_CueModel"),
    ebs_classRow(kLibrary, 3, "vfv_CueInfoList", "vfv_CueModel"),
    ebs_classRow(kLibrary, 4, "vfv_CueModelFvc", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 5, "vfv_SymCueModel", "vfv_CueModel"),
    ebs_classRow(kLibrary, 6, "vfv_CompactFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 7, "vfv_Gabor"),
    ebs_classRow(kLibrary, 8, "vfv_AdvancedFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 9, "vfv_PatchFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 10, "vfv_ImageTrafoFixedPatchFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 11, "vfv_ImageTrafoFixedGaborFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 12, "vfv_ImageTrafoMappedPatchFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 13, "vfv_ImageTrafoMappedGaborFvc", "vfv_CueModelFvc"),
    ebs_classRow(kLibrary, 14, "vfv_ImageTrafoCueModelFvc", "vfv_CueModelFvc"),
};

}  // namespace

ebs_Object* vfv_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vfv_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vfr_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vfv_create);
  });
}

}  // namespace pictor
