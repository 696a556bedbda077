// The class table of the VisualCue library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 21;
constexpr const char* kNoBase = "evc_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "evc_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "evc_Cue"),
    ebs_classRow(kLibrary, 2, "evc_CueImage", "evc_Cue"),
    ebs_classRow(kLibrary, 3, "evc_Trafo"),
    ebs_classRow(kLibrary, 4, "evc_Relator"),
    ebs_classRow(kLibrary, 5, "evc_CueCollection", "evc_Cue"),
    ebs_classRow(kLibrary, 6, "evc_CueGraph", "evc_Cue"),
    ebs_classRow(kLibrary, 7, "evc_CueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 8, "evc_GraphImageRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 9, "evc_IdCue", "evc_Cue"),
    ebs_classRow(kLibrary, 10, "evc_CueCollectionRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 11, "evc_DispSimRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 12, "evc_Integrator"),
    ebs_classRow(kLibrary, 13, "evc_GraphTrainParam"),
    ebs_classRow(kLibrary, 14, "evc_ScanDispGraphImageRelator", "evc_GraphImageRelator"),
    ebs_classRow(kLibrary, 15, "evc_FloatCue", "evc_Cue"),
    ebs_classRow(kLibrary, 16, "evc_CompactCue", "evc_Cue"),
    ebs_classRow(kLibrary, 17, "evc_CompactCueRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 18, "evc_ObjectCue", "evc_Cue"),
    ebs_classRow(kLibrary, 19, "evc_ArrRelator"),
    ebs_classRow(kLibrary, 20, "evc_ExtCue", "evc_Cue"),
    ebs_classRow(kLibrary, 21, "evc_ExtRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 22, "evc_Clusterer"),
    ebs_classRow(kLibrary, 23, "evc_ClusterRelator"),
    ebs_classRow(kLibrary, 24, "evc_Searcher"),
    ebs_classRow(kLibrary, 25, "evc_PreCue", "eim_PreImage"),
    ebs_classRow(kLibrary, 26, "evc_PreCueCreator"),
    ebs_classRow(kLibrary, 27, "evc_CueInfo"),
    ebs_classRow(kLibrary, 28, "evc_CueInfoArr"),
};

}  // namespace

ebs_Object* evc_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void evc_initLib() {
  static std::once_flag started;
  std::call_once(started, [] {
    egp_initLib();
    eim_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), evc_create);
  });
}

}  // namespace pictor
