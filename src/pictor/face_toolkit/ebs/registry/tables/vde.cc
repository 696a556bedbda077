// The class table of the v_Detector library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1055;
constexpr const char* kNoBase = "vde_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vde_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vde_Detector"),
    ebs_classRow(kLibrary, 2, "vde_DetInfo"),
    ebs_classRow(kLibrary, 3, "vde_DetInfoArr"),
    ebs_classRow(kLibrary, 4, "vde_LocalDetector"),
    ebs_classRow(kLibrary, 5, "vde_FacePose", "ebs_FloatArr"),
    ebs_classRow(kLibrary, 6, "vde_LocalDetectorSequence", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 7, "vde_LocalDetectorPrlArr", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 8, "vde_LocalPoseDetector", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 9, "vde_PoseEstimator"),
    ebs_classRow(kLibrary, 10, "vde_LinearPoseEstimator", "vde_PoseEstimator"),
    ebs_classRow(kLibrary, 11, "vde_DetectorModule", "epi_Module"),
    ebs_classRow(kLibrary, 12, "vde_BoxParam"),
    ebs_classRow(kLibrary, 13, "vde_Tracker"),
    ebs_classRow(kLibrary, 14, "vde_TrackerModule", "epi_Module"),
    ebs_classRow(kLibrary, 15, "vde_TrackInfo"),
    ebs_classRow(kLibrary, 16, "vde_TrackInfoArr"),
    ebs_classRow(kLibrary, 17, "vde_ImageTrafo"),
    ebs_classRow(kLibrary, 18, "vde_RefDistance"),
    ebs_classRow(kLibrary, 19, "vde_StdGraphMerger", "egp_GraphMerger"),
    ebs_classRow(kLibrary, 20, "vde_LandmarkerModule", "epi_Module"),
    ebs_classRow(kLibrary, 21, "vde_LightEstimator"),
    ebs_classRow(kLibrary, 22, "vde_DownscaleImageTrafo", "vde_ImageTrafo"),
    ebs_classRow(kLibrary, 23, "vde_SurfaceEstimator"),
    ebs_classRow(kLibrary, 24, "vde_StdSurfaceEstimator", "vde_SurfaceEstimator"),
};

}  // namespace

ebs_Object* vde_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vde_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    egp_initLib();
    eim_initLib();
    epi_initLib();
    vbs_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vde_create);
  });
}

}  // namespace pictor
