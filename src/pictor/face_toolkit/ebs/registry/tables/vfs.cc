// The class table of the v_FRStatistics library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1043;
constexpr const char* kNoBase = "vfs_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vfs_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vfs_Projector", "ets_VectorMap"),
    ebs_classRow(kLibrary, 2, "vfs_ImageProjector"),
    ebs_classRow(kLibrary, 3, "vfs_PolarMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 4, "vfs_KernelMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 5, "vfs_LdpMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 6, "vfs_LocalMapArr", "ets_VectorMap"),
    ebs_classRow(kLibrary, 7, "vfs_IdentityMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 8, "vfs_SplitMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 9, "vfs_BiMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 10, "vfs_KernelScalarMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 11, "vfs_SubVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 12, "vfs_TransVecMap", "ets_VectorMap"),
    ebs_classRow(kLibrary, 13, "vfs_CascadeMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 14, "vfs_ScalarMapRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 15, "vfs_LdcScalarMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 16, "vfs_Hist2DScalarMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 17, "vfs_SimNormer"),
    ebs_classRow(kLibrary, 18, "vfs_AvgSimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 19, "vfs_L1SimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 20, "vfs_L2SimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 21, "vfs_DummySimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 22, "vfs_MaxQSimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 23, "vfs_StdDevSimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 24, "vfs_SimNormerArr", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 25, "vfs_WindowSimNormer", "vfs_SimNormer"),
    ebs_classRow(kLibrary, 26, "vfs_RelatorSimNormerArrRelator", "evc_ArrRelator"),
};

}  // namespace

ebs_Object* vfs_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vfs_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    epi_initLib();
    est_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vfs_create);
  });
}

}  // namespace pictor
