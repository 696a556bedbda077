// The class table of the v_QuantumCue library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1059;
constexpr const char* kNoBase = "vqc_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vqc_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vqc_Converter", "epi_Module"),
    ebs_classRow(kLibrary, 2, "vqc_Cue", "evc_Cue"),
    ebs_classRow(kLibrary, 3, "vqc_Relator", "evc_Relator"),
    ebs_classRow(kLibrary, 4, "vqc_Quantizer"),
    ebs_classRow(kLibrary, 5, "vqc_VecMapArrChnVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 6, "vqc_VecMapPrlArrVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 7, "vqc_SubVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 8, "vqc_PrjVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 9, "vqc_L2NormVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 10, "vqc_PairAvgVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 11, "vqc_AddVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 12, "vqc_ScaleVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 13, "vqc_IdentityVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 14, "vqc_Fd2AbsVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 15, "vqc_CueCreator", "vcv_CueCreator"),
    ebs_classRow(kLibrary, 16, "vqc_AdvancedCue", "evc_Cue"),
    ebs_classRow(kLibrary, 17, "vqc_AdvancedRelator", "evc_Relator"),
};

}  // namespace

ebs_Object* vqc_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vqc_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    vfr_initLib();
    vpt_initLib();
    vop_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vqc_create);
  });
}

}  // namespace pictor
