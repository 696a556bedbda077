#include "pictor/face_toolkit/vqc/relators.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "pictor/face_toolkit/ebs/collections/object_set.h"
#include "pictor/face_toolkit/ebs/values/boxed.h"
#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/evc/templates.h"
#include "pictor/face_toolkit/vqc/template_codes.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

// The text of the error that the action throws, behind the class name of ert_Error.
template <class Action>
std::string ErrorOf(Action&& action) {
  const std::string error = test_support::ErrorOf(action);
  return error.rfind("ert_Error ", 0) == 0 ? error.substr(10) : error;
}

constexpr char kSim[] =
    "virtual float vqc_Relator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* arr2A, "
    "int32 arr2SizeA ) const:\n";

ebs_ObjectSet DataSet(const std::vector<float>& weights, int32_t bits,
                      const float* delta = nullptr) {
  ebs_ObjectSet data;
  ebs_FloatArr weightArr;
  for (float w : weights) weightArr.append(w);
  data.set(0, weightArr);
  data.set(1, ebs_IntObj(bits));
  if (delta) data.set(2, ebs_FloatObj(*delta));
  return data;
}

template <class Relator>
Relator Prepared(const std::vector<float>& weights, int32_t bits = 4) {
  Relator relator;
  relator.dataE = DataSet(weights, bits);
  relator.simFactorE = 1;
  relator.init();
  return relator;
}

// A cue of random values of the width, `words` data words.
vqc_Cue RandomCue(int32_t bits, int32_t words, uint32_t seed) {
  vqc_Cue cue;
  cue.bitsE = bits;
  cue.packSizeE = 32 / bits;
  int32_t perWord = 1;
  while ((perWord + 1) * bits <= 32) ++perWord;
  cue.setSize(words * perWord);
  std::mt19937 random(seed);
  for (int32_t w = 0; w < words; ++w) {
    for (int32_t k = 0; k < perWord; ++k) {
      cue.dataWords()[w] |= (random() & ((1u << bits) - 1)) << (bits * k);
    }
  }
  cue.formatIdE = 3;
  cue.imageStampE = seed;
  return cue;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(cue.exportSize());
  cue.exportArr(words.data(), static_cast<int32_t>(words.size()));
  return words;
}

std::vector<float> RandomWeights(int32_t count, uint32_t seed) {
  std::mt19937 random(seed);
  std::vector<float> weights(count);
  for (float& w : weights) w = 0.25f + float(random() % 1000) / 500;
  return weights;
}

// Written from the description of the measure: value weights for the first words, then one
// weight a word, each weight raised to `unbias` and rescaled to the old mean.
double OracleSim(const vqc_Cue& a, const vqc_Cue& b, std::vector<float> weights,
                 double groupFraction, double unbias) {
  const int32_t bits = a.bitsE;
  int32_t m = 1;
  while ((m + 1) * bits <= 32) ++m;
  double oldMean = 0, newMean = 0;
  for (float w : weights) oldMean += w;
  for (float& w : weights) newMean += std::pow(double(w), unbias);
  for (float& w : weights) w = float(std::pow(double(w), unbias) * (oldMean / newMean));
  const int32_t n = int32_t(weights.size()) / m;
  const int32_t c = int32_t(n * (1 - groupFraction));
  const double centre = (1 << (bits - 1)) - 0.5;
  double sum = 0;
  for (int32_t w = 0; w < n; ++w) {
    for (int32_t k = 0; k < m; ++k) {
      const double va = double((a.dataWords()[w] >> (bits * k)) & ((1u << bits) - 1)) - centre;
      const double vb = double((b.dataWords()[w] >> (bits * k)) & ((1u << bits) - 1)) - centre;
      sum += va * vb * weights[w < c ? w * m + k : w * m];
    }
  }
  return sum;
}

TEST(Relator, IdenticalNibbleTemplatesWithUnitWeightsGiveTheSumOfSquares) {
  const vqc_Relator relator = Prepared<vqc_Relator>(std::vector<float>(64, 1));
  const vqc_Cue cue = RandomCue(4, 8, 1);
  double expected = 0;
  for (int32_t k = 0; k < 64; ++k) {
    const double a = (cue.dataWords()[k / 8] >> (4 * (k % 8))) & 15;
    expected += (a - 7.5) * (a - 7.5);
  }
  EXPECT_EQ(relator.rawSim(cue, cue), float(expected));
}

