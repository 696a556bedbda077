#include "pictor/face_toolkit/vfr/converters.h"

#include <algorithm>
#include <cmath>

#include "pictor/face_toolkit/ebs/collections/object_list.h"
#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/epi/common_dcr.h"
#include "pictor/face_toolkit/epi/ids.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/evc/compact_cue.h"
#include "pictor/face_toolkit/evc/wrapper_cues.h"
#include "pictor/face_toolkit/vfr/face_alignment.h"
#include "pictor/face_toolkit/vfr/feature_vector_creators.h"
#include "pictor/face_toolkit/vfr/fused_cues.h"
#include "pictor/face_toolkit/vfs/image_projector.h"

namespace pictor {
namespace {

constexpr char kGetTemplateId[] = "get template id";
constexpr int32_t kFloatBits = 32;

// Cue mapper entries.
constexpr int32_t kMapperMaps = 1;
constexpr int32_t kMapperFermiCenter = 2;
constexpr int32_t kMapperFermiFactor = 3;
constexpr int32_t kMapperFormatBits = 4;
constexpr int32_t kMapperRetiredForm = 8;
constexpr int32_t kMapperRetiredKind = 9;
constexpr int32_t kRetiredCscKind = 2;

// Runs the module on the carrier, which becomes its result.
void runModule(const epi_Module& module, epi_CommonDCR& carrier) {
  module.in(carrier);
  carrier = module.out();
}

// Runs the landmarker, if any.
void runLandmarker(const ebs_ObjectRef& landmarker, epi_CommonDCR& carrier) {
  if (!landmarker.empty()) runModule(landmarker.object<epi_Module>(), carrier);
}

// The first `count` components; all for -1, none for other negative counts.
void cut(ets_FloatVec& vec, int32_t count) {
  if (count == -1) return;
  vec.size(std::clamp(count, 0, vec.size()));
}

// The carrier's visual cue, an evc_IdCue of its picture's id, still without a template.
evc_IdCue& startVisualCue(epi_CommonDCR& carrier) {
  const int32_t id = carrier.imageID();
  evc_IdCue& cue = carrier.set<evc_IdCue>(epi_MAIN_VISUAL_CUE);
  cue.idE = id;
  cue.cueRefE.release();
  return cue;
}

// The features of the projector or the collection of projectors, each part normalised.
ets_FloatVec projectorFeatures(const ebs_ObjectRef& projectors, const eim_ByteImage& picture,
                               const egp_SpatialGraph& graph) {
  ets_FloatVec features, part;
  const auto add = [&](const vfs_ImageProjector& projector) {
    projector.project(picture, graph, part);
    part.normalize();
    for (const float value : part) features.append(value);
  };
  if (const auto* projector = projectors.as<vfs_ImageProjector>()) {
    add(*projector);
  } else if (const auto* collection = projectors.as<ebs_ObjectCollection>()) {
    for (int32_t i = 0; i < collection->size(); ++i) {
      add(collection->object<vfs_ImageProjector>(i));
    }
  }
  return features;
}

const eim_ByteImage& carrierPicture(const epi_CommonDCR& carrier) {
  return ebs_checkedCast<eim_ByteImage>(carrier.item(epi_MAIN_BYTE_IMAGE));
}

}  // namespace

void vfr_applyCueMapper(const ebs_ObjectRef& mapper, ets_FloatVec& vec, evc_FermiCue& cue,
                        const char* signature) {
  const auto* entries = mapper.as<ebs_ObjectSet>();
  if (!entries) throw ert_Error("%s:\nWrong cue mapper", signature);
  if (entries->contains(kMapperMaps)) {
    const auto& maps = entries->objectRef(kMapperMaps).object<ebs_ObjectCollection>();
    for (int32_t i = 0; i < maps.size(); ++i) vec = maps.object<ets_VectorMap>(i).apply(vec);
  }
  if (entries->contains(kMapperFermiCenter)) {
    cue.fermiCenterE = entries->objectRef(kMapperFermiCenter).object<ebs_FloatObj>().valueE;
  }
  if (entries->contains(kMapperFermiFactor)) {
    cue.fermiFactorE = entries->objectRef(kMapperFermiFactor).object<ebs_FloatObj>().valueE;
  }
}

// The Gabor converter.

EBS_DEFINE_CLASS(vfr_Converter);

void vfr_Converter::describe(ebs_Schema<Self>& s) {
  s.version(109);
  s.field("lm ref =            ", &Self::lmRefE).since(108);
  s.field("ref graph =         ", &Self::refGraphE);
  s.field("scale factor =      ", &Self::scaleFactorE);
  s.field("work width =        ", &Self::workWidthE);
  s.field("hist equalization = ", &Self::histEqualizationE);
  s.field("gabor param =       ", &Self::gaborParamE);
  s.field("create abs float cue = ", &Self::createAbsFloatCueE).since(101);
  s.field("create cpl float cue = ", &Self::createCplFloatCueE).since(101);
  s.field("sub space dim = ", &Self::subSpaceDimE).since(102);
  s.field("cue bits = ", &Self::cueBitsE).since(104);
  s.field("cue format id overlay = ", &Self::cueFormatIdOverlayE).since(105);
  s.field("cue mapper ref = ", &Self::cueMapperRefE).since(103);
  s.field("center graph = ", &Self::centerGraphE).since(106);
  s.field("image projector ref = ", &Self::imageProjectorRefE).since(107);
  s.field("ipj sub dim = ", &Self::ipjSubDimE).since(109);
  s.afterRead([](Self& self) { self.reset(); });
}

// Every held object, the landmarker and the projectors too: a converter resolved to be written
// on its own would otherwise still name the files that those read.
void vfr_Converter::resolveFileRefs() {
  for (ebs_ObjectRef* ref : {&lmRefE, &refGraphE, &cueMapperRefE, &imageProjectorRefE}) {
    ref->resolveFileRefs();
  }
}

int32_t vfr_Converter::templateId() const {
  const auto* entries = cueMapperRefE.as<ebs_ObjectSet>();
  if (!entries || !entries->contains(kMapperFormatBits)) return cueFormatIdOverlayE;
  return cueFormatIdOverlayE | entries->objectRef(kMapperFormatBits).object<ebs_IntObj>().valueE;
}

bool vfr_Converter::canExecute(const ebs_String& command) const {
  return command == ebs_String(kGetTemplateId);
}

ebs_ObjectPtr vfr_Converter::execute(const ebs_String& command, const ebs_ObjectList& arguments) {
  if (command != ebs_String(kGetTemplateId)) return Base::execute(command, arguments);
  return ert_make<ebs_IntObj>(templateId());
}

const void* vfr_Converter::execute(const ebs_String& command, const void* arguments) {
  if (command != ebs_String(kGetTemplateId)) return Base::execute(command, arguments);
  templateIdE = templateId();
  return &templateIdE;
}

ebs_ObjectRef vfr_Converter::createCpsCue(const ebs_ObjectCollection&, const ets_FloatVec&) const {
  throw ert_Error("%s:\nfunction is no longer supported",
                  "ebs_ObjectRef vfr_Converter::createCpsCue( const ebs_ObjectCollection& "
                  "mapArrA, const ets_FloatVec& vecA ) const");
}

ebs_ObjectRef vfr_Converter::createCscCue(const ebs_ObjectCollection&, const ets_FloatVec&) const {
  throw ert_Error("%s:\nfunction is no longer supported",
                  "ebs_ObjectRef vfr_Converter::createCscCue( const ebs_ObjectCollection& "
                  "mapArrA, const ets_FloatVec& vecA ) const");
}

ebs_ObjectRef vfr_Converter::mappedCue(const ets_FloatVec& vec, const char* signature) const {
  const auto* entries = cueMapperRefE.as<ebs_ObjectSet>();
  if (!entries) throw ert_Error("%s:\nWrong cue mapper", signature);
  if (entries->contains(kMapperRetiredForm)) {
    const bool csc =
        entries->contains(kMapperRetiredKind) &&
        entries->objectRef(kMapperRetiredKind).object<ebs_IntObj>().valueE == kRetiredCscKind;
    return csc ? createCscCue(*entries, vec) : createCpsCue(*entries, vec);
  }
  evc_FloatCue cue;
  ets_FloatVec work = vec;
  vfr_applyCueMapper(cueMapperRefE, work, cue, signature);
  cut(work, subSpaceDimE);
  work.normalize();
  cue.formatIdE = templateId();
  cue.vecE = std::move(work);
  if (cueBitsE == kFloatBits) return ebs_ObjectRef(cue);
  ebs_ObjectRef compact;
  compact.create<evc_CompactCue>().create(cue, cueBitsE);
  return compact;
}

void vfr_Converter::inProcess() const {
  static const char* const kSignature = "void vfr_Converter::inProcess() const";
  preparedE = true;
  epi_CommonDCR& carrier = inputDCR();
  runLandmarker(lmRefE, carrier);
  const eim_ByteImage& picture = carrierPicture(carrier);
  const egp_SpatialGraph& landmarks = carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH);
  const auto* referenceGraph = refGraphE.as<egp_SpatialGraph>();
  if (!referenceGraph) throw ert_Error("%s:\nreference graph missing", kSignature);

