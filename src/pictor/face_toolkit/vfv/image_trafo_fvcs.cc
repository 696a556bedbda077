#include "pictor/face_toolkit/vfv/image_trafo_fvcs.h"

#include <cmath>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/egp/alignment.h"
#include "pictor/face_toolkit/eim/image_trafos.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vde/image_trafos.h"

namespace pictor {
namespace {

constexpr double kPi = 3.141592653589793;

const vde_ImageTrafo* imageTrafoOf(const ebs_ObjectRef& trafo, const char* format,
                                   const char* signature) {
  if (trafo.empty()) return nullptr;
  const auto* imageTrafo = trafo.as<vde_ImageTrafo>();
  if (!imageTrafo) throw ert_Error(format, signature, trafo->className());
  return imageTrafo;
}

constexpr char kInvalidTrafo[] = "%s:\nInvalid image trafo (%s). vde_ImageTrafo expected";

// The grey picture that the samplers work on, transformed if a transform is set; its graph too
// when asked.
eim_ByteImage samplingPicture(const ebs_ObjectRef& trafo, const eim_Image& image,
                              const egp_SpatialGraph& graph, egp_SpatialGraph* outGraph,
                              const char* signature) {
  eim_ByteImage picture;
  if (const vde_ImageTrafo* imageTrafo = imageTrafoOf(trafo, kInvalidTrafo, signature)) {
    if (outGraph) {
      imageTrafo->process(image, graph, picture, *outGraph);
    } else {
      imageTrafo->process(image, graph, picture);
    }
  } else {
    picture = image;
    if (outGraph) *outGraph = graph;
  }
  return picture;
}

}  // namespace

// The chaining creator.

EBS_DEFINE_CLASS(vfv_ImageTrafoCueModelFvc);

void vfv_ImageTrafoCueModelFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  s.field("image trafo = ", &Self::imageTrafoE);
  s.field("fvc =         ", &Self::fvcE);
}

void vfv_ImageTrafoCueModelFvc::resolveFileRefs() {
  imageTrafoE.resolveFileRefs();
  fvcE.resolveFileRefs();
}

const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const {
  const auto* fvc = fvcE.as<vfv_CueModelFvc>();
  if (!fvc) {
    throw ert_Error("%s:\nmissing or incorrect fvcE",
                    "const vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() const");
  }
  return *fvc;
}

vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc() {
  auto* fvc = fvcE.as<vfv_CueModelFvc>();
  if (!fvc) {
    throw ert_Error("%s:\nmissing or incorrect fvcE",
                    "vfv_CueModelFvc& vfv_ImageTrafoCueModelFvc::cueModelFvc()");
  }
  return *fvc;
}

float vfv_ImageTrafoCueModelFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                         ets_FloatVec& vec) const {
  static const char* const kSignature =
      "float vfv_ImageTrafoCueModelFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const";
  const auto* fvc = fvcE.as<vcv_FeatureVectorCreator>();
  if (!fvc) throw ert_Error("%s\ninvalid or missing fvcE", kSignature);
  const vde_ImageTrafo* trafo =
      imageTrafoOf(imageTrafoE, "%s\ninvalid imageTrafoE (%s)", kSignature);
  if (!trafo) return fvc->process(image, graph, vec);
  eim_ByteImage transformed;
  egp_SpatialGraph transformedGraph;
  trafo->process(image, graph, transformed, transformedGraph);
  return fvc->process(transformed, transformedGraph, vec);
}

// What the samplers share.

void vfv_ImageTrafoSampling::resolveSamplingFileRefs() {
  for (ebs_ObjectRef* ref : {&imageTrafoE, &refGraphE, &cueModelE, &localImgVecMapE,
                             &localVectorMapE, &confMapE, &globalVectorMapE}) {
    ref->resolveFileRefs();
  }
}

