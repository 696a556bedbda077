#include "pictor/face_toolkit/vqc/cue_creator.h"

#include <cmath>
#include <cstring>

#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/eim/typed_images.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/vqc/quantizer.h"
#include "pictor/face_toolkit/vqc/relators.h"
#include "pictor/face_toolkit/vqc/template_codes.h"

namespace pictor {
namespace {

constexpr char kProcess[] =
    "float vqc_CueCreator::process( const eim_Image& imageA, const egp_SpatialGraph& graphA, float "
    "scoreA, evc_Cue& cueA ) const";
// The pixels that the picture's stamp samples.
constexpr int32_t kStampPixels = 32000;
constexpr float kLeastNormedSim = 1e-20f;

uint32_t floatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

}  // namespace

float vqc_invNorm(float rawSelfSim) {
  const float raw = rawSelfSim <= kLeastNormedSim ? 1.0f : rawSelfSim;
  return static_cast<float>(1 / std::sqrt(double{raw}));
}

EBS_DEFINE_CLASS(vqc_CueCreator);

void vqc_CueCreator::describe(ebs_Schema<Self>& s) {
  s.version(101);
  s.field("fvc =           ", &Self::fvcE);
  s.field("qtz =           ", &Self::qtzE);
  s.field("rel =           ", &Self::relE);
  s.field("cue format id = ", &Self::cueFormatIdE);
  s.field("cue pid = ", &Self::cuePidE).since(101);
}

void vqc_CueCreator::resolveFileRefs() {
  fvcE.resolveFileRefs();
  qtzE.resolveFileRefs();
  relE.resolveFileRefs();
}

const ebs_ClassId& vqc_CueCreator::imageClassId() const { return eim_ByteImage::staticClassId(); }

vqc_Cue vqc_CueCreator::quantised(const eim_Image& image, const egp_SpatialGraph& graph) const {
  ets_FloatVec vec;
  fvcE.object<vcv_FeatureVectorCreator>().process(image, graph, vec);
  vqc_Cue cue;
  qtzE.object<vqc_Quantizer>().map(vec, cue);
  return cue;
}

float vqc_CueCreator::process(const eim_Image& image, const egp_SpatialGraph& graph, float score,
                              evc_Cue& cue) const {
  if (!fvcE.as<vcv_FeatureVectorCreator>()) {
    throw ert_Error("%s:\nmissing or incorrect fvcE", kProcess);
  }
  if (!qtzE.as<vqc_Quantizer>()) throw ert_Error("%s:\nmissing or incorrect qtzE", kProcess);
  if (cue.classId() != cuePidE) {
    throw ert_Error("%s:\ncueA (%s) must be %s", kProcess, cue.className(), cuePidE.name());
  }

  if (auto* plain = ebs_cast<vqc_Cue>(&cue)) {
    vqc_Cue made = quantised(image, graph);
    made.formatIdE = cueFormatIdE;
    if (const auto* bytes = ebs_cast<eim_ByteImage>(&image)) {
      made.imageStampE = bytes->signature(kStampPixels);
    }
    if (!relE.empty() && !relE.as<vqc_Relator>()) {
      throw ert_Error("%s:\nrelE must be NULL or vqc_Relator", kProcess);
    }
    if (const auto* relator = relE.as<vqc_Relator>()) {
      made.invNormE = vqc_invNorm(relator->rawSim(made, made));
    }
    plain->assignFrom(made);
  } else if (auto* advanced = ebs_cast<vqc_AdvancedCue>(&cue)) {
    vqc_AdvancedCue made(quantised(image, graph));
    made.words()[vqc_kAdvFormatWord] = static_cast<uint32_t>(cueFormatIdE);
    made.words()[vqc_kAdvScoreWord] = static_cast<uint32_t>(vqc_scoreWord(score));
    if (!relE.empty() && !relE.as<vqc_AdvancedRelator>()) {
      throw ert_Error("%s:\nrelE must be NULL or vqc_AdvancedRelator", kProcess);
    }
    float invNorm = 1.0f;
    if (const auto* relator = relE.as<vqc_AdvancedRelator>()) {
      invNorm = vqc_invNorm(relator->rawSim(made, made));
    }
    made.words()[vqc_kAdvInvNormWord] = floatBits(invNorm);
    made.seal();
    advanced->assignFrom(made);
  } else {
    throw ert_Error("%s:\nUnhandled cue type '%s'", kProcess, cue.className());
  }
  return score;
}

}  // namespace pictor
