// The class table of the v_PolyFeature library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1061;
constexpr const char* kNoBase = "vlf_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vlf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vlf_Feature"),
    ebs_classRow(kLibrary, 2, "vlf_Patch"),
    ebs_classRow(kLibrary, 3, "vlf_Opinion"),
    ebs_classRow(kLibrary, 4, "vlf_Sequence", "vlf_Feature"),
    ebs_classRow(kLibrary, 5, "vlf_PatchSize"),
    ebs_classRow(kLibrary, 6, "vlf_CompactRectData", kNoBase),
    ebs_classRow(kLibrary, 7, "vlf_CompactRectFeature", "vlf_Feature"),
    ebs_classRow(kLibrary, 8, "vlf_CompactQuadData", kNoBase),
    ebs_classRow(kLibrary, 9, "vlf_CompactQuadFeature", "vlf_Feature"),
    ebs_classRow(kLibrary, 10, "vlf_CompactWaveData", kNoBase),
    ebs_classRow(kLibrary, 11, "vlf_CompactWaveFeature", "vlf_Feature"),
    ebs_classRow(kLibrary, 12, "vlf_Specs"),
    ebs_classRow(kLibrary, 13, "vlf_ChannelDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 14, "vlf_AngleMap"),
    ebs_classRow(kLibrary, 15, "vlf_LocalDetector", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 16, "vlf_ChannelArr"),
    ebs_classRow(kLibrary, 17, "vlf_AdvancedDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 18, "vlf_BinClassifier", "vcl_BinClassifier"),
    ebs_classRow(kLibrary, 19, "vlf_BinSymClassifier", "vcl_BinClassifier"),
    ebs_classRow(kLibrary, 20, "vlf_MclRegSclMap", "ets_ScalarMap"),
    ebs_classRow(kLibrary, 21, "vlf_PatchImageTrafo", "vde_ImageTrafo"),
    ebs_classRow(kLibrary, 22, "vlf_MultiClassifier", "vcl_MultiClassifier"),
    ebs_classRow(kLibrary, 23, "vlf_SingleLocalDetector", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 24, "vlf_Branch", "vlf_Feature"),
    ebs_classRow(kLibrary, 25, "vlf_Tree", "vlf_Feature"),
    ebs_classRow(kLibrary, 26, "vlf_SelectiveGraphMerger", "egp_GraphMerger"),
    ebs_classRow(kLibrary, 27, "vlf_TwoPointPoseEstimator", "vde_PoseEstimator"),
    ebs_classRow(kLibrary, 28, "vlf_LocalTopologyLayer"),
    ebs_classRow(kLibrary, 29, "vlf_LocalTopologyLayerDetector", "vde_LocalDetector"),
    ebs_classRow(kLibrary, 30, "vlf_Hit"),
    ebs_classRow(kLibrary, 31, "vlf_HitLogger"),
    ebs_classRow(kLibrary, 32, "vlf_WayPoint"),
    ebs_classRow(kLibrary, 33, "vlf_Tracer"),
    ebs_classRow(kLibrary, 34, "vlf_TiledDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 35, "vlf_TracerRevisor", "vtr_Revisor"),
};

}  // namespace

ebs_Object* vlf_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vlf_initLib() {
  // One flag serves the start-ups before and the registration after: each of those start-ups is
  // once-only on its own, and this fixed table registers without error, so a second flag for the
  // registration would change nothing.
  static std::once_flag started;
  std::call_once(started, [] {
    vde_initLib();
    vcl_initLib();
    vop_initLib();
    vtp_initLib();
    vtr_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vlf_create);
  });
}

}  // namespace pictor