TEST(Relator, KernelAgreesWithTheWrittenOutMeasure) {
  struct Case {
    int32_t bits;
    float groupFraction;
    float unbias;
  } cases[] = {{4, 0, 1}, {4, 0.5f, 0.5f}, {4, 1, 2}, {4, 0.3f, 0},
               {2, 0, 1}, {3, 0, 0.7f},    {5, 0, 1}, {16, 0, 1}};
  for (const Case& c : cases) {
    int32_t m = 1;
    while ((m + 1) * c.bits <= 32) ++m;
    const int32_t words = 24;
    const std::vector<float> weights = RandomWeights(words * m, c.bits);
    vqc_Relator relator;
    relator.dataE = DataSet(weights, c.bits);
    relator.groupFractionE = c.groupFraction;
    relator.unbiasExpE = c.unbias;
    relator.init();
    ASSERT_EQ(relator.kernel().words(), words);
    for (uint32_t seed = 0; seed < 5; ++seed) {
      const vqc_Cue a = RandomCue(c.bits, words, 10 * seed + 1);
      const vqc_Cue b = RandomCue(c.bits, words, 10 * seed + 2);
      const double expected = OracleSim(a, b, weights, c.groupFraction, c.unbias);
      EXPECT_NEAR(relator.rawSim(a, b), expected, 1e-4 * (1 + std::fabs(expected)))
          << c.bits << " bits, fraction " << c.groupFraction;
    }
  }
}

// The kernel sums four words at a time where the weights make every partial sum exact; it must
// then give the bits of the sum in order.
TEST(Relator, SumsInAnyOrderOnlyWhereThatGivesTheSameBits) {
  std::mt19937 random(11);
  for (const float fraction : {0.0f, 0.3f, 0.5f, 1.0f}) {
    for (const int32_t words : {3, 30, 61}) {
      vqc_Relator relator;
      relator.dataE = DataSet(RandomWeights(8 * words, words), 4);
      relator.groupFractionE = fraction;
      relator.unbiasExpE = 0.7f;
      relator.trmThrArrE.append(float(random() % 4000) - 2000);
      relator.trmThrArrE.append(float(random() % 4000) - 2000);
      relator.init();
      ASSERT_TRUE(relator.kernel().sumsInAnyOrder());
      for (uint32_t seed = 0; seed < 20; ++seed) {
        const vqc_Cue a = RandomCue(4, words, random()), b = RandomCue(4, words, random());
        const float inOrder =
            relator.kernel().rawSimInOrder(a.dataWords(), b.dataWords(), relator.trmThrArrE);
        ASSERT_EQ(relator.rawSim(a, b), inOrder) << fraction << " " << words << " " << seed;
      }
    }
  }
  // Weights 2^80 apart: partial sums round, so only the order of the description will do. A
  // subnormal weight, which vector units may flush to zero, is left to the ordered sum as well.
  const vqc_Cue a = RandomCue(4, 8, 1), b = RandomCue(4, 8, 2);
  std::vector<float> wild = RandomWeights(64, 1);
  wild[3] = 1e-12f;
  wild[40] = 1e12f;
  std::vector<float> tiny(64, 1e-39f);
  for (const std::vector<float>& weights : {wild, tiny}) {
    vqc_Relator relator;
    relator.dataE = DataSet(weights, 4);
    relator.unbiasExpE = 1;
    relator.init();
    EXPECT_FALSE(relator.kernel().sumsInAnyOrder());
    EXPECT_EQ(relator.rawSim(a, b),
              relator.kernel().rawSimInOrder(a.dataWords(), b.dataWords(), {}));
  }
  // Tiny but normal weights still sum in any order.
  vqc_Relator small;
  small.dataE = DataSet(std::vector<float>(64, 1e-37f), 4);
  small.unbiasExpE = 1;
  small.init();
  EXPECT_TRUE(small.kernel().sumsInAnyOrder());
}

TEST(Relator, AStageBelowItsThresholdEndsTheComparison) {
  // All ten words weighted a word, in one stage that ends at word 10 / 2.
  vqc_Relator relator;
  relator.dataE = DataSet(std::vector<float>(80, 1), 4);
  relator.groupFractionE = 1;
  relator.trmThrArrE.append(1e30f);
  relator.init();
  vqc_Relator plain = relator;
  plain.trmThrArrE.size(0);
  plain.init();
  const vqc_Cue a = RandomCue(4, 10, 4);
  const vqc_Cue b = RandomCue(4, 10, 5);
  // Values 7 against 7 and 8 give the terms 1 and -1, which cancel in a word.
  vqc_Cue firstHalfA = a, firstHalfB = b;
  for (int32_t w = 5; w < 10; ++w) {
    firstHalfA.dataWords()[w] = 0x77777777;
    firstHalfB.dataWords()[w] = 0x78787878;
  }
  EXPECT_EQ(relator.rawSim(a, b), plain.rawSim(firstHalfA, firstHalfB));
  EXPECT_NE(relator.rawSim(a, b), plain.rawSim(a, b));
  relator.trmThrArrE[0] = -1e30f;
  relator.init();
  EXPECT_EQ(relator.rawSim(a, b), plain.rawSim(a, b));
}

