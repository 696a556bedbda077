// The class table of the GaborCue library.
// Stored streams rely on every position and name: a class that is dropped keeps its row.
#include <iterator>
#include <mutex>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/ebs/registry/registry.h"

namespace pictor {
namespace {

constexpr ebs_LibType kLibrary = 22;
constexpr const char* kNoBase = "egc_NoClass";

ebs_ClassId classes[] = {
    ebs_classRow(kLibrary, 0, "egc_NoClass", kNoBase),
    ebs_classRow(kLibrary, 1, "egc_GaborParam"),
    ebs_classRow(kLibrary, 2, "egc_SpcTrafo"),
    ebs_classRow(kLibrary, 3, "egc_FrqTrafo"),
    ebs_classRow(kLibrary, 4, "egc_SpcKernel"),
    ebs_classRow(kLibrary, 5, "egc_FrqKernel"),
    ebs_classRow(kLibrary, 6, "egc_AbsCue", "evc_Cue"),
    ebs_classRow(kLibrary, 7, "egc_APhCue", "evc_Cue"),
    ebs_classRow(kLibrary, 8, "egc_AbsHomCueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 9, "egc_APhHomCueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 10, "egc_AbsHomCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 11, "egc_APhHomCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 12, "egc_AbsPyrCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 13, "egc_APhPyrCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 14, "egc_APhSpcCueImg", "evc_CueImage"),
    ebs_classRow(kLibrary, 15, "egc_AbsHomTrf", "evc_Trafo"),
    ebs_classRow(kLibrary, 16, "egc_APhHomTrf", "evc_Trafo"),
    ebs_classRow(kLibrary, 17, "egc_AbsPyrTrf", "evc_Trafo"),
    ebs_classRow(kLibrary, 18, "egc_APhPyrTrf", "evc_Trafo"),
    ebs_classRow(kLibrary, 19, "egc_APhSpcTrf", "evc_Trafo"),
    ebs_classRow(kLibrary, 20, "egc_AbsNetCue", "evc_Cue"),
    ebs_classRow(kLibrary, 21, "egc_AbsNetCueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 22, "egc_AbsNetGraph", "evc_CueGraph"),
    ebs_classRow(kLibrary, 23, "egc_APhBunchCue", "egc_APhHomCueArr"),
    ebs_classRow(kLibrary, 24, "egc_APhBunchCueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 25, "egc_APhBunchGraph", "evc_CueGraph"),
    ebs_classRow(kLibrary, 26, "egc_DispGraphImageRelator", "evc_GraphImageRelator"),
    ebs_classRow(kLibrary, 27, "egc_DispCueArrThrRelator", "evc_DispSimRelator"),
    ebs_classRow(kLibrary, 28, "egc_DispCueArrThrWgtRelator", "evc_DispSimRelator"),
    ebs_classRow(kLibrary, 29, "egc_NetIntegrator", "evc_Integrator"),
    ebs_classRow(kLibrary, 30, "egc_TrainDataParam"),
    ebs_classRow(kLibrary, 31, "egc_NetGraphTrainParam", "evc_GraphTrainParam"),
    ebs_classRow(kLibrary, 32, "egc_APhCompactCueArr", "evc_CueCollection"),
    ebs_classRow(kLibrary, 33, "egc_APhCompactCueArrRelator", "evc_Relator"),
    ebs_classRow(kLibrary, 34, "egc_APhReducedCueArr", "evc_CueCollection"),
};

}  // namespace

ebs_Object* egc_create(uint32_t classId) {
  return ebs_createFromTable(classes, std::size(classes), classId);
}

void egc_initLib() {
  // One flag serves the start-up and the registration, which runs only inside it.
  static std::once_flag started;
  std::call_once(started, [] {
    evc_initLib();
    enn_initLib();
    ebs_registerLib(kLibrary, classes, std::size(classes), egc_create);
  });
}

}  // namespace pictor
