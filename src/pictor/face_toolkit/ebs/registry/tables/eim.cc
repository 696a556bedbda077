// The class table of the Image library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 4;
constexpr const char* kNoBase = "eim_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "eim_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "eim_AbsPhaseImage", "eim_Image"),
    ebs_classRow(kLibrary, 2, "eim_AbsPhsImgArr", "eim_ImgPtrArr"),
    ebs_classRow(kLibrary, 3, "eim_BackgrSuppr"),
    ebs_classRow(kLibrary, 4, "eim_ImageTrafo"),
    ebs_classRow(kLibrary, 5, "eim_ByteImage", "eim_Image"),
    ebs_classRow(kLibrary, 6, "eim_Camera"),
    ebs_classRow(kLibrary, 7, "eim_CmplImgArr", "eim_ImgPtrArr"),
    ebs_classRow(kLibrary, 8, "eim_ComplexImage", "eim_Image"),
    ebs_classRow(kLibrary, 9, "eim_FloatImage", "eim_Image"),
    ebs_classRow(kLibrary, 10, "eim_FltImgArr", "eim_ImgPtrArr"),
    ebs_classRow(kLibrary, 11, "eim_HistEqualization", "eim_ImageTrafo"),
    ebs_classRow(kLibrary, 12, "eim_Image"),
    ebs_classRow(kLibrary, 13, "eim_ImageInfo"),
    ebs_classRow(kLibrary, 14, "removed", kNoBase),
    ebs_classRow(kLibrary, 15, "eim_ImgPtrArr", kNoBase),
    ebs_classRow(kLibrary, 16, "eim_IntImage", "eim_Image"),
    ebs_classRow(kLibrary, 17, "eim_NoClass", kNoBase),
    ebs_classRow(kLibrary, 18, "eim_PyramidalImage", "eim_Image"),
    ebs_classRow(kLibrary, 19, "eim_RGBByteImage", "eim_Image"),
    ebs_classRow(kLibrary, 20, "removed", kNoBase),
    ebs_classRow(kLibrary, 21, "eim_SegmLCByteImage", "eim_Image"),
    ebs_classRow(kLibrary, 22, "eim_ShortImage", "eim_Image"),
    ebs_classRow(kLibrary, 23, "eim_StereoImage", "eim_Image"),
    ebs_classRow(kLibrary, 24, "eim_NoClass", kNoBase),
    ebs_classRow(kLibrary, 25, "eim_ToneDownBckSpp", "eim_BackgrSuppr"),
    ebs_classRow(kLibrary, 26, "eim_UVByteImage", "eim_Image"),
    ebs_classRow(kLibrary, 27, "eim_NoClass", kNoBase),
    ebs_classRow(kLibrary, 28, "eim_BoundaryExtractor"),
    ebs_classRow(kLibrary, 29, "eim_Sep2DConvolution", "eim_ImageTrafo"),
    ebs_classRow(kLibrary, 30, "eim_ImageVecMap"),
    ebs_classRow(kLibrary, 31, "eim_PreImage"),
    ebs_classRow(kLibrary, 32, "eim_PreImageCreator"),
};

}  // namespace

ebs_Object* eim_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

// Starting the libraries below and registering this one happen once per process. A once flag
// serves for both the start-up flag and the registration flag: it also makes a start-up from two
// threads at once safe, where a pair of plain flags could register the table twice; a later
// call, from any thread, returns after the first one has finished.
void eim_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ets_initLib();
    egr_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), eim_create);
  });
}

}  // namespace pictor