TEST(Relator, InitRefusesUnusableDataAndStaysUninitialised) {
  const std::string init = "void dqc_Relator::init() const:\n";
  struct Case {
    ebs_ObjectRef data;
    float groupFraction;
    bool delta;
    std::string error;
  } cases[] = {
      {ebs_ObjectRef(ebs_FloatArr()), 0, false, "dataE must be ebs_ObjectSet"},
      {ebs_ObjectRef(), 0, false, "dataE must be ebs_ObjectSet"},
      {ebs_ObjectRef(DataSet({1}, 4)), 0, true, "delta term missing"},
      {ebs_ObjectRef(DataSet({1}, 0)), 0, false, "quantum exponent 0 out of range [1, 16]"},
      {ebs_ObjectRef(DataSet({1}, 17)), 0, false, "quantum exponent 17 out of range [1, 16]"},
      {ebs_ObjectRef(DataSet({1}, 4)), 1.5f, false, "group fraction 1.500000 out of range [0, 1]"},
      {ebs_ObjectRef(DataSet({1}, 4)), -0.5f, false,
       "group fraction -0.500000 out of range [0, 1]"},
      {ebs_ObjectRef(DataSet(std::vector<float>(20), 3)), 0.5f, false,
       "group fraction 0.500000 groups words of 3-bit values; only 4-bit values can be grouped"},
  };
  ebs_ObjectSet noWeights = DataSet({1}, 4);
  noWeights.remove(0);
  ebs_ObjectSet noBits = DataSet({1}, 4);
  noBits.remove(1);
  for (const Case& c : cases) {
    vqc_Relator relator;
    relator.dataE = c.data;
    relator.groupFractionE = c.groupFraction;
    relator.applyInternalDeltaE = c.delta;
    EXPECT_EQ(ErrorOf([&] { relator.init(); }), init + c.error);
    EXPECT_FALSE(relator.initialised());
  }
  vqc_Relator relator;
  relator.dataE = noWeights;
  EXPECT_EQ(ErrorOf([&] { relator.init(); }), init + "weight array missing");
  relator.dataE = noBits;
  EXPECT_EQ(ErrorOf([&] { relator.init(); }), init + "quantum exponent missing");

  // A relator whose set-up failed does not compare.
  const std::vector<uint32_t> t = Exported(RandomCue(4, 30, 1));
  EXPECT_EQ(ErrorOf([&] { relator.sim(t.data(), 41, t.data(), 41); }),
            std::string(kSim) + "relator was not initialized");
  EXPECT_TOOLKIT_ERROR(relator.rawSim(vqc_Cue(), vqc_Cue()), "relator was not initialized");
}

// Settings that a relator can prepare from, left unprepared.
template <class Relator>
Relator Unprepared(const std::vector<float>& weights, int32_t bits = 4) {
  Relator relator;
  relator.dataE = DataSet(weights, bits);
  relator.simFactorE = 1;
  return relator;
}

TEST(Relator, EveryCopyAndConversionPreparesTheWeights) {
  const vqc_Cue a = RandomCue(4, 30, 1), b = RandomCue(4, 30, 2);
  const std::vector<float> weights = RandomWeights(240, 3);
  const float expected = Prepared<vqc_Relator>(weights).rawSim(a, b);

  // The relator that is copied was never prepared and refuses to compare; its copies compare.
  const vqc_Relator original = Unprepared<vqc_Relator>(weights);
  ASSERT_FALSE(original.initialised());
  const vqc_Relator constructed = original;
  EXPECT_EQ(constructed.rawSim(a, b), expected);
  vqc_Relator assigned;
  assigned = original;
  EXPECT_EQ(assigned.rawSim(a, b), expected);
  ebs_ObjectPtr cloned = original.clone();
  EXPECT_EQ(dynamic_cast<const vqc_Relator&>(*cloned).rawSim(a, b), expected);

  const vqc_AdvancedCue aa(a), ab(b);
  vqc_AdvancedRelator converted;
  converted = original;
  EXPECT_EQ(converted.rawSim(aa, ab), expected);
  const vqc_AdvancedRelator advanced = Unprepared<vqc_AdvancedRelator>(weights);
  ASSERT_FALSE(advanced.initialised());
  const vqc_AdvancedRelator advancedCopy = advanced;
  EXPECT_EQ(advancedCopy.rawSim(aa, ab), expected);

  // Data that cannot be prepared makes the copy throw as reading does, and the copy does not
  // compare.
  const vqc_Relator empty;
  vqc_Relator target = Prepared<vqc_Relator>(weights);
  EXPECT_EQ(ErrorOf([&] { target = empty; }),
            "void dqc_Relator::init() const:\ndataE must be ebs_ObjectSet");
  EXPECT_FALSE(target.initialised());
  vqc_AdvancedRelator advancedTarget = Prepared<vqc_AdvancedRelator>(weights);
  EXPECT_EQ(ErrorOf([&] { advancedTarget = Unprepared<vqc_Relator>(weights, 3); }),
            "void vqc_AdvancedRelator::init():\nquantum exponent '3' must be 4");
  EXPECT_FALSE(advancedTarget.initialised());
}

