// Every row of every registered class table is creatable by its id, as an object of that row's
// class, unless the row is a placeholder, names no toolkit object, or is one of the classes listed
// here as not creatable.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "pictor/face_toolkit/ebs/object.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// Abstract bases, and the few classes that are held only inside others (the polygons, the track
// infos), which their libraries refuse to create by id as well.
// clang-format off
const std::set<std::string> kAbstract = {
    "ebs_DataCarrier", "ebs_ObjectCollection", "ebs_Test", "ebs_Job", "ebs_JobResult",
    "ets_FloatPolygon", "ets_IntPolygon", "ets_VectorMap2D", "ets_VectorMap3D", "ets_VectorMap",
    "ets_ScalarRelation", "ets_ScalarMap", "ets_ScalarOperator", "ets_FlagOperator",
    "egr_Graphics",
    "ege_Object2D", "ege_Object3D",
    "eim_BackgrSuppr", "eim_ImageTrafo", "eim_Image", "eim_ImageVecMap", "eim_PreImage",
    "eim_PreImageCreator",
    "egp_Graph", "egp_SpatialMap", "egp_GraphMetric", "egp_GraphMerger", "egp_GraphOperator",
    "egp_RigidFit",
    "epi_Module",
    "est_Kalman",
    "enn_Node", "enn_Layer", "enn_Net", "enn_LearnParam",
    "evc_Cue", "evc_CueImage", "evc_Trafo", "evc_CueCollection", "evc_Integrator",
    "evc_GraphTrainParam", "evc_Clusterer", "evc_ClusterRelator", "evc_Searcher", "evc_PreCue",
    "evc_PreCueCreator",
    "vfr_FeatureVectorCreator",
    "vfs_SimNormer",
    "vbf_Feature", "vbf_Detector", "vbf_LocalDetector",
    "vpf_Feature",
    "vde_Detector", "vde_LocalDetector", "vde_PoseEstimator", "vde_Tracker", "vde_TrackInfo",
    "vde_ImageTrafo", "vde_LightEstimator", "vde_SurfaceEstimator",
    "vlf_Feature", "vlf_Tracer",
    "vcf_Feature",
    "vfv_CueModel", "vfv_CueModelFvc",
    "vtr_Flow", "vtr_Filter", "vtr_ScalarFilter", "vtr_Revisor", "vtr_Track",
    "vcl_BinClassifier", "vcl_MultiClassifier", "vcl_Switch",
    "vcv_CueCreator", "vcv_FeatureVectorCreator", "vcv_Model", "vcv_ModelManager",
    "vtp_Detector",
    "vin_Net", "vin_Int8Net",
};
// clang-format on

// Names that keep their ids for stored streams, with no class behind them.
// clang-format off
const std::set<std::string> kNamesOnly = {
    "ebs_ObjectSSetTest", "ebs_ObjectISetTest",
    "ets_VectorRelation",
    "eim_AbsPhsImgArr", "eim_CmplImgArr", "eim_FltImgArr",
    "egp_BunchGraph", "egp_BunchNode", "egp_JetGraph", "egp_JetNode", "egp_PlainGraph",
    "egp_PlainNode", "egp_JetNetGraph", "egp_JetNetNode", "egp_VectorMap2DCreator",
    "epi_Landmarker", "epi_PlnGrpCnv", "epi_RFObjectFinder", "epi_VideoSource",
    "epi_AdvancedLandmarker", "epi_MPEGSource", "epi_PoiScanner", "epi_LocalMarker",
    "epi_AdvancedPoiScanner", "epi_MultiCueExtractor", "epi_RFLandmarker",
    "est_FloatPCAResult", "est_SvdEstimator",
    "vfr_BckImgMDC", "vfr_DifImgMDC", "vfr_LinearLightCor", "vfr_ObjectSizeFilter", "vfr_PoiMarker",
    "vfr_IdCueCollectionRelator", "vfr_InterlaceMotionCor", "vfr_FaceFinder",
    "vfr_ExperimentalConverter", "vfr_DispCueArrThrIndexRelator", "vfr_RangePoiScanner",
    "vfr_AbsFocusSpcCueImg", "vfr_AbsPyrFocusSpcCueImg", "vfr_CpsCue", "vfr_CscCue",
    "vfr_ExperimentalCue", "vfr_ExperimentalRelator", "vfr_CascadeRelator", "vfr_FermiRelator",
    "vfr_DummyRelator", "vfr_ConfCue", "vfr_ConfConverter", "vfr_DistanceRelator",
    "vfr_MirrorConverter", "vfr_MirrorCue",
    "vfs_LdcScalarMap",
    "vfh_DispRelator", "vfh_BinRelator", "vfh_BitPatch64", "vfh_BitPatch32", "vfh_BitPatch16",
    "vfh_PatchConverter", "vfh_BitPatch64Relator", "vfh_SivRelator", "vfh_AreaRelator",
    "vfh_RegionClassifier", "vfh_RFScalarMap", "vfh_BitImageCue", "vfh_BitImageConverter",
    "vfh_BitImageRelator",
    "vde_FacePose",
    "vtr_Corrector",
    "vpi_SclPreImage", "vpi_SclPreImageCreator",
};
// clang-format on

bool IsPlaceholder(const ebs_ClassId& row) {
  return !row.isClass() || std::string_view(row.name()) == "removed" ||
         std::string_view(row.name()).substr(3) == "_NoClass";
}

template <class Visit>
void ForEachRow(Visit visit) {
  for (uint32_t branch = 0; branch < ebs_kBranchCount; ++branch) {
    for (const ebs_LibId& library : ebs_branch(branch)) {
      for (const ebs_ClassId& row : library) visit(library, row);
    }
  }
}

TEST(ClassTableTest, EveryRowIsCreatableByItsIdUnlessListed) {
  int created = 0;
  ForEachRow([&](const ebs_LibId& library, const ebs_ClassId& row) {
    const std::string name = row.name();
    SCOPED_TRACE(name);
    const bool refused =
        IsPlaceholder(row) || !row.base() || kAbstract.count(name) || kNamesOnly.count(name);
    if (refused) {
      EXPECT_FALSE(row.creator());
      EXPECT_NE(test_support::ErrorOf([&] { ebs_ObjectPtr().create(ebs_classIdOf(row.id())); }),
                "no error");
      EXPECT_NE(test_support::ErrorOf([&] { ebs_ObjectPtr::adopt(library.create(row.id())); }),
                "no error");
      return;
    }
    // Both ways of creating by id give an object of this row's class.
    const ebs_ObjectPtr object = ebs_ObjectPtr().create(ebs_classIdOf(row.id()));
    EXPECT_EQ(object->className(), name);
    EXPECT_EQ(object->classId().id(), row.id());
    EXPECT_EQ(ebs_ObjectPtr::adopt(library.create(row.id()))->classId().id(), row.id());
    ++created;
  });
  EXPECT_GT(created, 500) << "the tables hold over 500 creatable classes";
}

// The lists name classes of the tables that need listing: a row without a base is refused anyway.
TEST(ClassTableTest, EveryListedClassIsARowWithABase) {
  std::set<std::string> unseen;
  for (const auto* list : {&kAbstract, &kNamesOnly}) {
    unseen.insert(list->begin(), list->end());
  }
  ForEachRow([&](const ebs_LibId&, const ebs_ClassId& row) {
    if (row.base() && !IsPlaceholder(row)) unseen.erase(row.name());
  });
  for (const std::string& name : unseen) ADD_FAILURE() << name;
}

}  // namespace
}  // namespace pictor
