#include "pictor/face_toolkit/vfr/face_finder.h"

#include <cstring>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/module_commands.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vde/pose.h"
#include "pictor/face_toolkit/vfr/roll_scan.h"
#include "pictor/face_toolkit/vfr/rotate_image.h"

namespace pictor {

EBS_DEFINE_CLASS(vfr_VdeFaceFinder);

namespace {

constexpr const char* kInProcess = "void vfr_VdeFaceFinder::inProcess() const";
constexpr const char* kOutProcess = "void vfr_VdeFaceFinder::outProcess() const";
constexpr const char* kExecute =
    "const void* vfr_VdeFaceFinder::execute( const ebs_String& commandA, const void* argPtrA )";

}  // namespace

void vfr_VdeFaceFinder::describe(ebs_Schema<Self>& s) {
  s.version(104);
  s.field("detector =  ", &Self::detectorE);
  s.field("slant start angle deg = ", &Self::slantStartAngleDegE).since(101);
  s.field("slant step angle deg =  ", &Self::slantStepAngleDegE).since(101);
  s.field("slant steps =           ", &Self::slantStepsE).since(101);
  // Added last, but stored before the two fields of 1.02 and 1.03.
  s.field("allow color =           ", &Self::allowColorE).since(104);
  s.field("place graph list into dcr = ", &Self::placeGraphListE).since(102);
  s.field("scan region = ", &Self::scanRegionE).since(103);
  s.afterRead([](Self& self) {
    vfr_checkRollSteps(self.slantStepsE,
                       "esm_InStream& vfr_VdeFaceFinder::read( esm_InStream& inA )");
  });
}

void vfr_VdeFaceFinder::resolveFileRefs() {
  if (!detectorE.empty()) detectorE->resolveFileRefs();
}

void vfr_VdeFaceFinder::releaseBuffers() {
  workImageE = eim_ByteImage();
  detectionsE.size(0);
  orderE.size(0);
  rollDetectionsE.clear();
}

vde_Detector& vfr_VdeFaceFinder::detector(const char* signature) const {
  if (detectorE.empty()) throw ert_Error("%s:\ndetector is missing", signature);
  auto* found = const_cast<ebs_ObjectRef&>(detectorE).as<vde_Detector>();
  if (!found) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must be vde_Detector", signature,
                    detectorE->className());
  }
  return *found;
}

void vfr_VdeFaceFinder::inProcess() const {
  vde_Detector& found = detector(kInProcess);
  // Every face starts from the input's items, so no face carries another one's results.
  savedItemsE = inputDCR().items();
  epi_removeObjectItems(savedItemsE);

  // Without a roll scan the detector looks for upright faces. With one it scans the roll range
  // itself when it can; otherwise the finder turns the picture once per step.
  bool detectorScans = true;
  if (slantStepsE < 1) {
    found.setRollRange(0, 0);
  } else {
    const float rollRange = static_cast<float>(slantStepsE - 1) * slantStepAngleDegE;
    detectorScans = found.setRollRange(slantStartAngleDegE, rollRange);
  }
  if (detectorScans) {
    const auto image = vde_moduleImage(savedItemsE, allowColorE, kInProcess);
    found.process(*image, scanRegionE, detectionsE);
  } else {
    findTurnedFaces(found);
  }

  orderE = detectionsE.sortIndexArr(1);
  // When no face is positive, the best one alone comes out, not approved.
  if (!detectionsE.empty() && detectionsE[orderE[0]].actE < 0) orderE.size(1, true);
  nextE = 0;
}

// For a detector that scans upright faces only: the picture is turned by each roll step, and the
// faces found are turned back.
void vfr_VdeFaceFinder::findTurnedFaces(const vde_Detector& found) const {
  if (allowColorE) {
    throw ert_Error(
        "%s:\nDetectors with external roll handling do not support color. Set allowColorE = false",
        kInProcess);
  }
  if (scanRegionE.area() != 0) {
    throw ert_Error(
        "%s:\nDetectors with external roll handling do not support scan-sub-regions. Set region to "
        "(0,0,0,0)",
        kInProcess);
  }
  const auto image = vde_moduleImage(savedItemsE, false, kInProcess);
  const auto* picture = ebs_cast<eim_ByteImage>(image.get());
  // A carrier whose picture item is of another image class would be read through a null pointer.
  if (!picture) throw ert_Error("%s:\nthe luma image is no eim_ByteImage", kInProcess);
  if (static_cast<int32_t>(rollDetectionsE.size()) != slantStepsE) {
    rollDetectionsE.assign(slantStepsE, vde_DetInfoArr());
  }

  const auto start = static_cast<float>(vfr_radians(slantStartAngleDegE));
  const auto step = static_cast<float>(vfr_radians(slantStepAngleDegE));
  const int32_t width = found.patchWidth();
  const int32_t height = found.patchHeight();
  detectionsE.size(0);
  for (int32_t i = 0; i < slantStepsE; ++i) {
    const float angle = start + step * static_cast<float>(i);
    const ets_Float2DAlt toPicture = vfr_turnForStep(*picture, workImageE, angle);
    vde_DetInfoArr& turned = rollDetectionsE[i];
    found.process(workImageE, ets_IntRect(), turned);
    for (vde_DetInfo face : turned) {
      face.ulsE = vfr_windowBack(toPicture, face.ulsE, width, height);
      face.rollE = static_cast<float>(vfr_degrees(-static_cast<double>(angle)));
      detectionsE.append(face);
    }
  }
  detectionsE.mergeOverlaps(vfr_kTurnedOverlap, width, height);
}

