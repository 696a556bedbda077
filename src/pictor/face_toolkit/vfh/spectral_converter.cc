#include "pictor/face_toolkit/vfh/spectral_converter.h"

#include <cmath>
#include <vector>

#include "pictor/face_toolkit/ebs/arrays/sorting.h"
#include "pictor/face_toolkit/ebs/collections/object_arr.h"
#include "pictor/face_toolkit/ebs/schema.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ebs/values/numeric.h"
#include "pictor/face_toolkit/egc/fft2d.h"
#include "pictor/face_toolkit/ets/compact/compact_vec.h"
#include "pictor/face_toolkit/ets/linear/maps.h"
#include "pictor/face_toolkit/vfh/bit_cues.h"
#include "pictor/face_toolkit/vfh/face_normalisation.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"

namespace pictor {
namespace {

constexpr char kInProcess[] = "void vfh_Converter::inProcess() const";
constexpr float kPi = 3.14159265358979f;
constexpr float kTwoPi = 6.28319f;

// A per-patch value: one for all, one per index, or the default.
float perPatch(const ebs_ObjectRef& values, int32_t index, float byDefault, const char* signature,
               const char* name) {
  if (values.empty()) return byDefault;
  if (const auto* one = values.as<ebs_FloatObj>()) return one->value();
  if (const auto* each = values.as<ebs_FloatArr>()) {
    if (index < 0 || index >= each->size()) {
      throw ert_Error("%s: %s has no entry %i", signature, name, index);
    }
    return (*each)[index];
  }
  throw ert_Error("%s: %s is invalid", signature, name);
}

// The patch indices in the order that the cue keeps them: all, or those of the lowest equal error
// rates, in ascending order of it.
ebs_IntArr patchList(const vfh_Converter& converter, int32_t patches) {
  ebs_IntArr list;
  list.size(patches);
  list.fillSequence();
  const int32_t kept = converter.cueVectorsE;
  // Any negative count keeps all, as -1 does: cutting the list to it would leave no size at all.
  if (kept < 0 || kept >= patches) return list;
  ebs_FloatArr rates;
  for (int32_t j = 0; j < patches; ++j) rates.append(converter.eer(j));
  ebs_FloatArr sorted;
  list = sorted.sortedIndexArr(rates, ebs_ASCENDING);
  list.size(kept, true);
  return list;
}

// A map object of another class has no vector map to apply; it is refused rather than misread.
const ets_VectorMap& vectorMapOf(const ebs_Object& object, const char* what) {
  const auto* map = dynamic_cast<const ets_VectorMap*>(&object);
  if (!map) throw ert_Error("%s:\n%s (%s) is no vector map", kInProcess, what, object.className());
  return *map;
}

// The post-processing of one band vector of patch index j.
void finishVector(const vfh_Converter& converter, int32_t j, ets_FloatVec& vec) {
  if (converter.zeroAvgE) {
    const float mean = vec.mean();
    for (float& value : vec) value -= mean;
  }
  if (converter.normalizeE) vec.normalize();
  if (!converter.uniMapE.empty()) vec = vectorMapOf(*converter.uniMapE, "uni map").apply(vec);
  if (!converter.vectorMapArrE.empty()) {
    const auto& maps = converter.vectorMapArrE.object<ebs_ObjectArr>();
    // The array must reach every patch index that it serves; none past its end is read.
    if (j >= maps.size()) {
      throw ert_Error("%s:\nvector map arr has no map for patch %i", kInProcess, j);
    }
    vec = vectorMapOf(maps.object(j), "vector map").apply(vec);
  }
  // Any other negative size keeps nothing: the vector cannot be cut to a negative length.
  if (converter.subDimE != -1 && converter.subDimE < vec.size()) {
    vec.size(std::max(converter.subDimE, 0), true);
  }
  if (converter.normalizeE) vec.normalize();
}

// Without normalising, the vectors are brought to a mean length of 1 together. Zero vectors
// alone stay as they are.
void scaleToMeanLengthOne(std::vector<ets_FloatVec>& vectors) {
  float lengths = 0;
  for (const ets_FloatVec& vec : vectors) {
    lengths += static_cast<float>(std::sqrt(ebs_dotProduct(vec.data(), vec.data(), vec.size())));
  }
  if (!(lengths > 0)) return;
  const float factor = static_cast<float>(vectors.size()) / lengths;
  for (ets_FloatVec& vec : vectors) {
    for (float& value : vec) value *= factor;
  }
}

// (0.5 - e)^2 / (e (1 - e)) for an equal error rate e above 0, else 1, summing to 1. When all
// are 0 (every rate 0.5) they stay 0: dividing by their sum would make every weight 0 x inf, NaN.
ebs_FloatArr patchWeights(const vfh_Converter& converter, const ebs_IntArr& list) {
  ebs_FloatArr weights;
  float sum = 0;
  for (const int32_t j : list) {
    const double e = converter.eer(j);
    const auto weight = static_cast<float>(e > 0 ? (0.5 - e) * (0.5 - e) / (e * (1 - e)) : 1.0);
    weights.append(weight);
    sum += weight;
  }
  if (sum != 0) {
    const float scale = 1.0f / sum;
    for (float& weight : weights) weight *= scale;
  }
  return weights;
}

ebs_ObjectRef storedVector(const ets_FloatVec& vec, int32_t bits) {
  if (bits == vfh_Converter::kFloatBits) return ebs_ObjectRef(vec);
  if (bits == vfh_Converter::kSignBits) {
    vfh_BitCue signs;
    signs = vec;
    return ebs_ObjectRef(signs);
  }
  return ebs_ObjectRef(ets_CompactVec(vec, bits));
}

}  // namespace

ets_FloatVec vfh_spectralBand(const eim_FloatImage& spectrum, int32_t half, float fMin,
                              float fMax) {
  ets_FloatVec band;
  const int32_t side = spectrum.width();
  const float perRadius = 1.0f / static_cast<float>(half);
  for (int32_t k = 0; k < half; ++k) {
    for (int32_t l = 0; l < side; ++l) {
      const auto dy = static_cast<float>(half - k);
      const auto dx = static_cast<float>(half - l);
      const auto r = static_cast<float>(std::sqrt(static_cast<double>(dy * dy + dx * dx)));
      const float omega = r * perRadius * kPi;
      if (fMin <= omega && omega < fMax) band.append(spectrum.at(l, k) * r);
    }
  }
  return band;
}

EBS_DEFINE_CLASS(vfh_Converter);

void vfh_Converter::describe(ebs_Schema<Self>& s) {
  s.version(108);
  s.field("lm ref =          ", &Self::lmRefE);
  s.field("ref graph =       ", &Self::refGraphE);
  s.field("eye distance =    ", &Self::eyeDistanceE);
  s.field("patch width =     ", &Self::patchWidthE);
  s.field("patch bit =       ", &Self::patchBitE);
  s.field("warp image =      ", &Self::warpImageE).since(101);
  s.field("f min =           ", &Self::fMinE);
  s.field("f max =           ", &Self::fMaxE);
  s.field("uni map =         ", &Self::uniMapE).since(102);
  s.field("vector map arr =  ", &Self::vectorMapArrE);
  s.field("eer =             ", &Self::eerE);
  s.field("thr =             ", &Self::thrE);
  s.field("region analyzer = ", &Self::regionAnalyzerE).since(105);
  s.field("sub dim =         ", &Self::subDimE).since(104);
  s.field("cue vectors =     ", &Self::cueVectorsE).since(107);
  s.field("zero avg =        ", &Self::zeroAvgE).since(103);
  s.field("normalize =       ", &Self::normalizeE).since(103);
  s.field("cue bits =        ", &Self::cueBitsE);
  s.field("cue format id =   ", &Self::cueFormatIdE);
  s.field("fermi center =    ", &Self::fermiCenterE).since(104);
  s.field("fermi factor =    ", &Self::fermiFactorE).since(104);
  s.field("min eye distance = ", &Self::minEyeDistanceE).since(106);
  s.field("min confidence =         ", &Self::minConfidenceE).since(108);
  s.field("create bit vec arr cue = ", &Self::createBitVecArrCueE).since(108);
}

void vfh_Converter::resolveFileRefs() {
  for (ebs_ObjectRef* ref : {&lmRefE, &refGraphE, &fMinE, &fMaxE, &uniMapE, &vectorMapArrE, &eerE,
                             &thrE, &regionAnalyzerE}) {
    ref->resolveFileRefs();
  }
}

float vfh_Converter::fMin(int32_t index) const {
  return perPatch(fMinE, index, 0, "float vfh_Converter::fMin( int32 indexA ) const", "fMinE");
}

float vfh_Converter::fMax(int32_t index) const {
  return perPatch(fMaxE, index, kTwoPi, "float vfh_Converter::fMax( int32 indexA ) const", "fMaxE");
}

float vfh_Converter::thr(int32_t index) const {
  return perPatch(thrE, index, 0, "float vfh_Converter::thr( int32 indexA ) const", "thrE");
}

float vfh_Converter::eer(int32_t index) const {
  return perPatch(eerE, index, 0, "float vfh_Converter::eer( int32 indexA ) const", "eerE");
}

void vfh_Converter::inProcess() const {
  epi_CommonDCR& carrier = inputDCR();
  if (!vfh_prepareFace(carrier, lmRefE, minConfidenceE, minEyeDistanceE)) return;
  const vfh_NormalisedFace face =
      vfh_normaliseFace(carrier, refGraphE, eyeDistanceE, warpImageE,
                        vfh_Region::patchBox(patchWidthE, patchBitE), kInProcess);

  const ebs_IntArr nodes = face.graph.indexArr(vfh_nodeMask(patchBitE));
  const ebs_IntArr list = patchList(*this, nodes.size());
  const int32_t half = patchWidthE / 2;
  egc_FFT2D fourier;
  fourier.width(2 * half);
  std::vector<ets_FloatVec> vectors;
  for (const int32_t j : list) {
    const ets_Int2DVec centre = vfh_patchCentre(face.graph.node(nodes[j]).posE);
    eim_FloatImage patch =
        vfh_section<eim_FloatImage>(face.picture, centre.x - half, centre.y - half, 2 * half);
    patch.fadeToMean().standardize();
    eim_FloatImage spectrum;
    fourier.forward(patch, spectrum);
    ets_FloatVec vec = vfh_spectralBand(spectrum, half, fMin(j), fMax(j));
    finishVector(*this, j, vec);
    vectors.push_back(std::move(vec));
  }
  if (!normalizeE) scaleToMeanLengthOne(vectors);
  const ebs_FloatArr weights = patchWeights(*this, list);
  if (!regionAnalyzerE.empty()) {
    throw ert_Error("%s:\nregion analyzer is no int32er supported", kInProcess);
  }

  vfr_SivCue cue;
  cue.idE = cueFormatIdE;
  for (size_t i = 0; i < vectors.size(); ++i) {
    cue.vecArrE.append(storedVector(vectors[i], cueBitsE));
    cue.thrArrE.append(thr(list[static_cast<int32_t>(i)]));
  }
  cue.wgtArrE = weights;
  cue.fermiCenterE = fermiCenterE;
  cue.fermiFactorE = fermiFactorE;
  if (!createBitVecArrCueE) {
    vfh_storeCue(carrier, cue);
    return;
  }
  vfh_BitVecArrCue packed;
  packed = cue;
  vfh_storeCue(carrier, packed);
}

}  // namespace pictor
