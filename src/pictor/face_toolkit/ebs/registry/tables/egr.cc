// The class table of the Graphics library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 2;
constexpr const char* kNoBase = "egr_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "egr_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "egr_Bitmap", kNoBase),
    ebs_classRow(kLibrary, 2, "egr_Bmp", kNoBase),
    ebs_classRow(kLibrary, 3, "egr_Tiff", kNoBase),
    ebs_classRow(kLibrary, 4, "egr_ExtCodecA", kNoBase),
    ebs_classRow(kLibrary, 5, "egr_Graphics"),
    ebs_classRow(kLibrary, 6, "egr_ExtCodecB", kNoBase),
    ebs_classRow(kLibrary, 7, "egr_Pgm", kNoBase),
    ebs_classRow(kLibrary, 8, "egr_ExtCodecC", kNoBase),
    ebs_classRow(kLibrary, 9, "egr_Ppm", kNoBase),
    ebs_classRow(kLibrary, 10, "egr_BitmapObj"),
};

}  // namespace

ebs_Object* egr_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void egr_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    ets_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), egr_create);
  });
}

}  // namespace pictor
