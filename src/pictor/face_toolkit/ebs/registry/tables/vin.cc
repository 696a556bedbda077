// The class table of the v_ImageNeuralNet library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 1074;
constexpr const char* kNoBase = "vin_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "vin_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "vin_ImageSize"),
    ebs_classRow(kLibrary, 2, "vin_Region"),
    ebs_classRow(kLibrary, 3, "vin_Image", "eim_FloatImage"),
    ebs_classRow(kLibrary, 4, "vin_ImageArr"),
    ebs_classRow(kLibrary, 5, "vin_Net", "ets_VectorMap"),
    ebs_classRow(kLibrary, 6, "vin_NetStack", "vin_Net"),
    ebs_classRow(kLibrary, 7, "vin_BiasedFermiLayer", "vin_Net"),
    ebs_classRow(kLibrary, 8, "vin_BiasedTanhLayer", "vin_Net"),
    ebs_classRow(kLibrary, 9, "vin_BundledConvLayer", "vin_Net"),
    ebs_classRow(kLibrary, 10, "vin_BundledConvPoolFwdLayer", "vin_Net"),
    ebs_classRow(kLibrary, 11, "vin_BundledMaxPoolLayer", "vin_Net"),
    ebs_classRow(kLibrary, 12, "vin_BundledNormLayer", "vin_Net"),
    ebs_classRow(kLibrary, 13, "vin_ClinActLayer", "vin_Net"),
    ebs_classRow(kLibrary, 14, "vin_FullLayer", "vin_Net"),
    ebs_classRow(kLibrary, 15, "vin_RlinActLayer", "vin_Net"),
    ebs_classRow(kLibrary, 16, "vin_TanhLayer", "vin_Net"),
    ebs_classRow(kLibrary, 17, "vin_Feature", "vlf_Feature"),
    ebs_classRow(kLibrary, 18, "vin_Int8Image"),
    ebs_classRow(kLibrary, 19, "vin_Int8ImageArr"),
    ebs_classRow(kLibrary, 20, "vin_Int8Net"),
    ebs_classRow(kLibrary, 21, "vin_Int8NetStack", "vin_Int8Net"),
    ebs_classRow(kLibrary, 22, "vin_BiasedTanhInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 23, "vin_BundledConvInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 24, "vin_BundledConvPoolInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 25, "vin_BundledMaxPoolInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 26, "vin_BundledNormInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 27, "vin_ClinActInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 28, "vin_FullInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 29, "vin_Int8Feature", "vlf_Feature"),
    ebs_classRow(kLibrary, 30, "vin_RlinActInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 31, "vin_TanhInt8Layer", "vin_Int8Net"),
    ebs_classRow(kLibrary, 32, "vin_NetTracer", "vlf_Tracer"),
    ebs_classRow(kLibrary, 33, "vin_TracerSequence", "vlf_Tracer"),
    ebs_classRow(kLibrary, 34, "vin_TileMergeScanTracer", "vlf_Tracer"),
    ebs_classRow(kLibrary, 35, "vin_TileMergeScanInt8Tracer", "vlf_Tracer"),
    ebs_classRow(kLibrary, 36, "vin_Int8NetDetector", "vtp_Detector"),
    ebs_classRow(kLibrary, 37, "vin_HmsTracer", "vlf_Tracer"),
    ebs_classRow(kLibrary, 38, "vin_HmsTileMergeScanInt8Tracer", "vlf_Tracer"),
};

}  // namespace

ebs_Object* vin_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void vin_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    eim_initLib();
    enn_initLib();
    ets_initLib();
    vbs_initLib();
    vlf_initLib();
    vbs_registerLib(kLibrary, classes, std::size(classes), vin_create);
  });
}

}  // namespace pictor
