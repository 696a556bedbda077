// The class table of the v_FaceRec library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1025;
constexpr const char* kNoBase = "vfr_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vfr_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vfr_VdeFaceFinder", "epi_Module"),
    ebs_classRow(kLibrary, 2, "vfr_BckImgMDC", "epi_Module"),
    ebs_classRow(kLibrary, 3, "vfr_DifImgMDC", "epi_Module"),
    ebs_classRow(kLibrary, 4, "vfr_LinearLightCor", "epi_Module"),
    ebs_classRow(kLibrary, 5, "vfr_ObjectSizeFilter", "epi_Module"),
    ebs_classRow(kLibrary, 6, "vfr_SivCue", "evc_Cue"),
    ebs_classRow(kLibrary, 7, "vfr_PoiMarker", "epi_Module"),
    ebs_classRow(kLibrary, 8, "vfr_IdCueCollectionRelator", "evc_CueCollectionRelator"),
    ebs_classRow(kLibrary, 9, "vfr_Identifier", kNoBase),
    ebs_classRow(kLibrary, 10, "vfr_Verifier", kNoBase),
    ebs_classRow(kLibrary, 11, "vfr_ToolkitGraphCreator", "epi_Module"),
    ebs_classRow(kLibrary, 12, "vfr_VbfLandmarker", "epi_Module"),
    ebs_classRow(kLibrary, 13, "vfr_VdeLandmarker", "epi_Module"),
    ebs_classRow(kLibrary, 14, "vfr_InterlaceMotionCor", "epi_Module"),
    ebs_classRow(kLibrary, 15, "vfr_FaceFinder", "epi_Module"),
    ebs_classRow(kLibrary, 16, "vfr_ExperimentalConverter", "epi_Module"),
    ebs_classRow(kLibrary, 17, "vfr_DispCueArrThrIndexRelator", "evc_DispSimRelator"),
    ebs_classRow(kLibrary, 18, "vfr_RangePoiScanner", "epi_Module"),
    ebs_classRow(kLibrary, 19, "vfr_AbsFocusSpcCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 20, "vfr_AbsPyrFocusSpcCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 21, "vfr_Converter", "epi_Module"),
    ebs_classRow(kLibrary, 22, "vfr_LiveCheckModule", "epi_Module"),
    ebs_classRow(kLibrary, 23, "vfr_GroupCue", "evc_CueCollection"),
    ebs_classRow(kLibrary, 24, "vfr_GroupRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 25, "vfr_CpsCue", "evc_CueCollection"),
    ebs_classRow(kLibrary, 26, "vfr_CscCue", "evc_CueCollection"),
    ebs_classRow(kLibrary, 27, "vfr_ExperimentalCue", "evc_Cue"),
    ebs_classRow(kLibrary, 28, "vfr_ExperimentalRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 29, "vfr_FusedConverter", "epi_Module"),
    ebs_classRow(kLibrary, 30, "vfr_FusedCue", "epi_Module"),
    ebs_classRow(kLibrary, 31, "vfr_FusedRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 32, "vfr_QualityFilter", "epi_Module"),
    ebs_classRow(kLibrary, 33, "vfr_FeatureVectorCreator", "vcv_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 34, "vfr_GaborFeatureVectorCreator", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 35, "vfr_DirectFeatureVectorCreator", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 36, "vfr_FeatureVectorCreatorArr", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 37, "vfr_HighResFeatureVectorCreator", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 38, "vfr_AdvancedConverter", "epi_Module"),
    ebs_classRow(kLibrary, 39, "vfr_CascadeRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 40, "vfr_FermiRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 41, "vfr_DummyRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 42, "vfr_ScalarMapRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 43, "vfr_ConfCue", "evc_Cue"),
    ebs_classRow(kLibrary, 44, "vfr_ConfConverter", "epi_Module"),
    ebs_classRow(kLibrary, 45, "vfr_DistanceRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 46, "vfr_VbfFaceFinder", "epi_Module"),
    ebs_classRow(kLibrary, 47, "vfr_MirrorConverter", "epi_Module"),
    ebs_classRow(kLibrary, 48, "vfr_MirrorCue", "evc_Cue"),
    ebs_classRow(kLibrary, 49, "vfr_SowGrowClusterRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 50, "vfr_AdvancedSowGrowRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 51, "vfr_MultiPoseFaceDetector", "epi_Module"),
    ebs_classRow(kLibrary, 52, "vfr_SowGrowClusterer", "evc_Clusterer"),
    ebs_classRow(kLibrary, 53, "vfr_StdClusterRelator", "evc_ClusterRelator"),
    ebs_classRow(kLibrary, 54, "vfr_SdkRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 55, "vfr_GradPhaseFeatureVectorCreator", "vfr_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 56, "vfr_SowGrowStampClusterer", "evc_Clusterer"),
    ebs_classRow(kLibrary, 57, "vfr_SimMapClusterRelator", "evc_ClusterRelator"),
};

}  // namespace

ebs_Object* vfr_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vfr_registerClasses() {
  static std::once_flag registered;
  std::call_once(registered,
                 [] { vbs_registerLib(kLibrary, classes, std::size(classes), vfr_create); });
}

void vfr_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vbs_initLib();
    vfs_initLib();
    vde_initLib();
    epi_initLib();
    vbf_initLib();
    vpf_initLib();
    vcv_initLib();
    vfr_registerClasses();
  });
}

}  // namespace pictor