  egp_SpatialGraph reference(*referenceGraph);
  reference.scale(scaleFactorE, reference.center(), reference);
  if (centerGraphE) {
    const auto middle = static_cast<float>(workWidthE >> 1);
    reference.translate3D(ets_Float3DVec(middle, middle, 0) - reference.center());
  }
  vfr_AlignedFace face = vfr_alignFace(picture, landmarks, reference, workWidthE, workWidthE);
  if (histEqualizationE) vfr_equalizeFace(face.picture, face.graph);
  ets_FloatVec features;
  if (!imageProjectorRefE.empty()) {
    features = projectorFeatures(imageProjectorRefE, face.picture, face.graph);
    cut(features, ipjSubDimE);
  }
  egc_APhHomCueArr jets;
  vfr_extractJets(face.picture, gaborParamE, face.graph, ebs_BitField::all(), jets);

  evc_IdCue& visual = startVisualCue(carrier);
  const int32_t n = jets.size() * jets.jetLength();
  if (createAbsFloatCueE) {
    ets_FloatVec vec(n);
    for (int32_t i = 0; i < n; ++i) vec[i] = jets.data()[i].abs;
    for (const float value : features) vec.append(value);
    vec.normalize();
    if (!cueMapperRefE.empty()) {
      visual.cueRefE = mappedCue(vec, kSignature);
      return;
    }
    evc_FloatCue cue;
    cue.vecE = vec.normalize();
    visual.cueRefE = cue;
  } else if (createCplFloatCueE) {
    evc_FloatCue cue;
    cue.vecE.size(2 * n);
    for (int32_t i = 0; i < n; ++i) {
      const ebs_Complex value(jets.data()[i]);
      cue.vecE[2 * i] = value.re;
      cue.vecE[2 * i + 1] = value.im;
    }
    cue.vecE.normalize();
    visual.cueRefE = cue;
  } else {
    visual.cueRefE = jets;
  }
}

