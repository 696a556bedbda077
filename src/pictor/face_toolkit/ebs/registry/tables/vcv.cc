// The class table of the v_Converter library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1070;
constexpr const char* kNoBase = "vcv_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vcv_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vcv_CueCreator"),
    ebs_classRow(kLibrary, 2, "vcv_ConverterModule", "epi_Module"),
    ebs_classRow(kLibrary, 3, "vcv_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 4, "vcv_FvcCatArr", "vcv_FeatureVectorCreator"),
    ebs_classRow(kLibrary, 5, "vcv_ModelManager"),
    ebs_classRow(kLibrary, 6, "vcv_ScoredCue", "evc_Cue"),
    ebs_classRow(kLibrary, 7, "vcv_Model", "evc_Cue"),
    ebs_classRow(kLibrary, 8, "vcv_SdkCue", "evc_Cue"),
    ebs_classRow(kLibrary, 9, "vcv_SdkCueRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 10, "vcv_ConverterPluginModule", "epi_Module"),
    ebs_classRow(kLibrary, 11, "vcv_RelatorPluginRelator", "evc_Relator"),
};

}  // namespace

ebs_Object* vcv_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vcv_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    epi_initLib();
    vbs_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vcv_create);
  });
}

}  // namespace pictor
