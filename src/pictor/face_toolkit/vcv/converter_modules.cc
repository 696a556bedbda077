#include "pictor/face_toolkit/vcv/converter_modules.h"

#include <string>

#include "pictor/face_toolkit/ebs/collections/sorted_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/egp/spatial_graph.h"
#include "pictor/face_toolkit/eim/segm_lc_byte_image.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/evc/pre_cue.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vcv/pre_templates.h"
#include "pictor/face_toolkit/vde/image_trafos.h"

namespace pictor {

namespace {

constexpr char kExecute[] =
    "const void* vcv_ConverterModule::execute( const ebs_String& commandA, const void* argPtrA )";
constexpr char kInProcess[] = "void vcv_ConverterModule::inProcess() const";
constexpr char kGetTemplateId[] = "get template id";
constexpr char kSetMode[] = "set pretemplate mode";

// Runs the module on the carrier, which becomes its result, and returns the result's confidence.
float run(const ebs_ObjectRef& module, epi_CommonDCR& carrier) {
  const auto& stage = module.object<epi_Module>();
  stage.in(carrier);
  carrier = stage.out();
  return carrier.confidence();
}

}  // namespace

// ---- vcv_ConverterModule

EBS_DEFINE_CLASS(vcv_ConverterModule);

void vcv_ConverterModule::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("preset score =    ", &Self::presetScoreE).since(101);
  s.field("lm ref =          ", &Self::lmRefE);
  s.field("scorer ref =      ", &Self::scorerRefE).since(101);
  s.field("score tag = ", &Self::scoreTagE).since(101);
  s.field("cue creator =     ", &Self::cueCreatorE);
  s.field("pre cue creator = ", &Self::preCueCreatorE);
  s.field("process mode =    ", &Self::processModeE);
}

void vcv_ConverterModule::resolveFileRefs() {
  lmRefE.resolveFileRefs();
  scorerRefE.resolveFileRefs();
  cueCreatorE.resolveFileRefs();
  preCueCreatorE.resolveFileRefs();
}

bool vcv_ConverterModule::canExecute(const ebs_String& command) const {
  return command == ebs_String(kGetTemplateId) || command == ebs_String(kSetMode);
}

const void* vcv_ConverterModule::execute(const ebs_String& command, const void* arguments) {
  if (command == ebs_String(kGetTemplateId)) {
    if (!preCueCreatorE.empty() && !preCueCreatorE.as<evc_PreCueCreator>()) {
      throw ert_Error("%s:\nincorrect precue creator '%s'\n", kExecute,
                      preCueCreatorE->className());
    }
    if (!cueCreatorE.empty()) templateIdE = cueCreatorE.object<vcv_CueCreator>().cueFormatId();
    return &templateIdE;
  }
  if (command != ebs_String(kSetMode)) return Base::execute(command, arguments);

  std::string mode;
  switch (vcv_preTemplateMode(static_cast<const char*>(arguments), mode)) {
    case vcv_kPreTemplatesOff:
      processModeE = kOff;
      break;
    case vcv_kPreTemplatesIn:
      processModeE = kIn;
      break;
    case vcv_kPreTemplatesRestore:
      processModeE = kRestore;
      break;
    case vcv_kPreTemplatesOut:
      processModeE = kOut;
      if (preCueCreatorE.empty()) {
        throw ert_Error("%s:\ncommand = %s\nThis mode is not supported by this converter module.",
                        kExecute, mode.c_str());
      }
      break;
    default:
      throw ert_Error(
          "%s:\ncommand = %s\nInvalid argument (%s), \"in\"|\"out\"|\"off\"|\"restore\" expected.",
          kExecute, mode.c_str(), mode.c_str());
  }
  return nullptr;
}