TEST(Relator, TheDeltaTermIsAddedWhenAsked) {
  const float delta = 2.5f;
  vqc_Relator relator;
  relator.dataE = DataSet(std::vector<float>(8, 1), 4, &delta);
  relator.init();
  const vqc_Cue cue = RandomCue(4, 1, 3);
  const float without = relator.rawSim(cue, cue);
  relator.applyInternalDeltaE = true;
  vqc_Relator withDelta = relator;  // the assignment prepares again
  EXPECT_EQ(withDelta.rawSim(cue, cue), without + delta);
}

// A plain relator over 30 data words of nibbles, with a logistic map.
vqc_Relator LogisticRelator() {
  vqc_Relator relator;
  relator.dataE = DataSet(std::vector<float>(240, 1), 4);
  relator.simFactorE = 0.01f;
  relator.simDeltaE = -1;
  relator.logisticMapE = true;
  relator.imageStampFactorE = 0.5f;
  relator.imageStampThrE = 0.9f;
  relator.init();
  return relator;
}

TEST(Relator, CueAndTemplateFormsMapTheSimilarity) {
  vqc_Relator relator = LogisticRelator();
  vqc_Cue a = RandomCue(4, 30, 7);
  vqc_Cue b = RandomCue(4, 30, 8);
  a.invNormE = 0.5f;
  b.invNormE = 0.25f;
  const float raw = relator.rawSim(a, b);
  const float mapped = float(-1 + (raw * double(0.5f * 0.25f)) * 0.01f);
  const std::vector<uint32_t> ta = Exported(a), tb = Exported(b);
  EXPECT_EQ(relator.sim(a, b), ets_fastFermi(mapped));
  EXPECT_EQ(relator.sim(ta.data(), 41, tb.data(), 41), ets_fastFermi(mapped));

  // Same image: the cue form scales only below the threshold, the template form always.
  b.imageStampE = a.imageStampE;
  const std::vector<uint32_t> tSame = Exported(b);
  EXPECT_EQ(relator.sim(a, b), ets_fastFermi(mapped) * 0.5f);
  EXPECT_EQ(relator.sim(ta.data(), 41, tSame.data(), 41), ets_fastFermi(mapped) * 0.5f);
  relator.imageStampThrE = 0.0f;
  EXPECT_EQ(relator.sim(a, b), ets_fastFermi(mapped));

  // A factor above 1: the cue form is not clamped, the template form is.
  relator.imageStampThrE = 1.0f;
  relator.imageStampFactorE = 1000;
  EXPECT_GT(relator.sim(a, b), 1.0f);
  EXPECT_EQ(relator.sim(ta.data(), 41, tSame.data(), 41), 1.0f);

  // Without the logistic map, neither form scales or clamps.
  relator.logisticMapE = false;
  EXPECT_EQ(relator.sim(a, b), mapped);
  EXPECT_EQ(relator.sim(ta.data(), 41, tSame.data(), 41), mapped);
  EXPECT_LT(mapped, 0.0f);
}

// Unit weights over 30 words, and a cue whose inverse norm makes its self similarity 1.
vqc_Relator UnitRelator() { return Prepared<vqc_Relator>(std::vector<float>(240, 1)); }

vqc_Cue NormedCue(int32_t words, uint32_t seed) {
  vqc_Cue cue = RandomCue(4, words, seed);
  cue.invNormE =
      1 / std::sqrt(Prepared<vqc_Relator>(std::vector<float>(8 * words, 1)).rawSim(cue, cue));
  return cue;
}