// The advanced converter.

EBS_DEFINE_CLASS(vfr_AdvancedConverter);

void vfr_AdvancedConverter::describe(ebs_Schema<Self>& s) {
  s.version(103);
  s.field("lm ref =                 ", &Self::lmRefE);
  s.field("feature vector creator = ", &Self::featureVectorCreatorE);
  s.field("cue mapper ref =         ", &Self::cueMapperRefE);
  s.field("out dim =                ", &Self::outDimE);
  s.field("cue bits =               ", &Self::cueBitsE);
  s.field("cue format id =          ", &Self::cueFormatIdE);
  s.field("fermi center =           ", &Self::fermiCenterE);
  s.field("fermi factor =           ", &Self::fermiFactorE);
  s.field("set confidence =         ", &Self::setConfidenceE).since(101);
  s.field("normalize vec =          ", &Self::normalizeVecE).since(103);
  s.field("create object cue =      ", &Self::createObjectCueE).since(103);
  s.field("create conf cue =        ", &Self::createConfCueE).since(102);
}

// Every held object, as the Gabor converter does, so that a resolved converter names no files.
void vfr_AdvancedConverter::resolveFileRefs() {
  for (ebs_ObjectRef* ref : {&lmRefE, &featureVectorCreatorE, &cueMapperRefE}) {
    ref->resolveFileRefs();
  }
}

