// The class table of the v_FRHighRes library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1045;
constexpr const char* kNoBase = "vfh_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vfh_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vfh_Converter", "epi_Module"),
    ebs_classRow(kLibrary, 2, "vfh_DispRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 3, "vfh_BinRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 4, "vfh_BitCue", "evc_Cue"),
    ebs_classRow(kLibrary, 5, "vfh_BitPatch64", "evc_Cue"),
    ebs_classRow(kLibrary, 6, "vfh_BitPatch32", "evc_Cue"),
    ebs_classRow(kLibrary, 7, "vfh_BitPatch16", "evc_Cue"),
    ebs_classRow(kLibrary, 8, "vfh_PatchConverter", "epi_Module"),
    ebs_classRow(kLibrary, 9, "vfh_BitPatch64Relator", "evc_Relator"),
    ebs_classRow(kLibrary, 10, "vfh_SivRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 11, "vfh_AreaRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 12, "vfh_RegionClassifier", "epi_Module"),
    ebs_classRow(kLibrary, 13, "vfh_ClassifierCascade"),
    ebs_classRow(kLibrary, 14, "vfh_RFScalarMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 15, "vfh_BitImageCue", "evc_Cue"),
    ebs_classRow(kLibrary, 16, "vfh_BitImageConverter", "epi_Module"),
    ebs_classRow(kLibrary, 17, "vfh_BitImageRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 18, "vfh_AdvancedConverter", "epi_Module"),
    ebs_classRow(kLibrary, 19, "vfh_TwinRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 20, "vfh_TwinCue", "evc_Cue"),
    ebs_classRow(kLibrary, 21, "vfh_TwinConverter", "epi_Module"),
    ebs_classRow(kLibrary, 22, "vfh_BitImgCue", "evc_Cue"),
    ebs_classRow(kLibrary, 23, "vfh_BitImgConverter", "epi_Module"),
    ebs_classRow(kLibrary, 24, "vfh_BitImgRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 25, "vfh_BitImgRigid32Relator", "evc_Relator"),
    ebs_classRow(kLibrary, 26, "vfh_TwinArrRelator", "evc_ArrRelator"),
    ebs_classRow(kLibrary, 27, "vfh_TwinCue1Relator", "evc_Relator"),
    ebs_classRow(kLibrary, 28, "vfh_TwinCue2Relator", "evc_Relator"),
    ebs_classRow(kLibrary, 29, "vfh_BitVecArrCue", "evc_Cue"),
    ebs_classRow(kLibrary, 30, "vfh_BitVecArrCueRelator", "evc_Relator"),
};

}  // namespace

ebs_Object* vfh_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vfh_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vfr_initLib();
    vfs_initLib();
    epi_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vfh_create);
  });
}

}  // namespace pictor
