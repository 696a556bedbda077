#include "pictor/face_toolkit/vqc/relator_kernel.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ert/error.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/evc/templates.h"

namespace pictor {
namespace {

constexpr int32_t kWeightsEntry = 0;
constexpr int32_t kBitsEntry = 1;
constexpr int32_t kDeltaEntry = 2;
constexpr int32_t kWordBits = 32;
constexpr int32_t kNibblesPerWord = 8;
constexpr int32_t kHeaderWords = 11;
constexpr int32_t kFormatWord = 3;

// Templates of plausible size, in bytes.
constexpr uint32_t kLeastTemplateBytes = 128;
constexpr uint32_t kMostTemplateBytes = 32768;
// The checksum test takes no more words.
constexpr uint32_t kMostSummedWords = 65535;
constexpr float kLeastSelfSim = 0.99f;
// The alignment probe shifts the header by up to this many bytes either way.
constexpr int32_t kProbeBytes = 4;

float meanOf(const ebs_FloatArr& values) { return values.empty() ? 0.0f : values.mean(); }

// n >> shift, for any shift.
int32_t shiftedDown(int32_t n, int32_t shift) { return shift >= 31 ? 0 : n >> shift; }

uint32_t wordAt(const uint8_t* bytes, int32_t offset) {
  uint32_t word;
  std::memcpy(&word, bytes + offset, sizeof word);
  return word;
}

float floatOf(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

}  // namespace

// ---- vqc_RelatorKernel

vqc_RelatorKernel vqc_RelatorKernel::prepare(const vqc_RelatorSettings& settings,
                                             int32_t requiredBits, const char* signature) {
  const auto* data = settings.dataE.as<ebs_ObjectSet>();
  if (!data) throw ert_Error("%s:\ndataE must be ebs_ObjectSet", signature);
  if (!data->contains(kWeightsEntry)) throw ert_Error("%s:\nweight array missing", signature);
  if (!data->contains(kBitsEntry)) throw ert_Error("%s:\nquantum exponent missing", signature);

  vqc_RelatorKernel kernel;
  kernel.bitsE = data->objectRef(kBitsEntry).object<ebs_IntObj>().value();
  if (requiredBits != 0 && kernel.bitsE != requiredBits) {
    throw ert_Error("%s:\nquantum exponent '%i' must be 4", signature, kernel.bitsE);
  }
  // A width of 0 would leave no room to count values in a word, and shifts need fewer than 32.
  if (kernel.bitsE < kMinBits || kernel.bitsE > kMaxBits) {
    throw ert_Error("%s:\nquantum exponent %i out of range [%i, %i]", signature, kernel.bitsE,
                    kMinBits, kMaxBits);
  }
  if (settings.applyInternalDeltaE) {
    if (!data->contains(kDeltaEntry)) throw ert_Error("%s:\ndelta term missing", signature);
    kernel.deltaE = data->objectRef(kDeltaEntry).object<ebs_FloatObj>().value();
  }
  // A fraction outside [0, 1] (or NaN) would make c exceed n or go negative, and the kernel would
  // then read per-value weights past the end of the prepared weights.
  if (!(settings.groupFractionE >= 0.0f && settings.groupFractionE <= 1.0f)) {
    throw ert_Error("%s:\ngroup fraction %f out of range [0, 1]", signature,
                    settings.groupFractionE);
  }

  ebs_FloatArr& weights = kernel.weightsE;
  weights.assignFrom(*data->objectRef(kWeightsEntry));
  const float oldMean = meanOf(weights);
  for (float& weight : weights) {
    weight = static_cast<float>(std::pow(double{weight}, double{settings.unbiasExpE}));
  }
  const float restore = oldMean / meanOf(weights);
  for (float& weight : weights) weight *= restore;

  int32_t& m = kernel.valuesPerWordE;
  m = 1;
  while ((m + 1) * kernel.bitsE <= kWordBits) ++m;
  const int32_t n = weights.size() / m;
  const auto c = static_cast<int32_t>(n * (1.0 - double{settings.groupFractionE}));
  if (c < n && kernel.bitsE != kNibbleBits) {
    throw ert_Error(
        "%s:\ngroup fraction %f groups words of %i-bit values; only 4-bit values can "
        "be grouped",
        signature, settings.groupFractionE, kernel.bitsE);
  }
  // A grouped word takes the weight of its first value.
  for (int32_t j = 0; j < n - c; ++j) weights[c * m + j] = weights[(c + j) * m];
  if (c < n) weights.size(c * m + (n - c), true);
  kernel.wordsE = n;
  kernel.valueWordsE = c;
  kernel.anyOrderE = kernel.bitsE == kNibbleBits && kernel.sumsExactly();
  if (kernel.anyOrderE) {
    // Blocks of four value words, each nibble's four weights side by side.
    const int32_t blocks = c / 4;
    kernel.anyOrderWeightsE.size(blocks * 4 * m);
    for (int32_t block = 0; block < blocks; ++block) {
      for (int32_t k = 0; k < m; ++k) {
        for (int32_t lane = 0; lane < 4; ++lane) {
          kernel.anyOrderWeightsE[(block * m + k) * 4 + lane] = weights[m * (4 * block + lane) + k];
        }
      }
    }
  }
  return kernel;
}

// Every weighted term is a float of at least the weight's magnitude, so a multiple of the
// smallest unit in the last place among the weights. When the terms' magnitudes sum to less than
// 2^53 such units, every partial sum, in whatever order, is a double without rounding.
//
// Subnormal weights are left to the ordered sum: the vector units of 32-bit ARM flush them to
// zero, where the scalar unit keeps them.
bool vqc_RelatorKernel::sumsExactly() const {
  constexpr double kMostValueTerm = 225;  // |(2a - 15)(2b - 15)|
  constexpr double kMostWordTerm = 8 * kMostValueTerm;
  constexpr double kRoundingMargin = 1 + 0x1p-20;
  constexpr int32_t kFloatFractionBits = 23;
  constexpr int32_t kDoubleDigits = 53;
  double most = 0;
  int32_t leastUnitExponent = 1 << 20;
  for (int32_t i = 0; i < weightsE.size(); ++i) {
    const float weight = weightsE[i];
    if (weight == 0) continue;
    if (!std::isnormal(weight)) return false;
    const double term = i < valueWordsE * valuesPerWordE ? kMostValueTerm : kMostWordTerm;
    most += term * std::fabs(double{weight}) * kRoundingMargin;
    leastUnitExponent = std::min(leastUnitExponent, std::ilogb(weight) - kFloatFractionBits);
  }
  return most == 0 || std::ilogb(most) + 1 < leastUnitExponent + kDoubleDigits;
}

float vqc_RelatorKernel::rawSim(const uint32_t* p, const uint32_t* q,
                                const ebs_FloatArr& stageThresholds) const {
  if (bitsE != kNibbleBits) return generalSim(p, q);
  return anyOrderE ? nibbleSim<true>(p, q, stageThresholds)
                   : nibbleSim<false>(p, q, stageThresholds);
}

float vqc_RelatorKernel::rawSimInOrder(const uint32_t* p, const uint32_t* q,
                                       const ebs_FloatArr& stageThresholds) const {
  return bitsE == kNibbleBits ? nibbleSim<false>(p, q, stageThresholds) : generalSim(p, q);
}

namespace {

// Four data words at a time, one in each lane.
using Words4 = uint32_t __attribute__((vector_size(16)));
using Ints4 = int32_t __attribute__((vector_size(16)));
using Floats4 = float __attribute__((vector_size(16)));
using Doubles2 = double __attribute__((vector_size(16)));

template <class Vector, class Element>
Vector load(const Element* elements) {
  Vector vector;
  std::memcpy(&vector, elements, sizeof vector);
  return vector;
}

// (2a - 15)(2b - 15) of the nibbles at the shift, exact in single precision.
Floats4 nibbleTerms(Words4 a, Words4 b, int32_t shift) {
  const Floats4 fa = __builtin_convertvector(Ints4((a >> shift) & 15u), Floats4);
  const Floats4 fb = __builtin_convertvector(Ints4((b >> shift) & 15u), Floats4);
  return (2.0f * fa - 15.0f) * (2.0f * fb - 15.0f);
}

int32_t nibbleTerm(uint32_t a, uint32_t b, int32_t shift) {
  return (2 * int32_t((a >> shift) & 15) - 15) * (2 * int32_t((b >> shift) & 15) - 15);
}

// Adds four floats in double, in two chains.
struct DoubleSum {
  Doubles2 low = {0, 0};
  Doubles2 high = {0, 0};

