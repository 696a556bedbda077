// The class table of the Tensor library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1;
constexpr const char* kNoBase = "ets_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "ets_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "ets_AbsPhaseVec", "ebs_AbsPhaseArr"),
    ebs_classRow(kLibrary, 2, "removed", kNoBase),
    ebs_classRow(kLibrary, 3, "ets_ComplexMat", kNoBase),
    ebs_classRow(kLibrary, 4, "ets_ComplexVec", "ebs_ComplexArr"),
    ebs_classRow(kLibrary, 5, "ets_Double2DMat", kNoBase),
    ebs_classRow(kLibrary, 6, "ets_Double2DVec", kNoBase),
    ebs_classRow(kLibrary, 7, "ets_Double3DMat", kNoBase),
    ebs_classRow(kLibrary, 8, "ets_Double3DVec", kNoBase),
    ebs_classRow(kLibrary, 9, "ets_DoubleVec", "ebs_DoubleArr"),
    ebs_classRow(kLibrary, 10, "ets_Float2DMat", "ets_VectorMap2D"),
    ebs_classRow(kLibrary, 11, "ets_Float2DVec", kNoBase),
    ebs_classRow(kLibrary, 12, "ets_Float2DVecArr"),
    ebs_classRow(kLibrary, 13, "ets_Float3DMat", "ets_VectorMap3D"),
    ebs_classRow(kLibrary, 14, "ets_Float3DMatArr"),
    ebs_classRow(kLibrary, 15, "ets_Float3DVec", kNoBase),
    ebs_classRow(kLibrary, 16, "ets_Float3DVecArr"),
    ebs_classRow(kLibrary, 17, "ets_FloatMat", "ets_FloatVecArr"),
    ebs_classRow(kLibrary, 18, "ets_FloatPolygon", "ets_Float2DVecArr"),
    ebs_classRow(kLibrary, 19, "ets_FloatRect"),
    ebs_classRow(kLibrary, 20, "ets_FloatVec", "ebs_FloatArr"),
    ebs_classRow(kLibrary, 21, "ets_Int2DVec", kNoBase),
    ebs_classRow(kLibrary, 22, "ets_Int2DVecArr"),
    ebs_classRow(kLibrary, 23, "ets_Int3DVec", kNoBase),
    ebs_classRow(kLibrary, 24, "ets_Int3DVecArr"),
    ebs_classRow(kLibrary, 25, "ets_IntPolygon", "ets_Int2DVecArr"),
    ebs_classRow(kLibrary, 26, "ets_IntRect"),
    ebs_classRow(kLibrary, 27, "ets_FloatAlt", "ets_VectorMap"),
    ebs_classRow(kLibrary, 28, "ets_Line", kNoBase),
    ebs_classRow(kLibrary, 29, "ets_FloatVecArr", "ets_VectorMap"),
    ebs_classRow(kLibrary, 30, "ets_FloatRectObj"),
    ebs_classRow(kLibrary, 31, "ets_Float2DAlt", "ets_VectorMap2D"),
    ebs_classRow(kLibrary, 32, "ets_Float3DAlt", "ets_VectorMap3D"),
    ebs_classRow(kLibrary, 33, "ets_VectorMap2D"),
    ebs_classRow(kLibrary, 34, "ets_VectorMap3D"),
    ebs_classRow(kLibrary, 35, "ets_VectorMap"),
    ebs_classRow(kLibrary, 36, "ets_SparseMat", "ets_VectorMap"),
    ebs_classRow(kLibrary, 37, "ets_SparseAlt", "ets_VectorMap"),
    ebs_classRow(kLibrary, 38, "ets_CompactVec"),
    ebs_classRow(kLibrary, 39, "ets_CompactMat", "ets_VectorMap"),
    ebs_classRow(kLibrary, 40, "ets_CompactAlt", "ets_VectorMap"),
    ebs_classRow(kLibrary, 41, "ets_ScalarRelation"),
    ebs_classRow(kLibrary, 42, "ets_Normalizer", "ets_VectorMap"),
    ebs_classRow(kLibrary, 43, "ets_VectorMapArr", "ets_VectorMap"),
    ebs_classRow(kLibrary, 44, "ets_VectorMap2DArr", "ets_VectorMap2D"),
    ebs_classRow(kLibrary, 45, "ets_ScalarMap"),
    ebs_classRow(kLibrary, 46, "ets_VectorRelation"),
    // An array of vectors, not a vector: its base is the object root.
    ebs_classRow(kLibrary, 47, "ets_DoubleVecArr"),
    ebs_classRow(kLibrary, 48, "ets_DoubleMat", "ets_DoubleVecArr"),
    ebs_classRow(kLibrary, 49, "ets_ScalarOperator"),
    ebs_classRow(kLibrary, 50, "ets_FlagOperator"),
    ebs_classRow(kLibrary, 51, "ets_Triangle3D"),
};

}  // namespace

ebs_Object* ets_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

// Once per process: the once flag stands for both the start-up and the registration flag, and also
// makes two first calls from different threads safe (plain flags could register twice).
void ets_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ebs_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), ets_create);
  });
}

}  // namespace pictor
