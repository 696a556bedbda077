// What the two compact template relators share: their settings, the weights they prepare from a
// module file's data set, the weighted sum of products of centred quantised values, and the checks
// and diagnosis of a template, which differ only in the template's layout.
#pragma once

#include <cstdint>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "pictor/face_toolkit/ebs/ebs_string.h"
#include "pictor/face_toolkit/ebs/object_ref.h"

namespace pictor {

// The streamed settings of both relators.
struct vqc_RelatorSettings {
  // An ebs_ObjectSet: 0 the weight array (ebs_FloatArr), 1 the quantum exponent (ebs_IntObj),
  // 2 the delta term (ebs_FloatObj).
  ebs_ObjectRef dataE;
  ebs_FloatArr trmThrArrE;      // early-termination thresholds, one per stage
  float unbiasExpE = 0.0f;      // each weight is raised to it, then the mean restored
  float groupFractionE = 0.0f;  // the fraction of the data words weighted per word
  bool applyInternalDeltaE = false;
  float simFactorE = 0.0f;  // the raw similarity's affine map
  float simDeltaE = 0.0f;
  bool logisticMapE = false;
  int32_t cueFormatIdE = -1;  // -1 accepts any
};

// The weights prepared from the settings.
class vqc_RelatorKernel {
 public:
  // Quantum exponents the kernel reads.
  static constexpr int32_t kMinBits = 1;
  static constexpr int32_t kMaxBits = 16;
  static constexpr int32_t kNibbleBits = 4;

  vqc_RelatorKernel() = default;

  // Prepares from the settings' data set. Throws with the signature for a data set that lacks an
  // entry, a quantum exponent out of range (or other than `requiredBits` unless that is 0), a
  // group fraction outside [0, 1], and grouping with other than 4-bit values.
  static vqc_RelatorKernel prepare(const vqc_RelatorSettings& settings, int32_t requiredBits,
                                   const char* signature);

  int32_t bits() const { return bitsE; }
  // The data words that a comparison reads of each template.
  int32_t words() const { return wordsE; }
  const ebs_FloatArr& weights() const { return weightsE; }

  // The weighted sum of the products of the two templates' centred values, with the internal
  // delta; p and q hold words() data words each. With 4-bit values, the first valueWords data
  // words weight each value, the rest each word's sum, and a stage whose partial sum stays below
  // its threshold ends the comparison early.
  float rawSim(const uint32_t* p, const uint32_t* q, const ebs_FloatArr& stageThresholds) const;

  // The same, summed strictly in order. rawSim gives the same bits: it sums in several chains
  // only where the weights make every partial sum exact in double.
  float rawSimInOrder(const uint32_t* p, const uint32_t* q,
                      const ebs_FloatArr& stageThresholds) const;
  bool sumsInAnyOrder() const { return anyOrderE; }

 private:
  template <bool kAnyOrder>
  float nibbleSim(const uint32_t* p, const uint32_t* q, const ebs_FloatArr& stageThresholds) const;
  float generalSim(const uint32_t* p, const uint32_t* q) const;
  // Whether every partial sum of weighted terms is a double without rounding.
  bool sumsExactly() const;

  int32_t bitsE = 0;
  int32_t valuesPerWordE = 0;
  int32_t wordsE = 0;
  int32_t valueWordsE = 0;
  float deltaE = 0.0f;
  bool anyOrderE = false;
  ebs_FloatArr weightsE;          // valueWords x valuesPerWord value weights, then one a word
  ebs_FloatArr anyOrderWeightsE;  // the value weights of four words at a time, nibble by nibble
};

// The word layout that a relator reads of its templates.
struct vqc_TemplateLayout {
  uint32_t classId;
  int32_t valuesWord;   // the number of values, which must agree between two templates
  int32_t invNormWord;  // a float's bits
  int32_t bitsWord;     // the bits a value, or -1 where the layout has none
};

// What both relators need to check and compare templates.
struct vqc_TemplateRelation {
  const vqc_RelatorSettings& settings;
  const vqc_RelatorKernel& kernel;
  vqc_TemplateLayout layout;
  const char* simSignature;
  // Applies the image-stamp factor of equal stamps in the logistic map; none for 0.
  const float* imageStampFactor;
  int32_t stampWord;

  // The checked, mapped similarity of two templates of `size1` and `size2` words. A check that
  // fails first diagnoses both templates; `diagnose` false throws the check's own error alone.
  float sim(const uint32_t* words1, int32_t size1, const uint32_t* words2, int32_t size2,
            bool diagnose = true) const;

  // Whether the template has no defect, with the report of what is wrong. It reads only the words
  // that its size word claims, and never before it.
  bool isConsistent(const void* cueTemplate, ebs_String* report) const;
  // The same for a template in `available` words.
  bool isConsistent(const void* cueTemplate, int32_t available, ebs_String* report) const;

 private:
  void check(const uint32_t* words1, int32_t size1, const uint32_t* words2, int32_t size2,
             bool diagnose) const;
};

}  // namespace pictor
