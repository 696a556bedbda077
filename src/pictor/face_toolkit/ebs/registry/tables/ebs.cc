// The class table of the Basic library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"
#include "pictor/face_toolkit/ebs/values/complex.h"
#include "pictor/face_toolkit/esm/stream_ref.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 0;
constexpr const char* kNoBase = "ebs_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "ebs_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "ebs_AbsPhaseArr"),
    ebs_classRow(kLibrary, 2, "ebs_BoolArr"),
    ebs_classRow(kLibrary, 3, "ebs_ByteArr"),
    ebs_classRow(kLibrary, 4, "ebs_Command", kNoBase),
    ebs_classRow(kLibrary, 5, "ebs_ComplexArr"),
    ebs_classRow(kLibrary, 6, "ebs_DoubleArr"),
    ebs_classRow(kLibrary, 7, "ebs_FloatArr"),
    ebs_classRow(kLibrary, 8, "ebs_FloatArrArr"),
    ebs_classRow(kLibrary, 9, "ebs_FloatArrArrArr"),
    ebs_classRow(kLibrary, 10, "ebs_IntArr"),
    ebs_classRow(kLibrary, 11, "ebs_Object", kNoBase),
    ebs_classRow(kLibrary, 12, "ebs_RGBByteArr", kNoBase),
    ebs_classRow(kLibrary, 13, "ebs_ShortArr"),
    ebs_classRow(kLibrary, 14, "ebs_String", kNoBase),
    ebs_classRow(kLibrary, 15, "ebs_Time", kNoBase),
    ebs_classRow(kLibrary, 16, "ebs_IntAssoc"),
    ebs_classRow(kLibrary, 17, "ebs_DataCarrier"),
    ebs_classRow(kLibrary, 18, "ebs_WString", kNoBase),
    ebs_classRow(kLibrary, 19, "removed", kNoBase),
    ebs_classRow(kLibrary, 20, "removed", kNoBase),
    ebs_classRow(kLibrary, 21, "ebs_ObjectList", "ebs_ObjectCollection"),
    ebs_classRow(kLibrary, 22, "ebs_ObjectArr", "ebs_ObjectCollection"),
    ebs_classRow(kLibrary, 23, "ebs_ObjectRef", kNoBase),
    ebs_classRow(kLibrary, 24, "ebs_ObjectFRef", kNoBase),
    ebs_classRow(kLibrary, 25, "ebs_FloatObj"),
    ebs_classRow(kLibrary, 26, "ebs_IntObj"),
    ebs_classRow(kLibrary, 27, "ebs_StringObj"),
    ebs_classRow(kLibrary, 28, "ebs_StringListObj"),
    ebs_classRow(kLibrary, 29, "ebs_BoolObj"),
    ebs_classRow(kLibrary, 30, "ebs_ObjectFList", "ebs_ObjectCollection"),
    ebs_classRow(kLibrary, 31, "ebs_DoubleObj"),
    ebs_classRow(kLibrary, 32, "ebs_ObjectSet", "ebs_ObjectCollection"),
    ebs_classRow(kLibrary, 33, "ebs_ObjectCollection"),
    ebs_classRow(kLibrary, 34, "ebs_CodeVersion"),
    ebs_classRow(kLibrary, 35, "ebs_Int64Arr"),
    ebs_classRow(kLibrary, 36, "ebs_StringArr"),
    ebs_classRow(kLibrary, 37, "ebs_Int64Obj"),
    ebs_classRow(kLibrary, 38, "ebs_Test"),
    ebs_classRow(kLibrary, 39, "ebs_ObjectSSet", "ebs_ObjectArr"),
    ebs_classRow(kLibrary, 40, "ebs_ObjectSSetTest", "ebs_Test"),
    ebs_classRow(kLibrary, 41, "ebs_ObjectISet", "ebs_ObjectArr"),
    ebs_classRow(kLibrary, 42, "ebs_ObjectISetTest", "ebs_Test"),
    ebs_classRow(kLibrary, 43, "ebs_Job"),
    ebs_classRow(kLibrary, 44, "ebs_JobResult"),
    ebs_classRow(kLibrary, 45, "ebs_Processor"),
    ebs_classRow(kLibrary, 46, "ebs_CallbackProcessor", "ebs_Processor"),
    ebs_classRow(kLibrary, 47, "ebs_ObjectStack"),
};

}  // namespace

ebs_Object* ebs_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId, "%i");
}

void ebs_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    esm_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), ebs_create);
    ebs_phaseTables();
  });
}

}  // namespace pictor
