// The class table of the Graph library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 7;
constexpr const char* kNoBase = "egp_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "egp_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "egp_BunchGraph", "egp_JetGraph"),
    ebs_classRow(kLibrary, 2, "egp_BunchNode", "egp_JetNode"),
    ebs_classRow(kLibrary, 3, "egp_Edge", kNoBase),
    ebs_classRow(kLibrary, 4, "egp_Graph"),
    ebs_classRow(kLibrary, 5, "egp_JetGraph", "egp_SpatialGraph"),
    ebs_classRow(kLibrary, 6, "egp_JetNode", "egp_SpatialNode"),
    ebs_classRow(kLibrary, 7, "egp_ObjGraph", "egp_SpatialGraph"),
    ebs_classRow(kLibrary, 8, "egp_ObjNode", "egp_SpatialNode"),
    ebs_classRow(kLibrary, 9, "egp_PlainGraph", "egp_JetGraph"),
    ebs_classRow(kLibrary, 10, "egp_PlainGraphList", kNoBase),
    ebs_classRow(kLibrary, 11, "egp_PlainNode", "egp_JetNode"),
    ebs_classRow(kLibrary, 12, "egp_RawGraph", "egp_Graph"),
    ebs_classRow(kLibrary, 13, "egp_RawNode"),
    ebs_classRow(kLibrary, 14, "egp_SpatialGraph", "egp_RawGraph"),
    ebs_classRow(kLibrary, 15, "egp_SpatialNode", "egp_RawNode"),
    ebs_classRow(kLibrary, 16, "egp_JetNetGraph", "egp_JetGraph"),
    ebs_classRow(kLibrary, 17, "egp_JetNetNode", "egp_JetNode"),
    ebs_classRow(kLibrary, 18, "egp_SpatialMap"),
    ebs_classRow(kLibrary, 19, "egp_VectorMap2DCreator"),
    ebs_classRow(kLibrary, 20, "egp_GraphMetric"),
    ebs_classRow(kLibrary, 21, "egp_StdGraphMetric", "egp_GraphMetric"),
    ebs_classRow(kLibrary, 22, "egp_GraphMerger"),
    ebs_classRow(kLibrary, 23, "egp_GraphOperator"),
    ebs_classRow(kLibrary, 24, "egp_RigidFit"),
    ebs_classRow(kLibrary, 25, "egp_StdRigidFit", "egp_RigidFit"),
};

}  // namespace

ebs_Object* egp_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId, "%i");
}

void egp_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ege_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), egp_create);
  });
}

}  // namespace pictor