float vfv_ImageTrafoSampling::sampleModel(const vfv_CueModel& model, int32_t step,
                                          const eim_ByteImage& image, const ets_VectorMap2D* warp,
                                          ets_FloatVec& vec, const Sampler& sample,
                                          const char* signature) const {
  ets_FloatVec out;
  ets_FloatVec part, mirror;
  vfv_CueInfo cue;
  // A mapped cue is sampled where the warp puts it, in the picture's plane.
  const auto sampleAt = [&](int32_t index, ets_FloatVec& result) {
    model.cueInfo(index, cue);
    if (warp) cue.posE = ets_Float3DVec(warp->apply(cue.posE.xy()));
    sample(cue, image, result);
  };
  for (int32_t i = 0; i < model.size(); i += step) {
    sampleAt(i, part);
    if (step == 2) {
      sampleAt(i + 1, mirror);
      for (const float value : mirror) part.append(value);
    }
    if (!localVectorMapE.empty()) vfv_applyVectorMap(localVectorMapE, part, signature);
    for (const float value : part) out.append(value);
  }
  float confidence = 1;
  if (!confMapE.empty()) {
    // A conf map of another class has no scalar map to ask; it is refused rather than misread.
    const auto* confMap = confMapE.as<ets_ScalarMap>();
    if (!confMap) {
      throw ert_Error("%s:\ninvalid conf map %s", signature, confMapE->className());
    }
    confidence = confMap->map(out);
  }
  if (!globalVectorMapE.empty()) vfv_applyVectorMap(globalVectorMapE, out, signature);
  vec = std::move(out);
  return confidence;
}

float vfv_ImageTrafoSampling::sampleFixed(const eim_Image& image, const egp_SpatialGraph& graph,
                                          ets_FloatVec& vec, const Sampler& sample,
                                          const char* signature) const {
  const eim_ByteImage picture = samplingPicture(imageTrafoE, image, graph, nullptr, signature);
  const vfv_CueModel& cues = vfv_cueModelOf(cueModelE, signature);
  gaborE.init();
  // The mirror axis is the picture's vertical centre line.
  const vfv_SymCueModel pairs(cueModelE, static_cast<float>(picture.width() * 0.5));
  const vfv_CueModel& model = symmetrizeModelE ? static_cast<const vfv_CueModel&>(pairs) : cues;
  return sampleModel(model, symmetrizeModelE ? 2 : 1, picture, nullptr, vec, sample, signature);
}

float vfv_ImageTrafoSampling::sampleMapped(const eim_Image& image, const egp_SpatialGraph& graph,
                                           ets_FloatVec& vec, const Sampler& sample,
                                           const char* signature) const {
  egp_SpatialGraph landmarks;
  const eim_ByteImage picture = samplingPicture(imageTrafoE, image, graph, &landmarks, signature);
  const auto* reference = refGraphE.as<egp_SpatialGraph>();
  // A mapped creator frames its samples by the reference graph: without one (or with an object
  // of another class in its place) there is no frame to copy, so it is refused here rather than
  // read through a null pointer.
  if (!reference) throw ert_Error("%s:\nref graph missing", signature);
  egp_SpatialGraph frame(*reference);
  // A reference without the two nodes (or with both ids equal, as by default) measures -1, and
  // one whose nodes coincide 0: scaling by value / distance would then mirror the frame about its
  // centre or make it infinite. Such a reference keeps its scale.
  const float distance = refDistanceE.distance(frame);
  if (distance > 0) frame.scale(refDistanceE.valueE / distance, frame.center(), frame);
  if (originIdE >= 0) {
    const egp_SpatialNode* origin = frame.findNode(originIdE);
    if (!origin) throw ert_Error("%s:\noriginIdE (%i) on in ref graph", signature, originIdE);
    frame.translate3D(-origin->posE);
  }
  const ege_RBFMap2D warp = egp_rbfMap2D(frame, landmarks, ets_LINEAR, ege_RBF_LINEAR);

  const vfv_CueModel& cues = vfv_cueModelOf(cueModelE, signature);
  gaborE.init();
  const vfv_SymCueModel pairs(cueModelE, 0);
  const vfv_CueModel& model = symmetrizeModelE ? static_cast<const vfv_CueModel&>(pairs) : cues;
  return sampleModel(model, symmetrizeModelE ? 2 : 1, picture, &warp, vec, sample, signature);
}

void vfv_ImageTrafoSampling::jetData(const vfv_CueInfo& cue, const eim_ByteImage& image,
                                     const vfv_Gabor& gabor, ets_FloatVec& jet,
                                     const char* signature) const {
  vfv_JetSampling sampling;
  sampling.signature = signature;
  vfv_sampleJet(cue, image, gabor, sampling, jet);
}