TEST(Relator, TemplateChecksReportTheFirstDefectiveTemplate) {
  vqc_Relator relator = UnitRelator();
  relator.cueFormatIdE = 3;
  const vqc_Cue good = NormedCue(30, 1);
  const std::vector<uint32_t> t = Exported(good);
  const auto changed = [&](auto change) {
    vqc_Cue cue = good;
    change(cue);
    return Exported(cue);
  };
  const std::vector<uint32_t> otherFormat = changed([](vqc_Cue& c) { c.formatIdE = 4; });
  const std::vector<uint32_t> otherSize = changed([](vqc_Cue& c) { c.sizeE = 16; });
  const std::vector<uint32_t> otherBits = changed([](vqc_Cue& c) { c.bitsE = 2; });
  // 240 values in 29 data words.
  vqc_Cue short29 = NormedCue(29, 1);
  short29.sizeE = 240;
  const std::vector<uint32_t> fewWords = Exported(short29);
  vqc_AdvancedCue advanced(good);
  const std::vector<uint32_t> otherClass = Exported(advanced);

  struct Case {
    const std::vector<uint32_t>* second;
    int32_t size2;
    const char* report;  // of the second template, or null when it has no defect
  } cases[] = {
      {&t, 40, "Checksum test failed\n"},
      {&t, 1, "Checksum test failed\n"},
      {&otherClass, 41, "Class ID (4337680) of cue is invalid\n"},
      {&otherFormat, 41, "Cue format id 4 is not supported by this relator. Expected was 3\n"},
      {&otherSize, 41, nullptr},
      {&otherBits, 41, "Quantum exponent 2 is incorrect. Expected was 4\n"},
  };
  for (const Case& c : cases) {
    const std::string error =
        ErrorOf([&] { relator.sim(t.data(), 41, c.second->data(), c.size2); });
    if (c.report) {
      EXPECT_EQ(error.find(std::string(kSim) + "Cue 2 has errors:\n" + c.report), 0u) << error;
    } else {
      EXPECT_EQ(error, std::string(kSim) + "Cues differ in size");
    }
  }
  // Arrays of a word or none: the diagnosis reads no further either.
  EXPECT_EQ(ErrorOf([&] {
              relator.sim(t.data(), 1, t.data(), 0);
            }).find(std::string(kSim) + "Cue 1 has errors:\nChecksum test failed\n"),
            0u);
  EXPECT_EQ(ErrorOf([&] { relator.sim(t.data(), 41, t.data(), 0); }),
            std::string(kSim) + "Cue 2 has errors:\nTemplate holds no words\n\n");
  const std::vector<uint32_t> formatBoth = otherFormat;
  relator.cueFormatIdE = -1;
  EXPECT_EQ(ErrorOf([&] { relator.sim(t.data(), 41, otherFormat.data(), 41); }),
            std::string(kSim) + "Cues are not comparable");
  relator.cueFormatIdE = 3;
  EXPECT_NE(ErrorOf([&] { relator.sim(formatBoth.data(), 41, formatBoth.data(), 41); })
                .find("Cue 1 has errors:\nCue format id 4 is not supported by this relator. "
                      "Expected was 3\n"),
            std::string::npos);
  // A template with fewer data words than are compared is refused before it is read.
  EXPECT_NE(ErrorOf([&] {
              relator.sim(fewWords.data(), 40, fewWords.data(), 40);
            }).find("Self comparison failed: "),
            std::string::npos);
  vqc_Relator noFormat = relator;
  noFormat.cueFormatIdE = -1;
  EXPECT_NE(ErrorOf([&] { noFormat.sim(t.data(), 41, fewWords.data(), 40); })
                .find("Cue 2 has errors:\nSelf comparison failed: ert_Error " + std::string(kSim) +
                      "cues hold 29 and 29 data words, 30 compared"),
            std::string::npos);
}