egp_SpatialGraph vfr_VdeFaceFinder::placedGraph(const vde_Detector& found, const vde_DetInfo& face,
                                                bool withPose) const {
  egp_SpatialGraph graph;
  if (found.createGraph(face, graph)) return graph;
  graph = found.refGraph(face.gdxE);
  vfr_placeOnWindow(graph, face.ulsE, vfr_radians(face.rollE), found.patchWidth(),
                    found.patchHeight());
  if (withPose) {
    graph.principalMatE =
        vde_poseMat(ets_Float3DVec(face.tiltE, face.panE, face.rollE), vde_CONVENTION_0);
  }
  return graph;
}

void vfr_VdeFaceFinder::outProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (nextE >= orderE.size()) {
    carrier.approved(false);
    return;
  }
  // Checked again: a read or an assignment since `in` may have taken the detector away, and the
  // graph and the box need it.
  const vde_Detector& found = detector(kOutProcess);
  const vde_DetInfo& face = detectionsE[orderE[nextE]];
  const egp_SpatialGraph graph = placedGraph(found, face, true);
  const float scale = face.ulsE.z;
  const ets_FloatRect box(face.ulsE.x, face.ulsE.y,
                          face.ulsE.x + static_cast<float>(found.patchWidth()) * scale,
                          face.ulsE.y + static_cast<float>(found.patchHeight()) * scale);

  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((face.actE + 1.0) * 0.5));
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = box;
  carrier.approved(face.actE > 0);
  carrier.set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr{face.tiltE, face.panE, face.rollE, 1.0f};
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  carrier.setObject(epi_TOOLKIT_GRAPH, graph);
  if (placeGraphListE) {
    auto& graphs = carrier.set<ebs_ObjectList>(epi_GRAPH_LIST);
    graphs.clear();
    for (const int32_t index : orderE) {
      const vde_DetInfo& other = detectionsE[index];
      if (other.actE > 0) graphs.append(ebs_ObjectRef(placedGraph(found, other, false)));
    }
  }
  ++nextE;
}

namespace {

enum class Command { kNone, kRange, kRoll, kRegion, kSensitivity, kMaxObjects };

Command commandOf(const ebs_String& command) {
  if (vfr_rollCommand(command) != vfr_RollCommand::kNone) return Command::kRoll;
  if (command == "set range") return Command::kRange;
  if (command == "set region") return Command::kRegion;
  if (command == "set sensitivity") return Command::kSensitivity;
  if (command == "set max objects") return Command::kMaxObjects;
  return Command::kNone;
}

}  // namespace

const void* vfr_VdeFaceFinder::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  switch (commandOf(command)) {
    case Command::kRoll: {
      const vfr_RollScan scan =
          vfr_rollScanAfter(vfr_rollCommand(command), arguments,
                            {slantStartAngleDegE, slantStepAngleDegE, slantStepsE}, kExecute);
      slantStartAngleDegE = scan.startDeg;
      slantStepAngleDegE = scan.stepDeg;
      slantStepsE = scan.steps;
      break;
    }
    case Command::kRegion:
      scanRegionE = vde_readRegion(arguments, kExecute);
      break;
    case Command::kRange: {
      const vde_Range range = vde_readRange(arguments);
      detector(kExecute).setRange(range.min, range.max);
      break;
    }
    case Command::kSensitivity:
      detector(kExecute).setSensitivity(vde_readValue(arguments));
      break;
    case Command::kMaxObjects:
      detector(kExecute).setMaxObjects(vde_readValue(arguments));
      break;
    case Command::kNone:
      return Base::execute(command, arguments);
  }
  return nullptr;
}

bool vfr_VdeFaceFinder::canExecute(const ebs_String& command) const {
  switch (commandOf(command)) {
    case Command::kNone:
      return false;
    case Command::kMaxObjects:
      return !detectorE.empty() &&
             std::strcmp(detectorE->className(), "vcf_PrecisionDetector") == 0;
    default:
      return true;
  }
}

}  // namespace pictor
