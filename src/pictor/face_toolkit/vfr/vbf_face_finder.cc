#include "pictor/face_toolkit/vfr/vbf_face_finder.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vbf/scan_detector.h"
#include "pictor/face_toolkit/vde/detections.h"
#include "pictor/face_toolkit/vde/module_commands.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vfr/roll_scan.h"
#include "pictor/face_toolkit/vfr/rotate_image.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_VbfFaceFinder);

namespace {

constexpr const char* kInProcess = "void vfr_VbfFaceFinder::inProcess() const";
constexpr const char* kOutProcess = "void vfr_VbfFaceFinder::outProcess() const";
constexpr const char* kExecute =
    "const void* vfr_VbfFaceFinder::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

void vfr_VbfFaceFinder::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("detector =  ", &Self::detectorE);
  s.field("slant start angle deg = ", &Self::slantStartAngleDegE).since(101);
  s.field("slant step angle deg =  ", &Self::slantStepAngleDegE).since(101);
  s.field("slant steps =           ", &Self::slantStepsE).since(101);
  s.afterRead([](Self& self) {
    vfr_checkRollSteps(self.slantStepsE,
                       "esm_InStream& vfr_VbfFaceFinder::read( esm_InStream& inA )");
  });
}

void vfr_VbfFaceFinder::resolveFileRefs() {
  if (!detectorE.empty()) detectorE->resolveFileRefs();
}

void vfr_VbfFaceFinder::releaseBuffers() {
  workImageE = eim_ByteImage();
  ulsE.size(0);
  activitiesE.size(0);
  rollsE.size(0);
  orderE.size(0);
  turnedUlsE.size(0);
  turnedActivitiesE.size(0);
}

vbf_Detector& vfr_VbfFaceFinder::detector(const char* signature) const {
  if (detectorE.empty()) throw ert_Error("%s:\ndetector is missing", signature);
  auto* found = const_cast<ebs_ObjectRef&>(detectorE).as<vbf_Detector>();
  if (!found) {
    throw ert_Error(
        "%s:\nincorrect detector attached (%s); must inherit vbf_Detector\nYou might want to use "
        "vfr_VdeFaceFinder instead of this class\n",
        signature, detectorE->className());
  }
  return *found;
}

void vfr_VbfFaceFinder::inProcess() const {
  const vbf_Detector& found = detector(kInProcess);
  // Every face starts from the input's items.
  savedItemsE = inputDCR().items();
  const auto image = vde_moduleImage(savedItemsE, false, kInProcess);
  const auto* picture = ebs_cast<eim_ByteImage>(image.get());
  // A carrier whose picture item is of another image class would be read through a null pointer.
  if (!picture) throw ert_Error("%s:\nthe luma image is no eim_ByteImage", kInProcess);

  if (slantStepsE > 0) {
    findTurnedFaces(found, *picture);
  } else {
    found.process(*picture, ulsE, activitiesE);
    rollsE.size(activitiesE.size());
    rollsE.fill(0);
  }

  // The toolkit's heap sort, whose order of equal activations the faces come out in.
  ebs_FloatArr sorted;
  orderE = sorted.sortedIndexArr(activitiesE, ebs_DESCENDING);
  // When no face is positive, the best one alone comes out, not approved.
  if (!orderE.empty() && activitiesE[orderE[0]] < 0) orderE.size(1, true);
  nextE = 0;
}

// The picture is turned by each roll step, and the faces found are turned back.
void vfr_VbfFaceFinder::findTurnedFaces(const vbf_Detector& found,
                                        const eim_ByteImage& picture) const {
  const auto start = static_cast<float>(vfr_radians(slantStartAngleDegE));
  const auto step = static_cast<float>(vfr_radians(slantStepAngleDegE));
  const int32_t width = found.patchWidth();
  const int32_t height = found.patchHeight();
  ulsE.size(0);
  activitiesE.size(0);
  rollsE.size(0);
  for (int32_t i = 0; i < slantStepsE; ++i) {
    const float angle = start + step * static_cast<float>(i);
    const ets_Float2DAlt toPicture = vfr_turnForStep(picture, workImageE, angle);
    found.process(workImageE, turnedUlsE, turnedActivitiesE);
    for (int32_t j = 0; j < turnedUlsE.size(); ++j) {
      ulsE.append(vfr_windowBack(toPicture, turnedUlsE[j], width, height));
      activitiesE.append(turnedActivitiesE[j]);
      rollsE.append(angle);
    }
  }
  vde_mergeOverlaps(vfr_kTurnedOverlap, width, height, ulsE, activitiesE, &rollsE);
}

egp_SpatialGraph vfr_VbfFaceFinder::placedGraph(const vbf_Detector& found, int32_t face) const {
  egp_SpatialGraph graph = found.refGraph();
  vfr_placeOnWindow(graph, ulsE[face], -static_cast<double>(rollsE[face]), found.patchWidth(),
                    found.patchHeight());
  return graph;
}

void vfr_VbfFaceFinder::outProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (nextE >= orderE.size()) {
    carrier.approved(false);
    return;
  }
  // Checked again: a read or an assignment since `in` may have taken the detector away, and the
  // graph and the box need it.
  const vbf_Detector& found = detector(kOutProcess);
  const int32_t face = orderE[nextE];
  const egp_SpatialGraph graph = placedGraph(found, face);
  const ets_Float3DVec& window = ulsE[face];
  const float activity = activitiesE[face];
  const ets_FloatRect box(window.x, window.y,
                          window.x + static_cast<float>(found.patchWidth()) * window.z,
                          window.y + static_cast<float>(found.patchHeight()) * window.z);

  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((activity + 1.0) * 0.5));
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = box;
  carrier.approved(activity > 0);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  carrier.setObject(epi_TOOLKIT_GRAPH, graph);
  ++nextE;
}

const void* vfr_VbfFaceFinder::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  const vfr_RollCommand roll = vfr_rollCommand(command);
  if (roll != vfr_RollCommand::kNone) {
    const vfr_RollScan scan = vfr_rollScanAfter(
        roll, arguments, {slantStartAngleDegE, slantStepAngleDegE, slantStepsE}, kExecute);
    slantStartAngleDegE = scan.startDeg;
    slantStepAngleDegE = scan.stepDeg;
    slantStepsE = scan.steps;
  } else {
    const vde_Range range = vde_readRange(arguments);
    detector(kExecute).setRange(range.min, range.max);
  }
  return nullptr;
}

bool vfr_VbfFaceFinder::canExecute(const ebs_String& command) const {
  return command == "set range" || vfr_rollCommand(command) != vfr_RollCommand::kNone;
}

}  // namespace pictor
