// The class table of the v_Topology library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1071;
constexpr const char* kNoBase = "vtp_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vtp_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vtp_Topology"),
    ebs_classRow(kLibrary, 2, "vtp_Detection"),
    ebs_classRow(kLibrary, 3, "vtp_TopologyFit", "vde_PoseEstimator"),
    ebs_classRow(kLibrary, 4, "vtp_Mesh"),
    ebs_classRow(kLibrary, 5, "vtp_Model", "vtp_Mesh"),
    ebs_classRow(kLibrary, 6, "vtp_Renderer"),
    ebs_classRow(kLibrary, 7, "vtp_RenderImageTrafo", "vde_ImageTrafo"),
    ebs_classRow(kLibrary, 8, "vtp_LightEstimator", "vde_LightEstimator"),
    ebs_classRow(kLibrary, 9, "vtp_Detector"),
    ebs_classRow(kLibrary, 10, "vtp_LocalTopologyDetector", "vde_LocalDetector"),
};

}  // namespace

ebs_Object* vtp_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vtp_initLib() {
  // One flag serves the start-ups before and the registration after: each of those start-ups is
  // once-only on its own, and this fixed table registers without error, so a second flag for the
  // registration would change nothing.
  static std::once_flag started;
  std::call_once(started, [] {
    egp_initLib();
    vbs_initLib();
    vde_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vtp_create);
  });
}

}  // namespace pictor