TEST(Relator, DiagnosesTemplates) {
  const vqc_Relator relator = LogisticRelator();
  const vqc_Relator unit = UnitRelator();
  const vqc_Cue cue = NormedCue(30, 2);
  const std::vector<uint32_t> t = Exported(cue);
  ebs_String report("x");
  EXPECT_TRUE(unit.isConsistent(t.data(), &report));
  EXPECT_EQ(std::string(report.c_str()), "");

  // The logistic relator's self similarity is below 0.99.
  EXPECT_FALSE(relator.isConsistent(t.data(), &report));
  EXPECT_EQ(std::string(report.c_str()).find("Self comparison similarity "), 0u) << report.c_str();

  std::vector<uint32_t> damaged = t;
  damaged[20] ^= 2;
  damaged[5] = 3;
  EXPECT_FALSE(unit.isConsistent(damaged.data(), &report));
  EXPECT_EQ(std::string(report.c_str()),
            "Checksum test failed\nQuantum exponent 3 is incorrect. Expected was 4\n");
  EXPECT_FALSE(unit.isConsistent(nullptr, &report));
  EXPECT_EQ(std::string(report.c_str()), "Template pointer is NULL\n");
  // A missing template given with a size holds no words: it is diagnosed, not read.
  EXPECT_EQ(ErrorOf([&] { unit.sim(nullptr, 13, t.data(), 13); }),
            std::string(kSim) + "Cue 1 has errors:\nTemplate pointer is NULL\n\n");

  // Two bytes before the template: size, sum and class are all wrong, and the probe finds the
  // header two bytes on.
  std::vector<uint8_t> shifted(2 + 4 * t.size() + 2, 0);
  std::memcpy(shifted.data() + 2, t.data(), 4 * t.size());
  EXPECT_FALSE(unit.isConsistent(shifted.data(), &report));
  const std::string text = report.c_str();
  EXPECT_NE(text.find("Template header contains incorrect size value"), std::string::npos) << text;
  EXPECT_NE(text.find("Class ID ("), std::string::npos) << text;
  const std::string probe =
      "Template appears to be misaligned. Alignment test discovered an offset of 2 bytes\n";
  EXPECT_EQ(text.substr(text.size() - probe.size()), probe) << text;

  // Two bytes past the start, the header would lie before the pointer, which is not read: the
  // template is defective, and no offset is found.
  EXPECT_FALSE(unit.isConsistent(shifted.data() + 4, &report));
  const std::string past = report.c_str();
  EXPECT_NE(past.find("Class ID ("), std::string::npos) << past;
  EXPECT_EQ(past.find("Alignment"), std::string::npos) << past;
  EXPECT_EQ(past.find("misaligned"), std::string::npos) << past;
}

TEST(Relator, ReadsItsThreeVersions) {
  vqc_Relator relator = LogisticRelator();
  relator.applyInternalDeltaE = false;
  relator.cueFormatIdE = 12;
  const std::string text = test_support::TextOf(relator);
  EXPECT_NE(text.find("vqc_Relator 1.02\n"), std::string::npos) << text;
  EXPECT_NE(text.find("group fraction = 0\napply internal delta = false\nsim factor =     0.01\n"
                      "sim delta =      -1\nlogistic map =   true\nimage stamp factor = 0.5\n"
                      "image stamp thr = 0.9\ncue format id =  12\n"),
            std::string::npos)
      << text;
  const vqc_Relator read = test_support::Parse<vqc_Relator>(text);
  EXPECT_TRUE(read.initialised());
  EXPECT_EQ(test_support::TextOf(read), text);
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vqc_Relator>(test_support::BinaryOf(relator))),
            text);

  // Version 1.00 has neither the delta switch nor the stamp threshold.
  std::string old = text;
  old.replace(old.find("1.02"), 4, "1.00");
  old.erase(old.find("apply internal delta = false\n"), 29);
  old.erase(old.find("image stamp thr = 0.9\n"), 22);
  const vqc_Relator fromOld = test_support::Parse<vqc_Relator>(old);
  EXPECT_EQ(fromOld.imageStampThrE, 0.98f);
  EXPECT_FALSE(fromOld.applyInternalDeltaE);
  EXPECT_EQ(fromOld.cueFormatIdE, 12);
}

TEST(Relator, ImageStamps) {
  const vqc_Relator relator = LogisticRelator();
  const vqc_Cue cue = RandomCue(4, 2, 99);
  const std::vector<uint32_t> t = Exported(cue);
  EXPECT_EQ(relator.imageStamp(cue), 99u);
  EXPECT_EQ(relator.imageStamp(t.data(), 13), 99u);
  EXPECT_TOOLKIT_ERROR(relator.imageStamp(vqc_AdvancedCue()), "input cue is not vqc_Cue");
  EXPECT_TOOLKIT_ERROR(relator.imageStamp(t.data(), 8), "input cue is not vqc_Cue");
}

// ---- the advanced relator

constexpr char kAdvancedSim[] =
    "virtual float vqc_AdvancedRelator::sim( const uint32* arr1A, int32 arr1SizeA, const uint32* "
    "arr2A, int32 arr2SizeA ) const:\n";

