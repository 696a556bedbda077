// The class table of the API library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 11;
constexpr const char* kNoBase = "epi_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "epi_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "epi_BckSupCnv", "epi_Module"),
    ebs_classRow(kLibrary, 2, "epi_CommonDCR", "ebs_DataCarrier"),
    ebs_classRow(kLibrary, 3, "epi_CopyCnv", "epi_Module"),
    ebs_classRow(kLibrary, 4, "epi_CrpRszCnv", "epi_Module"),
    ebs_classRow(kLibrary, 5, "epi_DataChannel", "epi_Module"),
    ebs_classRow(kLibrary, 6, "removed", kNoBase),
    ebs_classRow(kLibrary, 7, "removed", kNoBase),
    ebs_classRow(kLibrary, 8, "removed", kNoBase),
    ebs_classRow(kLibrary, 9, "epi_GeneralModule", "epi_Module"),
    ebs_classRow(kLibrary, 10, "epi_VisualCueCnv", "epi_Module"),
    ebs_classRow(kLibrary, 11, "epi_HstEquCnv", "epi_Module"),
    ebs_classRow(kLibrary, 12, "removed", kNoBase),
    ebs_classRow(kLibrary, 13, "removed", kNoBase),
    ebs_classRow(kLibrary, 14, "epi_Landmarker", "epi_Module"),
    ebs_classRow(kLibrary, 15, "epi_Module"),
    ebs_classRow(kLibrary, 16, "epi_ModuleList", "epi_Module"),
    ebs_classRow(kLibrary, 17, "epi_MotionCor", "epi_Module"),
    ebs_classRow(kLibrary, 18, "epi_PlnGrpCnv", "epi_Module"),
    ebs_classRow(kLibrary, 19, "epi_PosCorCnv", "epi_Module"),
    ebs_classRow(kLibrary, 20, "epi_PoseEst", "epi_Module"),
    ebs_classRow(kLibrary, 21, "epi_RFObjectFinder", "epi_Module"),
    ebs_classRow(kLibrary, 22, "epi_SpcGrpCnv", "epi_Module"),
    ebs_classRow(kLibrary, 23, "epi_StatusCnv", "epi_Module"),
    ebs_classRow(kLibrary, 24, "removed", kNoBase),
    ebs_classRow(kLibrary, 25, "epi_VideoSource", "epi_Module"),
    ebs_classRow(kLibrary, 26, "epi_AdvancedLandmarker", "epi_Module"),
    ebs_classRow(kLibrary, 27, "epi_MPEGSource", "epi_Module"),
    ebs_classRow(kLibrary, 28, "epi_PoiScanner", "epi_Module"),
    ebs_classRow(kLibrary, 29, "epi_AltCnv", "epi_Module"),
    ebs_classRow(kLibrary, 30, "epi_LocalMarker", "epi_Module"),
    ebs_classRow(kLibrary, 31, "epi_AdvancedPoiScanner", "epi_Module"),
    ebs_classRow(kLibrary, 32, "epi_MultiCueExtractor", "epi_Module"),
    ebs_classRow(kLibrary, 33, "epi_MotionCorState"),
    ebs_classRow(kLibrary, 34, "epi_SharedItem"),
    ebs_classRow(kLibrary, 35, "epi_SharedItemManager"),
    ebs_classRow(kLibrary, 36, "epi_RFLandmarker", "epi_Module"),
    ebs_classRow(kLibrary, 37, "epi_DetectorTest", "ebs_Test"),
};

}  // namespace

ebs_Object* epi_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void epi_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    egc_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), epi_create);
  });
}

}  // namespace pictor
