// The class table of the Geometry library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 3;
constexpr const char* kNoBase = "ege_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "ege_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "ege_Object2D"),
    ebs_classRow(kLibrary, 2, "ege_Cluster2D", "ege_Object2D"),
    ebs_classRow(kLibrary, 3, "removed", kNoBase),
    ebs_classRow(kLibrary, 4, "ege_BallCluster2D", "ege_Cluster2D"),
    ebs_classRow(kLibrary, 5, "ege_Object3D"),
    ebs_classRow(kLibrary, 6, "ege_Cluster3D", "ege_Object3D"),
    ebs_classRow(kLibrary, 7, "removed", kNoBase),
    ebs_classRow(kLibrary, 8, "removed", kNoBase),
    ebs_classRow(kLibrary, 9, "removed", kNoBase),
    ebs_classRow(kLibrary, 10, "removed", kNoBase),
    ebs_classRow(kLibrary, 11, "ege_RBFMap3D", "ets_VectorMap3D"),
    ebs_classRow(kLibrary, 12, "ege_Cluster3DArr"),
    ebs_classRow(kLibrary, 13, "ege_Cluster2DArr"),
    ebs_classRow(kLibrary, 14, "ege_RBFMap2D", "ets_VectorMap2D"),
};

}  // namespace

ebs_Object* ege_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

// Once per process: the once flag stands for both the start-up and the registration flag, and also
// makes two first calls from different threads safe (plain flags could register twice).
void ege_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ets_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), ege_create);
  });
}

}  // namespace pictor