void vfv_ImageTrafoSampling::patchData(const vfv_CueInfo& cue, const eim_ByteImage& image,
                                       ets_FloatVec& vec, const char* signature) const {
  if (cue.radiusE < 1) throw ert_Error("%s:\nradius < 1", signature);
  // Into the patch: the surface undone, then turned by -ang.
  ets_Float2DMat toPatch = vfv_inPlane(vfv_surfaceRotation(cue.surfaceE));
  toPatch.invert();
  const auto angle = static_cast<float>(-cue.angE * kPi / 180);
  const ets_Float2DMat turn(std::cos(angle), -std::sin(angle), std::sin(angle), std::cos(angle));
  ebs_ByteArr buffer;
  const eim_ByteImage patch = vfv_samplePatch(image, cue.posE.xy(), turn * toPatch,
                                              std::lrintf(2 * cue.radiusE), cue.spinE < 0, buffer);
  if (!localImgVecMapE.empty() && !cue.ivmapE.empty()) {
    throw ert_Error(
        "%s:\nlocalImgVecMapE and ivmap in cue info cannot both be specified at the same time",
        signature);
  }
  const ebs_ObjectRef& imageMap = localImgVecMapE.empty() ? cue.ivmapE : localImgVecMapE;
  if (imageMap.empty()) {
    vfv_patchVector(patch, vec);
  } else {
    // Likewise an image map of another class.
    const auto* map = imageMap.as<eim_ImageVecMap>();
    if (!map) throw ert_Error("%s:\ninvalid image map %s", signature, imageMap->className());
    map->map(patch, vec);
  }
  if (!cue.mapE.empty()) vfv_applyVectorMap(cue.mapE, vec, signature);
}

// The four samplers.

namespace {

// The fields of a sampler, each where its class stores it.
template <class T>
void describeSampling(ebs_Schema<T>& s, bool mapped, bool patches) {
  s.field(
      "image trafo =       ", [](T & self) -> auto& { return self.imageTrafoE; });
  if (mapped) {
    s.field(
        "ref graph =         ", [](T & self) -> auto& { return self.refGraphE; });
    s.field(
        "ref distance =      ", [](T & self) -> auto& { return self.refDistanceE; });
    s.field(
        "origin id =         ", [](T & self) -> auto& { return self.originIdE; });
  }
  s.field(
      "cue model =         ", [](T & self) -> auto& { return self.cueModelE; });
  s.field(
      "symmetrize model =  ", [](T & self) -> auto& { return self.symmetrizeModelE; });
  if (patches) {
    s.field(
        "local img vec map = ", [](T & self) -> auto& { return self.localImgVecMapE; });
  }
  s.field(
      "local vector map =  ", [](T & self) -> auto& { return self.localVectorMapE; });
  s.field(
      "conf map =          ", [](T & self) -> auto& { return self.confMapE; });
  s.field(
      "global vector map = ", [](T & self) -> auto& { return self.globalVectorMapE; });
}

}  // namespace

EBS_DEFINE_CLASS(vfv_ImageTrafoFixedGaborFvc);

void vfv_ImageTrafoFixedGaborFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  describeSampling(s, false, false);
}

void vfv_ImageTrafoFixedGaborFvc::getJet(const vfv_CueInfo& info, const eim_ByteImage& image,
                                         const vfv_Gabor& gabor, ets_FloatVec& jet) const {
  jetData(info, image, gabor, jet,
          "void vfv_ImageTrafoFixedGaborFvc::getJet( const vfv_CueInfo& infoA, const "
          "eim_ByteImage& imageA, const vfv_Gabor& gaborA, ets_FloatVec& jetA ) const");
}

float vfv_ImageTrafoFixedGaborFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                           ets_FloatVec& vec) const {
  return sampleFixed(
      image, graph, vec,
      [this](const vfv_CueInfo& cue, const eim_ByteImage& picture, ets_FloatVec& jet) {
        getJet(cue, picture, gaborE, jet);
      },
      "float vfv_ImageTrafoFixedGaborFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const");
}

EBS_DEFINE_CLASS(vfv_ImageTrafoMappedGaborFvc);

void vfv_ImageTrafoMappedGaborFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  describeSampling(s, true, false);
}