void vcv_ConverterModule::inProcess() const {
  if (!cueCreatorE.empty() && !cueCreatorE.as<vcv_CueCreator>()) {
    throw ert_Error("%s:\nincorrect cue creator '%s'\n", kInProcess, cueCreatorE->className());
  }
  const auto* preCueCreator = preCueCreatorE.as<evc_PreCueCreator>();
  if (!preCueCreatorE.empty() && !preCueCreator) {
    throw ert_Error("%s:\nincorrect precue creator '%s'\n", kInProcess,
                    preCueCreatorE->className());
  }
  const auto* cueCreator = cueCreatorE.as<vcv_CueCreator>();
  const int32_t formatId = cueCreator ? cueCreator->cueFormatId() : 0;
  epi_CommonDCR& carrier = inputDCR();
  float score = presetScoreE;

  const bool fromPreCue = vcv_faceFromPreCue(carrier, processModeE, kInProcess);
  vcv_Face face;
  if (fromPreCue) {
    const auto& preCue = ebs_checkedCast<evc_PreCue>(carrier.item(epi_PRE_CUE));
    epi_CommonDCR rebuilt = vcv_unpackPreCue(carrier);
    if ((preCue.id() != formatId || !scorerRefE.empty()) && !lmRefE.empty()) {
      score = run(lmRefE, rebuilt);
    }
    if (!scorerRefE.empty()) {
      score = run(scorerRefE, rebuilt);
    } else if (scoreTagE.length() > 0) {
      score = presetScoreE;
    }
    face = vcv_Face::of(rebuilt);
  } else {
    if (!lmRefE.empty()) score = run(lmRefE, carrier);
    if (!scorerRefE.empty()) {
      score = run(scorerRefE, carrier);
    } else if (scoreTagE.length() > 0 && carrier.contains(epi_ATTRIBUTES)) {
      score = presetScoreE;
      const auto& attributes = ebs_checkedCast<ebs_ObjectSSet>(carrier.item(epi_ATTRIBUTES));
      if (attributes.contains(scoreTagE)) score = attributes.toFloat(scoreTagE);
    }
    face = vcv_Face::of(carrier);
  }

  switch (processModeE) {
    case kRestore:
      vcv_restoreFace(carrier, face);
      return;
    case kOut:
      if (!preCueCreator) throw ert_Error("%s:\npre cue creator missing", kInProcess);
      vcv_storePreCue(carrier, face, *preCueCreator, formatId);
      return;
    default: {
      if (!cueCreator) throw ert_Error("%s:\ncue creator missing", kInProcess);
      const bool joined =
          face.chroma && cueCreator->imageClassId() == eim_SegmLCByteImage::staticClassId();
      const ebs_ObjectPtr picture = joined ? face.picture() : face.image;
      carrier.remove(epi_PRE_CUE);
      const ebs_ObjectRef cue = cueCreator->createTemplate(ebs_checkedCast<eim_Image>(*picture),
                                                           face.spatialGraph(), score);
      carrier.setObject(epi_MAIN_VISUAL_CUE, *cue);
      carrier.setObject(epi_CONFIDENCE, ebs_FloatObj(score));
    }
  }
}

// ---- vcv_ConverterPluginModule

EBS_DEFINE_CLASS(vcv_ConverterPluginModule);

void vcv_ConverterPluginModule::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("image trafo ref = ", &Self::imageTrafoRefE);
  s.field("compact header = ", &Self::compactHeaderE);
  s.copied(&Self::contextPtrE);
  s.copied(&Self::imageFuncPtrE);
  s.copied(&Self::cueFuncPtrE);
}

void vcv_ConverterPluginModule::connect(void* context, ImageFunction image, CueFunction cue) {
  contextPtrE = context;
  imageFuncPtrE = image;
  cueFuncPtrE = cue;
}

