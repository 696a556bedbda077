// The class table of the v_Classifier library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1066;
constexpr const char* kNoBase = "vcl_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vcl_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vcl_BinClassifier"),
    ebs_classRow(kLibrary, 2, "vcl_BinClassifierModule", "epi_Module"),
    ebs_classRow(kLibrary, 3, "vcl_MultiClassifier"),
    ebs_classRow(kLibrary, 4, "vcl_MultiClassifierModule", "epi_Module"),
    ebs_classRow(kLibrary, 5, "vcl_Switch"),
    ebs_classRow(kLibrary, 6, "vcl_BinSwitch", "vcl_Switch"),
    ebs_classRow(kLibrary, 7, "vcl_ScorerModule", "epi_Module"),
    ebs_classRow(kLibrary, 8, "vcl_MultiBinClassifier", "vcl_BinClassifier"),
};

}  // namespace

ebs_Object* vcl_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vcl_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ebs_initLib();
    vbs_initLib();
    epi_initLib();
    vde_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vcl_create);
  });
}

}  // namespace pictor
