// The class table of the RectangleFeature library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
//
// No start-up registers this table, so its classes can be neither looked up nor created.
#include <iterator>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 31;
constexpr const char* kNoBase = "erf_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "erf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "erf_Feature"),
    ebs_classRow(kLibrary, 2, "erf_ScanFeature", "erf_Feature"),
    ebs_classRow(kLibrary, 3, "erf_CascadeFeature", "erf_ScanFeature"),
    ebs_classRow(kLibrary, 4, "erf_ScanParam"),
    ebs_classRow(kLibrary, 5, "erf_LocalCascadeFeature", "erf_Feature"),
    ebs_classRow(kLibrary, 6, "erf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 7, "erf_DbfCentipede", "erf_Feature"),
    ebs_classRow(kLibrary, 8, "erf_SlantDetector", "erf_Feature"),
    ebs_classRow(kLibrary, 9, "erf_DbfSet", "erf_Feature"),
    ebs_classRow(kLibrary, 10, "erf_LocalFeatureSet"),
    ebs_classRow(kLibrary, 11, "erf_NodeFeature", "erf_Feature"),
    ebs_classRow(kLibrary, 12, "erf_TreeFeature", "erf_ScanFeature"),
    ebs_classRow(kLibrary, 13, "erf_LocalTreeFeature", "erf_Feature"),
};

}  // namespace

ebs_Object* erf_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

}  // namespace pictor