TEST(AdvancedRelator, InitNeedsFourBitValues) {
  vqc_AdvancedRelator relator;
  relator.dataE = DataSet({1, 2, 3}, 3);
  EXPECT_EQ(ErrorOf([&] { relator.init(); }),
            "void vqc_AdvancedRelator::init():\nquantum exponent '3' must be 4");
  EXPECT_FALSE(relator.initialised());
}

TEST(AdvancedRelator, AConvertedRelatorComparesAdvancedTemplatesAsThePlainOne) {
  vqc_Relator plain;
  plain.dataE = DataSet(RandomWeights(240, 5), 4);
  plain.groupFractionE = 0.25f;
  plain.unbiasExpE = 0.5f;
  plain.simFactorE = 0.003f;
  plain.simDeltaE = -0.2f;
  plain.logisticMapE = true;
  plain.imageStampFactorE = 0.1f;
  plain.cueFormatIdE = 3;
  plain.trmThrArrE.append(-1e30f);
  plain.init();
  vqc_AdvancedRelator advanced;
  advanced = plain;
  EXPECT_TRUE(advanced.initialised());
  EXPECT_EQ(advanced.cueFormatIdE, 3);
  EXPECT_EQ(test_support::TextOf(advanced.trmThrArrE), test_support::TextOf(plain.trmThrArrE));

  vqc_Cue a = RandomCue(4, 30, 1), b = RandomCue(4, 30, 2);
  b.imageStampE = a.imageStampE;  // the advanced templates carry no stamp, so no factor
  a.invNormE = 0.5f;
  b.invNormE = 0.75f;
  const vqc_AdvancedCue aa(a), ab(b);
  EXPECT_EQ(advanced.rawSim(aa, ab), plain.rawSim(a, b));
  const float raw = plain.rawSim(a, b);
  const float expected =
      std::clamp(ets_fastFermi(float(-0.2 + (raw * double(0.5f * 0.75f)) * 0.003f)), 0.0f, 1.0f);
  EXPECT_EQ(advanced.sim(aa, ab), expected);
  EXPECT_EQ(advanced.sim(aa.words(), 41, ab.words(), 41), expected);
  EXPECT_TOOLKIT_ERROR(advanced.sim(a, ab), "cue1A (vqc_Cue) is not vqc_AdvancedCue");
  EXPECT_TOOLKIT_ERROR(advanced.sim(aa, b), "cue2A (vqc_Cue) is not vqc_AdvancedCue");
  EXPECT_TOOLKIT_ERROR(advanced = vqc_Cue(),
                       "cannot convert class 'vqc_Cue&' into "
                       "'vqc_AdvancedRelator&'");
}

TEST(AdvancedRelator, WithoutTheLogisticMapResultsAreNotClamped) {
  vqc_AdvancedRelator relator = Prepared<vqc_AdvancedRelator>(std::vector<float>(16, 1));
  const vqc_AdvancedCue a(RandomCue(4, 2, 1));
  EXPECT_GT(relator.sim(a, a), 1.0f);
  relator.simFactorE = -1;
  EXPECT_LT(relator.sim(a, a), 0.0f);
}

TEST(AdvancedRelator, TemplatesOfDifferentSizesAreRefusedAfterPassingTheirChecks) {
  vqc_AdvancedRelator relator = Prepared<vqc_AdvancedRelator>(std::vector<float>(8 * 24, 1));
  const vqc_Cue small = NormedCue(24, 1);
  // One word more than is compared.
  vqc_Cue large = RandomCue(4, 25, 1);
  large.invNormE =
      1 / std::sqrt(Prepared<vqc_Relator>(std::vector<float>(8 * 24, 1)).rawSim(large, large));
  const vqc_AdvancedCue a(small), b(large);
  EXPECT_TRUE(relator.isConsistent(a.words(), nullptr));
  EXPECT_TRUE(relator.isConsistent(b.words(), nullptr));
  EXPECT_EQ(ErrorOf([&] { relator.sim(a, b); }), std::string(kAdvancedSim) + "Cues differ in size");
}