vcv_SdkCue vcv_ConverterPluginModule::createCue(int32_t templateId, const ebs_ByteArr& body) const {
  if (compactHeaderE && body.size() % 4 != 0) {
    throw ert_Error(
        "%s:\nFor a compact header, the template body size (currently %i bytes) must be a "
        "multiple of 4 bytes.",
        "vcv_SdkCue vcv_ConverterPluginModule::createCue( int32 idA, const ebs_ByteArr& dataA ) "
        "const",
        body.size());
  }
  vcv_SdkCue cue;
  cue.dataE = vcv_sdkTemplate(templateId, body, compactHeaderE);
  cue.importArr(reinterpret_cast<const uint32_t*>(cue.dataE.data()), cue.dataE.size());
  return cue;
}

void vcv_ConverterPluginModule::inProcess() const {
  static const char* const kSignature = "void vcv_ConverterPluginModule::inProcess() const";
  // A context without its face function counts as no connection: it would be called through a
  // null pointer.
  if (!contextPtrE || !imageFuncPtrE) {
    throw ert_Error("%s:\nThis plugin has no connection to a parent implementation.", kSignature);
  }
  const epi_CommonDCR& carrier = inputDCR();
  epi_CommonDCR face;
  face.shareItems(carrier.items());
  face.statusE = carrier.statusE;
  if (!imageTrafoRefE.empty()) {
    const auto* trafo = imageTrafoRefE.as<vde_ImageTrafo>();
    if (!trafo) {
      throw ert_Error("%s:\nwrong image trafo object attached (%s)", kSignature,
                      imageTrafoRefE->className());
    }
    if (!face.contains(epi_MAIN_SPATIAL_GRAPH)) {
      throw ert_Error("%s:\ndata carrier has no graph", kSignature);
    }
    if (!face.contains(epi_MAIN_BYTE_IMAGE)) {
      throw ert_Error("%s:\ndata carrier has no image", kSignature);
    }
    const ebs_ObjectPtr graph = face.set(epi_MAIN_SPATIAL_GRAPH).ptr();
    const ebs_ObjectPtr image = face.set(epi_MAIN_BYTE_IMAGE).ptr();
    auto newImage = ert_make<eim_ByteImage>();
    auto newGraph = ert_make<egp_SpatialGraph>();
    const auto& oldGraph = ebs_checkedCast<egp_SpatialGraph>(*graph);
    trafo->process(ebs_checkedCast<eim_Image>(*image), oldGraph, *newImage, *newGraph);
    face.remove(epi_MAIN_BYTE_IMAGE);
    face.remove(epi_MAIN_SPATIAL_GRAPH);
    face.remove(epi_TOOLKIT_GRAPH);
    face.set(epi_MAIN_BYTE_IMAGE).share(newImage);
    face.set(epi_MAIN_SPATIAL_GRAPH).share(newGraph);
    face.set(epi_TOOLKIT_GRAPH).share(newGraph);
    if (face.contains(epi_MAIN_UV_IMAGE)) {
      auto chroma = ert_make<eim_UVByteImage>();
      trafo->process(face.image(epi_MAIN_UV_IMAGE), oldGraph, *chroma);
      face.set(epi_MAIN_UV_IMAGE).share(chroma);
    }
  }
  imageFuncPtrE(contextPtrE, face);
  ++pendingCountE;
}

void vcv_ConverterPluginModule::outProcess() const {
  if (!cueFuncPtrE) {
    throw ert_Error("%s:\ncue callback not set",
                    "void vcv_ConverterPluginModule::outProcess() const");
  }
  if (pendingCountE < 1) {
    outDcrE.clear();
    outDcrE.approved(false);
    return;
  }
  if (pendingCountE == 1) {
    outDcrE = inputDCR();
  } else {
    // The result cannot be matched to its input carrier.
    outDcrE.clear();
  }
  int32_t templateId = 0;
  ebs_ByteArr body;
  const float score = cueFuncPtrE(contextPtrE, &templateId, body);
  outDcrE.remove(epi_PRE_CUE);
  outDcrE.setObject(epi_MAIN_VISUAL_CUE, createCue(templateId, body));
  outDcrE.setObject(epi_CONFIDENCE, ebs_FloatObj(score));
  outDcrE.approved(true);
  --pendingCountE;
}

}  // namespace pictor