bool vfr_AdvancedConverter::canExecute(const ebs_String& command) const {
  return command == ebs_String(kGetTemplateId);
}

ebs_ObjectPtr vfr_AdvancedConverter::execute(const ebs_String& command,
                                             const ebs_ObjectList& arguments) {
  if (command != ebs_String(kGetTemplateId)) return Base::execute(command, arguments);
  return ert_make<ebs_IntObj>(cueFormatIdE);
}

const void* vfr_AdvancedConverter::execute(const ebs_String& command, const void* arguments) {
  if (command != ebs_String(kGetTemplateId)) return Base::execute(command, arguments);
  templateIdE = cueFormatIdE;
  return &templateIdE;
}

void vfr_AdvancedConverter::inProcess() const {
  static const char* const kSignature = "void vfr_AdvancedConverter::inProcess() const";
  epi_CommonDCR& carrier = inputDCR();
  runLandmarker(lmRefE, carrier);
  const auto* creator = featureVectorCreatorE.as<vfr_FeatureVectorCreator>();
  if (!creator) throw ert_Error("%s:\nwrong or missing feature vector creator", kSignature);
  ets_FloatVec vec;
  const float confidence =
      creator->process(ebs_checkedCast<eim_Image>(carrier.item(epi_MAIN_BYTE_IMAGE)),
                       carrier.spatialGraph(epi_MAIN_SPATIAL_GRAPH), vec);
  evc_IdCue& visual = startVisualCue(carrier);

  evc_FloatCue cue;
  cue.formatIdE = cueFormatIdE;
  cue.fermiCenterE = 0;
  cue.fermiFactorE = 4;
  if (!cueMapperRefE.empty()) vfr_applyCueMapper(cueMapperRefE, vec, cue, kSignature);
  if (fermiCenterE != -1) cue.fermiCenterE = fermiCenterE;
  if (fermiFactorE != -1) cue.fermiFactorE = fermiFactorE;
  cut(vec, outDimE);
  double square = 0;
  for (const float value : vec) square += double{value} * value;
  const auto norm = static_cast<float>(std::sqrt(square));
  if (normalizeVecE) vec.normalize();

  if (createObjectCueE) {
    evc_ObjectCue objectCue;
    auto& entries = objectCue.objRefE.create<ebs_ObjectSet>();
    entries.set(1, ebs_FloatObj(norm));
    if (cueBitsE == kFloatBits) {
      entries.set(0, vec);
    } else {
      entries.set(0, ets_CompactVec(vec, cueBitsE));
    }
    visual.cueRefE = objectCue;
  } else {
    cue.vecE = std::move(vec);
    if (cueBitsE == kFloatBits) {
      visual.cueRefE = cue;
    } else {
      visual.cueRefE.create<evc_CompactCue>().create(cue, cueBitsE);
    }
  }
  if (createConfCueE) throw ert_Error("%s:\ncreateConfCueE no longer suppported", kSignature);
  if (setConfidenceE) carrier.confidence(confidence);
}

// The fused converter.

EBS_DEFINE_CLASS(vfr_FusedConverter);

void vfr_FusedConverter::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.field("converter list = ", &Self::converterListE);
}

void vfr_FusedConverter::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  evc_IdCue fused;
  fused.idE = carrier.imageID();
  auto& parts = fused.cueRefE.create<vfr_FusedCue>().cueArrE;
  parts.size(converterListE.size());
  for (int32_t i = 0; i < converterListE.size(); ++i) {
    runModule(converterListE.object<epi_Module>(i), carrier);
    const ebs_Object& stored = carrier.item(epi_MAIN_VISUAL_CUE);
    const auto* wrapped = dynamic_cast<const evc_IdCue*>(&stored);
    if (!wrapped) {
      parts[i] = stored;
    } else if (!wrapped->cueRefE.empty()) {
      parts[i] = *wrapped->cueRefE;
    }
  }
  carrier.setObject(epi_MAIN_VISUAL_CUE, fused);
}

}  // namespace pictor
