// The class table of the v_BitFeature library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1046;
constexpr const char* kNoBase = "vbf_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vbf_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vbf_Scanner"),
    ebs_classRow(kLibrary, 2, "vbf_Feature"),
    ebs_classRow(kLibrary, 3, "vbf_Cascade", "vbf_Feature"),
    ebs_classRow(kLibrary, 4, "vbf_BitParam"),
    ebs_classRow(kLibrary, 5, "vbf_Detector", "vde_Detector"),
    ebs_classRow(kLibrary, 6, "vbf_ScanDetector", "vbf_Detector"),
    ebs_classRow(kLibrary, 7, "vbf_FullFeature", "vbf_Feature"),
    ebs_classRow(kLibrary, 8, "vbf_Sequence", "vbf_Feature"),
    ebs_classRow(kLibrary, 9, "vbf_L04Cpt6x6Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 10, "vbf_L04Cpt4x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 11, "vbf_L01Cpt4x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 12, "vbf_L01Sum2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 13, "vbf_L01Raa2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 14, "vbf_L01Roo2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 15, "vbf_L01Rao2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 16, "vbf_L00Tld1x1Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 17, "vbf_L01Tld1x1Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 18, "vbf_AdvancedLocalScanDetector", "vbf_LocalDetector"),
    ebs_classRow(kLibrary, 19, "vbf_LocalScanner"),
    ebs_classRow(kLibrary, 20, "vbf_Loose1x8Feature", "vbf_Feature"),
    ebs_classRow(kLibrary, 21, "vbf_Loose2x4Feature", "vbf_Feature"),
    ebs_classRow(kLibrary, 22, "vbf_L04Dns2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 23, "vbf_CoverFeature", "vbf_Feature"),
    ebs_classRow(kLibrary, 24, "vbf_I04Dns2x2Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 25, "vbf_I04Tld2x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 26, "vbf_I04Dns2x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 27, "vbf_L01Tld2x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 28, "vbf_L01Dns2x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 29, "vbf_L04Dns2x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 30, "vbf_W16Dns3x3Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 31, "vbf_L04Dns3x3Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 32, "vbf_L06Dns3x3Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 33, "vbf_W16Dns4x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 34, "vbf_L06Dns4x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 35, "vbf_L06DnsNx4x4Ftr", "vbf_Feature"),
    ebs_classRow(kLibrary, 36, "vbf_LocalDetector"),
    ebs_classRow(kLibrary, 37, "vbf_LocalScanDetector", "vbf_LocalDetector"),
    ebs_classRow(kLibrary, 38, "vbf_LocalScanInfo"),
    ebs_classRow(kLibrary, 39, "vbf_L04Tld2x4Ftr", "vbf_Feature"),
};

}  // namespace

ebs_Object* vbf_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vbf_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    vde_initLib();
    eim_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vbf_create);
  });
}

}  // namespace pictor