  void add(Floats4 values) {
    low += Doubles2{values[0], values[1]};
    high += Doubles2{values[2], values[3]};
  }
  double total() const { return (low[0] + low[1]) + (high[0] + high[1]); }
};

}  // namespace

// Each product term (2a - 15)(2b - 15) is four times the product of the centred values a - 7.5
// and b - 7.5, which the final factor 0.25 undoes. Terms are weighted in single precision and
// summed in double: in order, or, when any order gives the same sum, four words at a time.
template <bool kAnyOrder>
float vqc_RelatorKernel::nibbleSim(const uint32_t* p, const uint32_t* q,
                                   const ebs_FloatArr& stageThresholds) const {
  const float* weights = weightsE.data();
  double sum = 0;
  // The chains of the even and the odd nibbles; the grouped words' terms join the even ones.
  DoubleSum even, odd;
  int32_t w = 0;
  if (kAnyOrder) {
    // The value weights of each four words, nibble by nibble (anyOrderWeightsE).
    const float* lanes = anyOrderWeightsE.data();
    for (; w + 4 <= valueWordsE; w += 4, lanes += 4 * kNibblesPerWord) {
      const Words4 a = load<Words4>(p + w);
      const Words4 b = load<Words4>(q + w);
#pragma GCC unroll 8
      for (int32_t k = 0; k < kNibblesPerWord; ++k) {
        const Floats4 weighted = nibbleTerms(a, b, 4 * k) * load<Floats4>(lanes + 4 * k);
        (k % 2 == 0 ? even : odd).add(weighted);
      }
    }
  }
  for (; w < valueWordsE; ++w) {
#pragma GCC unroll 8
    for (int32_t k = 0; k < kNibblesPerWord; ++k) {
      sum += double{static_cast<float>(nibbleTerm(p[w], q[w], 4 * k)) *
                    weights[kNibblesPerWord * w + k]};
    }
  }
  // wordWeight[w] is the weight of a grouped word w, valueWords <= w < words.
  const float* wordWeight = weights + kNibblesPerWord * valueWordsE - valueWordsE;
  const auto addWordsUpTo = [&](int32_t end) {
    if (kAnyOrder) {
      for (; w + 4 <= end; w += 4) {
        const Words4 a = load<Words4>(p + w);
        const Words4 b = load<Words4>(q + w);
        Floats4 terms = {0, 0, 0, 0};
#pragma GCC unroll 8
        for (int32_t k = 0; k < kNibblesPerWord; ++k) terms += nibbleTerms(a, b, 4 * k);
        even.add(terms * load<Floats4>(wordWeight + w));
      }
    }
    for (; w < end; ++w) {
      int32_t terms = 0;
#pragma GCC unroll 8
      for (int32_t k = 0; k < kNibblesPerWord; ++k) terms += nibbleTerm(p[w], q[w], 4 * k);
      sum += double{static_cast<float>(terms) * wordWeight[w]};
    }
  };
  const auto total = [&] { return kAnyOrder ? sum + even.total() + odd.total() : sum; };
  const int32_t stages = stageThresholds.size();
  for (int32_t j = 0; j < stages; ++j) {
    addWordsUpTo(shiftedDown(wordsE, stages - j));
    const double partial = total();
    if (partial < double{stageThresholds[j]}) return static_cast<float>(partial * 0.25 + deltaE);
  }
  addWordsUpTo(wordsE);
  return static_cast<float>(total() * 0.25 + deltaE);
}

float vqc_RelatorKernel::generalSim(const uint32_t* p, const uint32_t* q) const {
  const uint32_t mask = (1u << bitsE) - 1;
  const float centre = static_cast<float>(1u << (bitsE - 1)) - 0.5f;
  const float* weight = weightsE.data();
  double sum = 0;
  for (int32_t w = 0; w < wordsE; ++w) {
    uint32_t a = p[w];
    uint32_t b = q[w];
    for (int32_t k = 0; k < valuesPerWordE; ++k, a >>= bitsE, b >>= bitsE) {
      const float va = static_cast<float>(a & mask) - centre;
      const float vb = static_cast<float>(b & mask) - centre;
      sum += double{(va * vb) * *weight++};
    }
  }
  return static_cast<float>(sum + deltaE);
}

// ---- vqc_TemplateRelation

void vqc_TemplateRelation::check(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                                 int32_t size2, bool diagnose) const {
  const auto fail = [&](const std::string& problem) {
    if (diagnose) {
      ebs_String report;
      if (!isConsistent(words1, size1, &report)) {
        throw ert_Error("%s:\nCue 1 has errors:\n%s\n", simSignature, report.c_str());
      }
      if (!isConsistent(words2, size2, &report)) {
        throw ert_Error("%s:\nCue 2 has errors:\n%s\n", simSignature, report.c_str());
      }
    }
    throw ert_Error("%s:\n%s", simSignature, problem);
  };
  // A missing template holds no words: it fails the size checks below instead of being read.
  if (!words1) size1 = 0;
  if (!words2) size2 = 0;
  if (size1 <= 1 && size2 <= 1) fail("Incorrect cue formet");
  // The header, and what the template claims, must lie within the words given.
  if (size1 < kHeaderWords || size2 < kHeaderWords ||
      static_cast<uint32_t>(size1) < words1[evc_kSizeWord] / 4 ||
      static_cast<uint32_t>(size2) < words2[evc_kSizeWord] / 4) {
    fail("Corrupt cue data");
  }
  if (words1[evc_kClassWord] != layout.classId ||
      words2[evc_kClassWord] != words1[evc_kClassWord]) {
    fail("Cue relates to different object");
  }
  if (words1[kFormatWord] != words2[kFormatWord]) fail("Cues are not comparable");
  const int32_t format = static_cast<int32_t>(words1[kFormatWord]);
  if (settings.cueFormatIdE != -1 && format != settings.cueFormatIdE) {
    fail(ert_format("cue format id %i is not supported by this relator (%i expected)", format,
                    settings.cueFormatIdE));
  }
  if (words1[layout.valuesWord] != words2[layout.valuesWord]) fail("Cues differ in size");
  if (layout.bitsWord >= 0 && (static_cast<int32_t>(words1[layout.bitsWord]) != kernel.bits() ||
                               words2[layout.bitsWord] != words1[layout.bitsWord])) {
    fail("Cues have improper quantum exponent");
  }
  // The comparison reads the relator's number of data words of each template.
  const uint32_t needed = kHeaderWords + kernel.words();
  if (words1[evc_kSizeWord] / 4 < needed || words2[evc_kSizeWord] / 4 < needed) {
    fail(ert_format("cues hold %i and %i data words, %i compared",
                    int32_t(words1[evc_kSizeWord] / 4) - kHeaderWords,
                    int32_t(words2[evc_kSizeWord] / 4) - kHeaderWords, kernel.words()));
  }
}

float vqc_TemplateRelation::sim(const uint32_t* words1, int32_t size1, const uint32_t* words2,
                                int32_t size2, bool diagnose) const {
  check(words1, size1, words2, size2, diagnose);
  const float raw =
      kernel.rawSim(words1 + kHeaderWords, words2 + kHeaderWords, settings.trmThrArrE);
  const float norms = floatOf(words1[layout.invNormWord]) * floatOf(words2[layout.invNormWord]);
  auto s = static_cast<float>(settings.simDeltaE + (raw * double{norms}) * settings.simFactorE);
  if (!settings.logisticMapE) return s;
  s = ets_fastFermi(s);
  if (imageStampFactor && words1[stampWord] == words2[stampWord]) s *= *imageStampFactor;
  return std::clamp(s, 0.0f, 1.0f);
}

bool vqc_TemplateRelation::isConsistent(const void* cueTemplate, ebs_String* report) const {
  const auto* words = static_cast<const uint32_t*>(cueTemplate);
  // Without a length, the template's own size word says what exists.
  const int32_t claimed =
      words ? static_cast<int32_t>(std::min(words[evc_kSizeWord] / 4, kMostSummedWords)) : 0;
  return isConsistent(cueTemplate, std::max(claimed, 1), report);
}

bool vqc_TemplateRelation::isConsistent(const void* cueTemplate, int32_t available,
                                        ebs_String* report) const {
  if (!cueTemplate) {
    if (report) *report = "Template pointer is NULL\n";
    return false;
  }
  if (available < 1) {
    if (report) *report = "Template holds no words\n";
    return false;
  }
  const auto* words = static_cast<const uint32_t*>(cueTemplate);
  // Only the words that the template claims and that were given are read.
  const uint32_t claimed = std::min(words[evc_kSizeWord] / 4, static_cast<uint32_t>(available));
  std::string text;
  int32_t errors = 0;
  const uint32_t bytes = words[evc_kSizeWord];
  if (bytes < kLeastTemplateBytes || bytes > kMostTemplateBytes || bytes % 4 != 0) {
    text += ert_format("Template header contains incorrect size value (%i).\n", int32_t(bytes));
    errors = 1;
  }
  if (words[evc_kSizeWord] / 4 > std::min(kMostSummedWords, claimed) ||
      evc_wordSum(words, static_cast<int32_t>(claimed)) != evc_kIntactSum) {
    text += "Checksum test failed\n";
    ++errors;
  }
  const auto readable = [&](int32_t word) { return static_cast<uint32_t>(word) < claimed; };
  if (!readable(evc_kClassWord) || words[evc_kClassWord] != layout.classId) {
    text += ert_format("Class ID (%i) of cue is invalid\n",
                       readable(evc_kClassWord) ? int32_t(words[evc_kClassWord]) : 0);
    ++errors;
  }
  const int32_t format = readable(kFormatWord) ? static_cast<int32_t>(words[kFormatWord]) : -1;
  if (settings.cueFormatIdE != -1 && format != settings.cueFormatIdE) {
    text += ert_format("Cue format id %i is not supported by this relator. Expected was %i\n",
                       format, settings.cueFormatIdE);
    ++errors;
  }
  const int32_t bits = layout.bitsWord >= 0 && readable(layout.bitsWord)
                           ? static_cast<int32_t>(words[layout.bitsWord])
                           : -1;
  if (layout.bitsWord >= 0 && bits != kernel.bits()) {
    text += ert_format("Quantum exponent %i is incorrect. Expected was %i\n", bits, kernel.bits());
    ++errors;
  } else if (errors == 0) {
    const auto size = static_cast<int32_t>(claimed);
    // Compared without a diagnosis of its own: a failing check would diagnose this template again,
    // and so without end. The report says what failed all the same.
    try {
      const float self = sim(words, size, words, size, false);
      if (self < kLeastSelfSim) {
        text += ert_format("Self comparison similarity %f is too low\n", self);
        errors = 1;
      }
    } catch (const ert_Error& error) {
      text += ert_format("Self comparison failed: %s\n", error.message());
      errors = 1;
    }
  }
  if (errors >= 3) {
    // A header shifted by a few bytes still shows its class id and format. Shifts that would read
    // before the pointer or past the claimed words are not tried.
    const auto* start = static_cast<const uint8_t*>(cueTemplate);
    for (int32_t offset = -kProbeBytes; offset <= kProbeBytes; ++offset) {
      if (offset < 0 || offset + 4 * kHeaderWords > int64_t{4} * claimed) continue;
      const bool classFits = wordAt(start, offset + 4 * evc_kClassWord) == layout.classId;
      const bool formatFits =
          settings.cueFormatIdE == -1 ||
          static_cast<int32_t>(wordAt(start, offset + 4 * kFormatWord)) == settings.cueFormatIdE;
      if (!classFits || !formatFits) continue;
      text += offset == 0 ? std::string("Alignment test passed\n")
                          : ert_format(
                                "Template appears to be misaligned. Alignment test "
                                "discovered an offset of %i bytes\n",
                                offset);
      break;
    }
  }
  if (report) *report = text.c_str();
  return errors == 0;
}

}  // namespace pictor