// The diagnosis reads the advanced layout: its class id, also in the alignment probe.
TEST(AdvancedRelator, DiagnosesAdvancedTemplates) {
  const vqc_AdvancedRelator relator = Prepared<vqc_AdvancedRelator>(std::vector<float>(240, 1));
  const vqc_Cue cue = NormedCue(30, 3);
  const vqc_AdvancedCue sealed(cue);
  ebs_String report("x");
  EXPECT_TRUE(relator.isConsistent(sealed.words(), &report));
  EXPECT_EQ(std::string(report.c_str()), "");

  const std::vector<uint32_t> plain = Exported(cue);
  EXPECT_FALSE(relator.isConsistent(plain.data(), &report));
  EXPECT_EQ(std::string(report.c_str()), "Class ID (4337666) of cue is invalid\n");
  EXPECT_EQ(
      ErrorOf([&] { relator.sim(sealed.words(), 41, plain.data(), 41); }),
      std::string(kAdvancedSim) + "Cue 2 has errors:\nClass ID (4337666) of cue is invalid\n\n");

  std::vector<uint8_t> shifted(2 + 4 * 41 + 2, 0);
  std::memcpy(shifted.data() + 2, sealed.words(), 4 * 41);
  EXPECT_FALSE(relator.isConsistent(shifted.data(), &report));
  const std::string text = report.c_str();
  const std::string probe =
      "Template appears to be misaligned. Alignment test discovered an offset of 2 bytes\n";
  ASSERT_GE(text.size(), probe.size()) << text;
  EXPECT_EQ(text.substr(text.size() - probe.size()), probe) << text;
}

TEST(AdvancedRelator, RepairsOneFlippedBit) {
  const vqc_AdvancedRelator relator = Prepared<vqc_AdvancedRelator>(std::vector<float>(240, 1));
  const vqc_AdvancedCue sealed(NormedCue(30, 6));
  std::vector<uint32_t> t = Exported(sealed);
  ASSERT_TRUE(relator.isConsistent(t.data(), nullptr));

  t[17] ^= 1 << 9;
  EXPECT_FALSE(relator.isConsistent(t.data(), nullptr));
  EXPECT_EQ(relator.repair(t.data()), 1);
  EXPECT_EQ(t, Exported(sealed));
  EXPECT_TRUE(relator.isConsistent(t.data(), nullptr));

  t[17] ^= 1 << 9;
  t[30] ^= 1 << 2;
  const std::vector<uint32_t> twice = t;
  EXPECT_EQ(relator.repair(t.data(), 4 * 41), 2);
  EXPECT_EQ(t, twice);

  std::vector<uint32_t> big(100001, 0);
  big[1] = vqc_AdvancedCue::staticClassId().id();
  struct Case {
    int32_t bytes;
    int32_t result;
  } cases[] = {{42, 4}, {40, 5}, {400004, 6}, {400008, 6}};
  for (const Case& c : cases) EXPECT_EQ(relator.repair(big.data(), c.bytes), c.result) << c.bytes;
  // 44 bytes reach the class check, and then the code.
  EXPECT_NE(relator.repair(big.data(), 44), 7);
  big[1] = vqc_Cue::staticClassId().id();
  EXPECT_EQ(relator.repair(big.data(), 44), 7);
  EXPECT_TOOLKIT_ERROR(relator.repair(nullptr, 44), "templatePtrA == NULL");
}

TEST(AdvancedRelator, StreamsItsFieldsInBraces) {
  vqc_AdvancedRelator relator = Prepared<vqc_AdvancedRelator>({1, 2, 3, 4, 5, 6, 7, 8});
  relator.cueFormatIdE = 5;
  const std::string text = test_support::TextOf(relator);
  EXPECT_NE(text.find("vqc_AdvancedRelator 1.00\n{\n\tdata =                 ebs_ObjectRef to "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("\tlogistic map =         false\n\tcue format id =        5\n}\n"),
            std::string::npos)
      << text;
  const vqc_AdvancedRelator read = test_support::Parse<vqc_AdvancedRelator>(text);
  EXPECT_TRUE(read.initialised());
  EXPECT_EQ(test_support::TextOf(read), text);
  EXPECT_EQ(test_support::TextOf(
                test_support::Parse<vqc_AdvancedRelator>(test_support::BinaryOf(relator))),
            text);

  // Entries come in any order, and those left out keep their defaults.
  const size_t data = text.find("\tdata =");
  const std::string dataLine = text.substr(data, text.find("\n\ttrm thr arr") + 1 - data);
  const std::string shuffled =
      "vqc_AdvancedRelator 1.00 {\n sim delta = 0.5\n cue format id = 7\n" + dataLine +
      " logistic map = true\n}\n";
  const vqc_AdvancedRelator fromShuffled = test_support::Parse<vqc_AdvancedRelator>(shuffled);
  EXPECT_TRUE(fromShuffled.initialised());
  EXPECT_EQ(fromShuffled.cueFormatIdE, 7);
  EXPECT_EQ(fromShuffled.simDeltaE, 0.5f);
  EXPECT_TRUE(fromShuffled.logisticMapE);
  EXPECT_EQ(fromShuffled.simFactorE, 0.0f);
}

}  // namespace
}  // namespace pictor
