// The class table of the v_Operator library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1068;
constexpr const char* kNoBase = "vop_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vop_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vop_VecMapArrChnVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 2, "vop_SubVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 3, "vop_CubVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 4, "vop_SquVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 5, "vop_LinInterpSclOp", "ets_ScalarOperator"),
    ebs_classRow(kLibrary, 6, "vop_LogitSclOp", "ets_ScalarOperator"),
    ebs_classRow(kLibrary, 7, "vop_VecMapPrlArrVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 8, "vop_PrjVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 9, "vop_L2NormVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 10, "vop_PairAvgVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 11, "vop_AddVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 12, "vop_ScaleVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 13, "vop_IdentityVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 14, "vop_Fd2AbsVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 15, "vop_Fourier32ImgVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 16, "vop_EigenShapeMap", "egp_SpatialMap"),
    ebs_classRow(kLibrary, 17, "vop_ScriptSclOp", "ets_ScalarOperator"),
    ebs_classRow(kLibrary, 18, "vop_LinSclMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 19, "vop_SclMapSclOpChnSclMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 20, "vop_ThrFlagOp", "ets_FlagOperator"),
    ebs_classRow(kLibrary, 21, "vop_RangeFlagOp", "ets_FlagOperator"),
    ebs_classRow(kLibrary, 22, "vop_InsertNodesGraphOp", "egp_GraphOperator"),
};

}  // namespace

ebs_Object* vop_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vop_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    ets_initLib();
    // The eigen-shape map derives from a graph class, so the library can be started on its own.
    egp_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vop_create);
  });
}

}  // namespace pictor
