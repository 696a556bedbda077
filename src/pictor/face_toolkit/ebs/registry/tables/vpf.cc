// The class table of the v_PatchFeature library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1052;
constexpr const char* kNoBase = "vpf_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vpf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vpf_Feature"),
    ebs_classRow(kLibrary, 2, "vpf_Sequence", "vpf_Feature"),
    ebs_classRow(kLibrary, 3, "vpf_LogisticFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 4, "vpf_Sample"),
    ebs_classRow(kLibrary, 5, "vpf_Scanner"),
    ebs_classRow(kLibrary, 6, "vpf_ScanDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 7, "vpf_PixelFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 8, "vpf_NdpFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 9, "vpf_RectFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 10, "vpf_FourierFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 11, "vpf_GlpFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 12, "vpf_SatScanner"),
    ebs_classRow(kLibrary, 13, "vpf_SatDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 14, "vpf_SatFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 15, "vpf_RollEstimator"),
    ebs_classRow(kLibrary, 16, "vpf_LocalScanner"),
    ebs_classRow(kLibrary, 17, "vpf_LocalDetector", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 18, "vpf_CompactRectFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 19, "vpf_PyramidSatFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 20, "vpf_PoseFeature", "vpf_Feature"),
    ebs_classRow(kLibrary, 21, "vpf_PyramidSatDetector"),
    ebs_classRow(kLibrary, 22, "vpf_EigenShapeMap", "egp_SpatialMap"),
};

}  // namespace

ebs_Object* vpf_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vpf_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbf_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vpf_create);
  });
}

}  // namespace pictor
