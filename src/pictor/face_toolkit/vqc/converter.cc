#include "pictor/face_toolkit/vqc/converter.h"

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/esm/mem_stream.h"
#include "pictor/face_toolkit/ets/geometry/vectors.h"
#include "pictor/face_toolkit/vcv/creators.h"
#include "pictor/face_toolkit/vcv/pre_templates.h"
#include "pictor/face_toolkit/vqc/cue_creator.h"
#include "pictor/face_toolkit/vqc/master_graph.h"
#include "pictor/face_toolkit/vqc/quantizer.h"
#include "pictor/face_toolkit/vqc/relators.h"

namespace pictor {
namespace {

constexpr char kExecute[] =
    "const void* vqc_Converter::execute( const ebs_String& commandA, const void* argPtrA )";
constexpr char kInProcess[] = "void vqc_Converter::inProcess() const";
constexpr char kGetTemplateId[] = "get template id";
constexpr char kSetMode[] = "set pretemplate mode";
constexpr int32_t kStampPixels = 32000;

template <class Value>
std::string textOf(const Value& value) {
  esm_OutMemStream out(esm_IO_ASCII);
  out << value;
  return out.bytes();
}

// Runs the module on the carrier, which becomes its result.
void run(const ebs_ObjectRef& module, epi_CommonDCR& carrier) {
  const auto& stage = module.object<epi_Module>();
  stage.in(carrier);
  carrier = stage.out();
}

}  // namespace

std::string vqc_defaultPreCueCreatorText() {
  const ets_Float3DVec centre(0, -24, 12);
  return "vpt_SclPreCueCreator 1.00\n"
         "ref graph =    " +
         textOf(ebs_ObjectRef(vqc_masterGraph())) +
         "\n"
         "ref distance = 60\n"
         "ref center =   " +
         textOf(centre) +
         "\n"
         "ref width =    200\n"
         "ref height =   240\n"
         "scl thr =      1.2\n";
}

EBS_DEFINE_CLASS(vqc_Converter);

void vqc_Converter::describe(ebs_Schema<Self>& s) {
  s.version(102);
  s.field("lm ref =                     ", &Self::lmRefE);
  s.field("feature vector creator ref = ", &Self::featureVectorCreatorRefE);
  s.field("qtz ref =                    ", &Self::qtzRefE);
  s.field("cue format id =              ", &Self::cueFormatIdE);
  s.field("norm relator ref =           ", &Self::normRelatorRefE);
  s.field("set confidence =             ", &Self::setConfidenceE).since(102);
  s.field("pre cue mode =               ", &Self::preCueModeE).since(101);
  s.field("pre cue creator =            ", &Self::preCueCreatorE).since(101);
}

void vqc_Converter::resolveFileRefs() {
  lmRefE.resolveFileRefs();
  featureVectorCreatorRefE.resolveFileRefs();
  qtzRefE.resolveFileRefs();
  normRelatorRefE.resolveFileRefs();
  preCueCreatorE.resolveFileRefs();
}

bool vqc_Converter::canExecute(const ebs_String& command) const {
  return command == ebs_String(kGetTemplateId) || command == ebs_String(kSetMode);
}

const void* vqc_Converter::execute(const ebs_String& command, const void* arguments) {
  if (command == ebs_String(kGetTemplateId)) return &cueFormatIdE;
  if (command != ebs_String(kSetMode)) return Base::execute(command, arguments);
  if (!arguments) throw ert_Error("%s:\ncommand = %s\nargument missing", kExecute, command.c_str());

  std::string mode;
  const int32_t chosen = vcv_preTemplateMode(static_cast<const char*>(arguments), mode);
  if (chosen < 0) {
    throw ert_Error("%s:\ncommand = %s\nInvalid argument (%s), \"in\"|\"out\"|\"off\" expected.",
                    kExecute, command.c_str(), mode.c_str());
  }
  if (chosen == vcv_kPreTemplatesOut && preCueCreatorE.empty()) {
    ebs_ObjectRef creator(ebs_ClassId("vpt_SclPreCueCreator"));
    creator->readText(vqc_defaultPreCueCreatorText());
    preCueCreatorE = std::move(creator);
  }
  preCueModeE = chosen;
  return nullptr;
}

void vqc_Converter::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  const bool fromPreCue = vcv_faceFromPreCue(carrier, preCueModeE, kInProcess);
  epi_CommonDCR unpacked;
  epi_CommonDCR* source = &carrier;
  if (fromPreCue) {
    const auto& preCue = ebs_checkedCast<evc_PreCue>(carrier.item(epi_PRE_CUE));
    unpacked = vcv_unpackPreCue(carrier);
    source = &unpacked;
    // A pre-template of another format may have been made with other landmarks.
    if (preCue.id() != cueFormatIdE && !lmRefE.empty()) run(lmRefE, unpacked);
  } else if (!lmRefE.empty()) {
    run(lmRefE, carrier);
  }
  const vcv_Face face = vcv_Face::of(*source);

  if (preCueModeE == vcv_kPreTemplatesRestore) {
    vcv_restoreFace(carrier, face);
    return;
  }
  if (preCueModeE == vcv_kPreTemplatesOut) {
    // The old template goes first, so a carrier left by a failed step never
    // pairs a stale template with a face that was meant to become a pre cue.
    carrier.remove(epi_MAIN_VISUAL_CUE);
    const auto* creator = preCueCreatorE.as<evc_PreCueCreator>();
    if (!creator) throw ert_Error("%s:\npre cue creator missing", kInProcess);
    vcv_storePreCue(carrier, face, *creator, cueFormatIdE);
    return;
  }

  const auto* fvc = featureVectorCreatorRefE.as<vcv_FeatureVectorCreator>();
  if (!fvc) throw ert_Error("%s:\nwrong or missing feature vector creator", kInProcess);
  const auto* quantizer = qtzRefE.as<vqc_Quantizer>();
  if (!quantizer) throw ert_Error("%s:\nwrong or missing vector quantizer", kInProcess);
  const auto* image = ebs_cast<eim_ByteImage>(face.image.get());
  if (!image) {
    throw ert_Error("%s:\nface image is %s, not eim_ByteImage", kInProcess,
                    face.image->className());
  }

  ets_FloatVec vec;
  const float confidence = fvc->process(*image, face.spatialGraph(), vec);
  vqc_Cue cue;
  quantizer->map(vec, cue);
  cue.formatIdE = cueFormatIdE;
  cue.imageStampE = image->signature(kStampPixels);
  const auto* normRelator = normRelatorRefE.as<vqc_Relator>();
  if (!normRelatorRefE.empty() && !normRelator) {
    throw ert_Error("%s:\nnormRelatorRefE must be NULL or vqc_Relator", kInProcess);
  }
  if (normRelator) cue.invNormE = vqc_invNorm(normRelator->rawSim(cue, cue));
  carrier.remove(epi_PRE_CUE);
  carrier.setObject(epi_MAIN_VISUAL_CUE, cue);
  if (setConfidenceE) carrier.setObject(epi_CONFIDENCE, ebs_FloatObj(confidence));
}

}  // namespace pictor
