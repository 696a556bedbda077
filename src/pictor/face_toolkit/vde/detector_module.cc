#include "pictor/face_toolkit/vde/detector_module.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/vde/detector.h"
#include "pictor/face_toolkit/vde/module_commands.h"
#include "pictor/face_toolkit/vde/module_image.h"

namespace pictor {

EBS_DEFINE_CLASS(vde_DetectorModule);

namespace {

constexpr const char* kExecute =
    "const void* vde_DetectorModule::execute( const ebs_String& commandA, const void* argPtrA )";
constexpr const char* kInProcess = "void vde_DetectorModule::inProcess() const";

}  // namespace

void vde_DetectorModule::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("detector =                 ", &Self::detectorE);
  // Texts may give it in any version; binary data holds it from 1.02 on.
  s.field("shared data =              ", &Self::sharedDataE).optional().textOnly();
  s.field("shared data =              ", &Self::sharedDataE).binaryOnly().since(102).notCopied();
  s.field("scan region =              ", &Self::scanRegionE).optional();
  s.field("pass color image =         ", &Self::passColorImageE);
  s.field("allow roll change =        ", &Self::allowRollChangeE);
  s.field("allow pan change =         ", &Self::allowPanChangeE);
  s.field("allow tilt change =        ", &Self::allowTiltChangeE);
  s.field("allow sensitivity change = ", &Self::allowSensitivityChangeE);
  s.field("allow max objects change = ", &Self::allowMaxObjectsChangeE).since(101);
  s.afterChange([](Self& self) { self.attachSharedData(); });
}

void vde_DetectorModule::attachSharedData() {
  auto* detector = detectorE.as<vde_Detector>();
  if (detector && !sharedDataE.empty()) detector->attachSharedData(sharedDataE.get());
}

void vde_DetectorModule::resolveFileRefs() {
  if (!detectorE.empty()) detectorE->resolveFileRefs();
}

void vde_DetectorModule::releaseBuffers() {
  if (!detectorE.empty()) detectorE->releaseBuffers();
}

vde_Detector& vde_DetectorModule::detector(const char* signature) const {
  if (detectorE.empty()) throw ert_Error("%s:\ndetector is missing", signature);
  auto* detector = const_cast<ebs_ObjectRef&>(detectorE).as<vde_Detector>();
  if (!detector) {
    throw ert_Error("%s:\nincorrect detector attached (%s); must be vde_Detector", signature,
                    detectorE->className());
  }
  return *detector;
}

void vde_DetectorModule::inProcess() const {
  const vde_Detector& found = detector(kInProcess);
  savedItemsE = inputDCR().items();
  epi_removeObjectItems(savedItemsE);
  const auto image = vde_moduleImage(savedItemsE, passColorImageE, kInProcess);
  found.process(*image, scanRegionE, detectionsE);
  orderE = detectionsE.sortIndexArr(1);
  // When no detection is positive, the best one alone comes out, not approved.
  if (!detectionsE.empty() && detectionsE[orderE[0]].actE < 0) orderE.size(1, true);
  cursorE = 0;
}

void vde_DetectorModule::outProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (cursorE >= orderE.size()) {
    carrier.approved(false);
    return;
  }
  const vde_Detector& found = detector("void vde_DetectorModule::outProcess() const");
  const vde_DetInfo& info = detectionsE[orderE[cursorE]];
  const ets_FloatRect box(info.ulsE.x, info.ulsE.y,
                          info.ulsE.x + float(found.patchWidth()) * info.ulsE.z,
                          info.ulsE.y + float(found.patchHeight()) * info.ulsE.z);

  constexpr const char* kSignature = "void vde_DetectorModule::outProcess() const";
  const auto image = vde_moduleImage(savedItemsE, passColorImageE, kSignature);
  ebs_ObjectRef graphRef(found.graphClassId());
  auto& graph = graphRef.object<egp_SpatialGraph>();
  float confidence = 0;
  if (!found.createGraph(info, *image, graph, &confidence)) {
    throw ert_Error("%s:\ndetector could not create graph", kSignature);
  }

  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((confidence + 1.0) * 0.5));
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = box;
  carrier.approved(info.actE > 0);
  carrier.set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr{info.tiltE, info.panE, info.rollE};
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, graph);
  carrier.setObject(epi_TOOLKIT_GRAPH, graph);
  ++cursorE;
}

const void* vde_DetectorModule::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  const vde_ModuleCommand kind = vde_moduleCommand(command);
  // The scan region is the module's own, so it can be set before a detector is attached.
  if (kind == vde_ModuleCommand::kRegion) {
    scanRegionE = vde_readRegion(arguments, kExecute);
    return nullptr;
  }
  // A command for the detector on a module that has none (or one of another class) is refused
  // under this method's name, rather than reaching through an empty reference.
  vde_Detector& target = detector(kExecute);
  if (vde_applySharedCommand(target, kind, arguments)) return nullptr;
  switch (kind) {
    case vde_ModuleCommand::kRange: {
      const vde_Range range = vde_readRange(arguments);
      target.adjustRange(range.min, range.max);
      break;
    }
    case vde_ModuleCommand::kMaxObjects:
      target.setMaxObjects(vde_readValue(arguments));
      break;
    default:
      return Base::execute(command, arguments);
  }
  return nullptr;
}

bool vde_DetectorModule::canExecute(const ebs_String& command) const {
  switch (vde_moduleCommand(command)) {
    case vde_ModuleCommand::kRange:
    case vde_ModuleCommand::kRegion:
      return true;
    case vde_ModuleCommand::kRoll:
    case vde_ModuleCommand::kRollRange:
      return allowRollChangeE;
    case vde_ModuleCommand::kPanRange:
      return allowPanChangeE;
    case vde_ModuleCommand::kTiltRange:
      return allowTiltChangeE;
    case vde_ModuleCommand::kSensitivity:
      return allowSensitivityChangeE;
    case vde_ModuleCommand::kMaxObjects:
      return allowMaxObjectsChangeE;
    default:
      return false;
  }
}

}  // namespace pictor