void vfv_ImageTrafoMappedGaborFvc::getJet(const vfv_CueInfo& info, const eim_ByteImage& image,
                                          const vfv_Gabor& gabor, ets_FloatVec& jet) const {
  jetData(info, image, gabor, jet,
          "void vfv_ImageTrafoMappedGaborFvc::getJet( const vfv_CueInfo& infoA, const "
          "eim_ByteImage& imageA, const vfv_Gabor& gaborA, ets_FloatVec& jetA ) const");
}

float vfv_ImageTrafoMappedGaborFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                            ets_FloatVec& vec) const {
  return sampleMapped(
      image, graph, vec,
      [this](const vfv_CueInfo& cue, const eim_ByteImage& picture, ets_FloatVec& jet) {
        getJet(cue, picture, gaborE, jet);
      },
      "float vfv_ImageTrafoMappedGaborFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const");
}

EBS_DEFINE_CLASS(vfv_ImageTrafoFixedPatchFvc);

// Plain lines, also read inside braces; every field may be missing.
void vfv_ImageTrafoFixedPatchFvc::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.custom([](const Self&, esm_OutStream&) {},
           [](Self& self, esm_InStream& in) { self.openedBraceE = in.match("{"); })
      .textOnly();
  s.field(
       "image trafo =       ", [](Self & self) -> auto& { return self.imageTrafoE; })
      .optional();
  s.field(
       "cue model =         ", [](Self & self) -> auto& { return self.cueModelE; })
      .optional();
  // Binary data of the first version lacks it; text of any version may have it.
  s.field(
       "symmetrize model =  ", [](Self & self) -> auto& { return self.symmetrizeModelE; })
      .optional()
      .textOnly();
  s.field(
       "symmetrize model =  ", [](Self & self) -> auto& { return self.symmetrizeModelE; })
      .binaryOnly()
      .since(101)
      .notCopied();
  s.field(
       "local img vec map = ", [](Self & self) -> auto& { return self.localImgVecMapE; })
      .optional();
  s.field(
       "local vector map =  ", [](Self & self) -> auto& { return self.localVectorMapE; })
      .optional();
  s.field(
       "conf map =          ", [](Self & self) -> auto& { return self.confMapE; })
      .optional();
  s.field(
       "global vector map = ", [](Self & self) -> auto& { return self.globalVectorMapE; })
      .optional();
  s.custom([](const Self&, esm_OutStream&) {},
           [](Self& self, esm_InStream& in) {
             if (self.openedBraceE) in.expect("}");
           })
      .textOnly();
}

void vfv_ImageTrafoFixedPatchFvc::getData(const vfv_CueInfo& info, const eim_ByteImage& image,
                                          ets_FloatVec& vec) const {
  patchData(info, image, vec,
            "void vfv_ImageTrafoFixedPatchFvc::getData( const vfv_CueInfo& infoA, const "
            "eim_ByteImage& imageA, ets_FloatVec& vecA ) const");
}

float vfv_ImageTrafoFixedPatchFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                           ets_FloatVec& vec) const {
  return sampleFixed(
      image, graph, vec,
      [this](const vfv_CueInfo& cue, const eim_ByteImage& picture, ets_FloatVec& data) {
        getData(cue, picture, data);
      },
      "float vfv_ImageTrafoFixedPatchFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const");
}

EBS_DEFINE_CLASS(vfv_ImageTrafoMappedPatchFvc);

void vfv_ImageTrafoMappedPatchFvc::describe(ebs_Schema<Self>& s) {
  s.version(100);
  s.braced();
  describeSampling(s, true, true);
}

void vfv_ImageTrafoMappedPatchFvc::getData(const vfv_CueInfo& info, const eim_ByteImage& image,
                                           ets_FloatVec& vec) const {
  patchData(info, image, vec,
            "void vfv_ImageTrafoMappedPatchFvc::getData( const vfv_CueInfo& infoA, const "
            "eim_ByteImage& imageA, ets_FloatVec& vecA ) const");
}

float vfv_ImageTrafoMappedPatchFvc::process(const eim_Image& image, const egp_SpatialGraph& graph,
                                            ets_FloatVec& vec) const {
  return sampleMapped(
      image, graph, vec,
      [this](const vfv_CueInfo& cue, const eim_ByteImage& picture, ets_FloatVec& data) {
        getData(cue, picture, data);
      },
      "float vfv_ImageTrafoMappedPatchFvc::process( const eim_Image& imageA, const "
      "egp_SpatialGraph& graphA, ets_FloatVec& vecA ) const");
}

}  // namespace pictor
