// The class table of the v_ChromeFeature library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1063;
constexpr const char* kNoBase = "vcf_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vcf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vcf_RectData", kNoBase),
    ebs_classRow(kLibrary, 2, "vcf_QuadData", kNoBase),
    ebs_classRow(kLibrary, 3, "vcf_WaveData", kNoBase),
    ebs_classRow(kLibrary, 4, "vcf_Patch"),
    ebs_classRow(kLibrary, 5, "vcf_Opinion"),
    ebs_classRow(kLibrary, 6, "vcf_Feature"),
    ebs_classRow(kLibrary, 7, "vcf_Sequence", "vcf_Feature"),
    ebs_classRow(kLibrary, 8, "vcf_Specs"),
    ebs_classRow(kLibrary, 9, "vcf_RectFeature", "vcf_Feature"),
    ebs_classRow(kLibrary, 10, "vcf_QuadFeature", "vcf_Feature"),
    ebs_classRow(kLibrary, 11, "vcf_WaveFeature", "vcf_Feature"),
    ebs_classRow(kLibrary, 12, "vcf_PatchSize"),
    ebs_classRow(kLibrary, 13, "vcf_ChannelArr"),
    ebs_classRow(kLibrary, 14, "vcf_AngleMap"),
    ebs_classRow(kLibrary, 15, "vcf_PatchBuf"),
    ebs_classRow(kLibrary, 16, "vcf_PrecisionDetector", "vde_Detector"),
    ebs_classRow(kLibrary, 17, "vcf_Image3C"),
};

}  // namespace

ebs_Object* vcf_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vcf_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vde_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vcf_create);
  });
}

}  // namespace pictor
