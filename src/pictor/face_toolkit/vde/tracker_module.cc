#include "pictor/face_toolkit/vde/tracker_module.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/image.h"
#include "pictor/face_toolkit/vde/module_commands.h"
#include "pictor/face_toolkit/vde/module_image.h"
#include "pictor/face_toolkit/vde/pose.h"

namespace pictor {

EBS_DEFINE_CLASS(vde_TrackerModule);

namespace {

constexpr const char* kExecute =
    "const void* vde_TrackerModule::execute( const ebs_String& commandA, const void* argPtrA )";
constexpr const char* kInProcess = "void vde_TrackerModule::inProcess() const";

// A frame without a time stamp.
constexpr double kNoTime = -1.0;

}  // namespace

void vde_TrackerModule::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("tracker =                  ", &Self::trackerE);
  // Texts may give it in any version; binary data holds it from 1.02 on.
  s.field("shared data =              ", &Self::sharedDataE).optional().textOnly();
  s.field("shared data =              ", &Self::sharedDataE).binaryOnly().since(102).notCopied();
  s.field("pass color image =         ", &Self::passColorImageE);
  s.field("allow region change =      ", &Self::allowRegionChangeE);
  s.field("allow roll change =        ", &Self::allowRollChangeE);
  s.field("allow pan change =         ", &Self::allowPanChangeE);
  s.field("allow tilt change =        ", &Self::allowTiltChangeE);
  s.field("allow sensitivity change = ", &Self::allowSensitivityChangeE);
  s.field("allow smoothness change =  ", &Self::allowSmoothnessChangeE);
  s.field("allow quality change =     ", &Self::allowQualityChangeE);
  s.field("box param =                ", &Self::boxParamE);
  s.afterChange([](Self& self) { self.attachSharedData(); });
}

void vde_TrackerModule::attachSharedData() {
  auto* tracker = trackerE.as<vde_Tracker>();
  if (tracker && !sharedDataE.empty()) tracker->attachSharedData(sharedDataE.get());
}

void vde_TrackerModule::resolveFileRefs() {
  if (!trackerE.empty()) trackerE->resolveFileRefs();
}

void vde_TrackerModule::releaseBuffers() {
  if (!trackerE.empty()) trackerE->releaseBuffers();
}

vde_Tracker& vde_TrackerModule::tracker(const char* signature) const {
  if (trackerE.empty()) throw ert_Error("%s:\ndetector is missing", signature);
  auto* tracker = const_cast<ebs_ObjectRef&>(trackerE).as<vde_Tracker>();
  if (!tracker) {
    throw ert_Error("%s:\nincorrect tracker attached (%s); must be vde_Tracker", signature,
                    trackerE->className());
  }
  return *tracker;
}

void vde_TrackerModule::inProcess() const {
  const vde_Tracker& found = tracker(kInProcess);
  savedItemsE = inputDCR().items();
  epi_removeObjectItems(savedItemsE);
  const auto image = vde_moduleImage(savedItemsE, passColorImageE, kInProcess);
  const epi_CommonDCR& carrier = inputDCR();
  const double time = carrier.contains(epi_ACQUISITION_TIME) ? carrier.acquisitionTime() : kNoTime;
  found.process(*image, time, tracksE);
  cursorE = 0;
}

void vde_TrackerModule::outProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (cursorE >= tracksE.size()) {
    carrier.approved(false);
    carrier.confidence(0);
    return;
  }
  const vde_TrackInfo& track = tracksE[cursorE];
  const ets_FloatRect box = boxParamE.box(track.graphE);
  vde_shareFrameItems(carrier, savedItemsE);
  carrier.confidence(static_cast<float>((track.confE + 1.0) * 0.5));
  carrier.set<ets_FloatRect>(epi_TOOLKIT_BOUNDING_BOX) = box;
  carrier.approved(track.confE > 0);
  carrier.setObject(epi_MAIN_SPATIAL_GRAPH, track.graphE);
  carrier.setObject(epi_TOOLKIT_GRAPH, track.graphE);
  carrier.set<ebs_IntObj>(epi_TRACK_ID).value(track.idE);
  const ets_Float3DVec pose = vde_poseVec(track.graphE.principalMatE, vde_CONVENTION_1);
  carrier.set<ebs_FloatArr>(epi_POSE_INFO) = ebs_FloatArr{pose.x, pose.y, pose.z};
  ++cursorE;
}

const void* vde_TrackerModule::execute(const ebs_String& command, const void* arguments) {
  if (!canExecute(command)) return Base::execute(command, arguments);
  // A command on a module without its tracker (or with one of another class) is refused under
  // this method's name, rather than reaching through an empty reference.
  vde_Tracker& target = tracker(kExecute);
  const vde_ModuleCommand kind = vde_moduleCommand(command);
  if (vde_applySharedCommand(target, kind, arguments)) return nullptr;
  switch (kind) {
    case vde_ModuleCommand::kRange: {
      const vde_Range range = vde_readRange(arguments);
      target.setRange(range.min, range.max);
      break;
    }
    case vde_ModuleCommand::kRegion:
      target.setRegion(vde_readRegion(arguments, kExecute));
      break;
    case vde_ModuleCommand::kSmoothness:
      target.setSmoothness(vde_readValue(arguments));
      break;
    case vde_ModuleCommand::kQuality:
      target.setQuality(vde_readValue(arguments));
      break;
    default:
      return Base::execute(command, arguments);
  }
  return nullptr;
}

bool vde_TrackerModule::canExecute(const ebs_String& command) const {
  switch (vde_moduleCommand(command)) {
    case vde_ModuleCommand::kRange:
      return true;
    case vde_ModuleCommand::kRegion:
      return allowRegionChangeE;
    case vde_ModuleCommand::kRoll:
    case vde_ModuleCommand::kRollRange:
      return allowRollChangeE;
    case vde_ModuleCommand::kPanRange:
      return allowPanChangeE;
    case vde_ModuleCommand::kTiltRange:
      return allowTiltChangeE;
    case vde_ModuleCommand::kSensitivity:
      return allowSensitivityChangeE;
    case vde_ModuleCommand::kSmoothness:
      return allowSmoothnessChangeE;
    case vde_ModuleCommand::kQuality:
      return allowQualityChangeE;
    default:
      return false;
  }
}

}  // namespace pictor
