#include "pictor/face_toolkit/vfh/bit_cues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ets/fast_fermi.h"
#include "pictor/face_toolkit/ets/linear/vectors.h"
#include "pictor/face_toolkit/vfr/siv_cue.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using test_support::ErrorOf;

ets_FloatVec Signs(const std::vector<int>& bits) {
  ets_FloatVec vec(static_cast<int32_t>(bits.size()));
  for (size_t i = 0; i < bits.size(); ++i) vec[static_cast<int32_t>(i)] = bits[i] ? 0.5f : -0.5f;
  return vec;
}

vfh_BitCue BitCueOf(const ebs_FloatArr& vec) {
  vfh_BitCue cue;
  cue = vec;
  return cue;
}

// A cue of `count` random sub-vectors of `bits` bits, with weights that 2^30 represents exactly.
vfr_SivCue RandomSivCue(std::mt19937& random, int32_t count, int32_t bits) {
  vfr_SivCue siv;
  std::uniform_real_distribution<float> value(-1, 1);
  for (int32_t i = 0; i < count; ++i) {
    ets_FloatVec vec(bits);
    for (float& element : vec) element = value(random);
    siv.vecArrE.append(BitCueOf(vec));
    siv.wgtArrE.append(0.125f * static_cast<float>(i % 4 + 1));
  }
  siv.fermiCenterE = 0.5f;
  siv.fermiFactorE = 3.0f;
  return siv;
}

vfh_BitVecArrCue Packed(const vfr_SivCue& siv) {
  vfh_BitVecArrCue cue;
  cue = siv;
  return cue;
}

std::vector<uint32_t> Exported(const evc_Cue& cue) {
  std::vector<uint32_t> words(static_cast<size_t>(cue.exportSize()));
  EXPECT_EQ(cue.exportArr(words.data(), static_cast<int32_t>(words.size())), cue.exportSize());
  return words;
}

TEST(BitCue, TakesTheSignsOfAVectorIntoWholeWords) {
  ets_FloatVec vec(40);
  for (int32_t i = 0; i < 40; ++i) vec[i] = i % 3 == 0 ? 1.0f : (i % 3 == 1 ? 0.0f : -2.0f);
  const vfh_BitCue cue = BitCueOf(vec);
  EXPECT_EQ(cue.sizeE, 40);
  ASSERT_EQ(cue.wordCount(), 2);
  uint32_t expected[2] = {};
  for (int32_t i = 0; i < 40; i += 3) expected[i / 32] |= 1u << (i % 32);
  EXPECT_EQ(cue.words()[0], expected[0]);
  EXPECT_EQ(cue.words()[1], expected[1]);  // bits 40 to 63 are 0
  EXPECT_EQ(cue.sim(cue), 1.0f);
  EXPECT_EQ(test_support::TextOf(vfh_BitCue(vec)), test_support::TextOf(cue));

  EXPECT_TOOLKIT_ERROR(
      {
        vfh_BitCue other;
        other = vfh_BitVecArrCue();
      },
      "ebs_Object& vfh_BitCue::operator=( const ebs_Object& objectA ) : cannot convert class "
      "'vfh_BitVecArrCue&' into 'vfh_BitCue&'");
}

TEST(BitCue, ComparesOverTheShorterSizeButWholeWords) {
  std::vector<int> bits40(40, 0);
  std::vector<int> bits50(50, 0);
  bits40[3] = bits50[3] = 1;
  bits50[7] = 1;                                // a difference inside n = 40
  for (int i = 40; i < 50; ++i) bits50[i] = 1;  // ten set bits past n, in the second word
  const vfh_BitCue shorter = BitCueOf(Signs(bits40));
  const vfh_BitCue longer = BitCueOf(Signs(bits50));
  EXPECT_FLOAT_EQ(shorter.sim(longer), (40.0f - 11.0f) / 40.0f);
  EXPECT_FLOAT_EQ(longer.sim(shorter), (40.0f - 11.0f) / 40.0f);

  // Sizes that the words do not back are compared over the words there are.
  vfh_BitCue hollow = shorter;
  hollow.sizeE = 1000;
  EXPECT_FLOAT_EQ(hollow.sim(hollow), 1.0f);
  EXPECT_EQ(vfh_BitCue().sim(vfh_BitCue()), 0.0f);
  EXPECT_TOOLKIT_ERROR(shorter.sim(vfh_BitVecArrCue()), "must be vfh_BitCue");
}

TEST(BitVecArrCue, PacksTheBitCuesOfASivCue) {
  std::mt19937 random(7);
  const vfr_SivCue siv = RandomSivCue(random, 3, 40);
  const vfh_BitVecArrCue cue = Packed(siv);
  EXPECT_EQ(cue.sizeE, 3);
  EXPECT_EQ(cue.subSizeE, 40);
  EXPECT_EQ(cue.blockSizeE, 2);
  EXPECT_EQ(cue.fermiCenterE, 0.5f);
  EXPECT_EQ(cue.fermiFactorE, 3.0f);
  ASSERT_EQ(cue.dataE.size(), 6);
  for (int32_t i = 0; i < 3; ++i) {
    const auto& bits = siv.vecArrE[i].object<vfh_BitCue>();
    EXPECT_EQ(cue.block(i)[0], bits.words()[0]);
    EXPECT_EQ(cue.block(i)[1], bits.words()[1]);
    EXPECT_EQ(cue.wgtArrE[i], siv.wgtArrE[i]);
  }

  // Identical cues: the logistic of the weight sum.
  const float weights = 0.125f + 0.25f + 0.375f;
  EXPECT_FLOAT_EQ(cue.sim(cue), ets_fastFermi((weights - 0.5f) * 3.0f));
}

TEST(BitVecArrCue, RefusesSivCuesItCannotPackAndLeavesItselfAlone) {
  std::mt19937 random(8);
  const vfr_SivCue good = RandomSivCue(random, 2, 40);
  const vfh_BitVecArrCue before = Packed(good);

  vfr_SivCue empty;
  vfr_SivCue unweighted = good;
  unweighted.wgtArrE.append(1.0f);
  vfr_SivCue floats = good;
  floats.vecArrE[1] = ets_FloatVec(40);
  vfr_SivCue sizes = good;
  sizes.vecArrE[1] = BitCueOf(ets_FloatVec(39));
  vfr_SivCue blocks = good;
  blocks.vecArrE[1] = BitCueOf(ets_FloatVec(40));
  blocks.vecArrE[1].object<vfh_BitCue>().bitArrE.append(0);

  const struct {
    const vfr_SivCue* source;
    const char* message;
  } cases[] = {
      {&empty, "objectA (vfr_SivCue) contains no cues"},
      {&unweighted, "objectA (vfr_SivCue) inconsistent weight array"},
      {&floats, "objectA (vfr_SivCue) contains unhandled cues (vfh_BitCue expected)"},
      {&sizes, "objectA (vfr_SivCue) sub-cues have no uniform size"},
      {&blocks, "objectA (vfr_SivCue) sub-cues have no uniform block size"},
  };
  for (const auto& c : cases) {
    vfh_BitVecArrCue cue = before;
    EXPECT_EQ(ErrorOf([&] { cue = *c.source; }),
              std::string("ert_Error ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& "
                          "objectA ):\n") +
                  c.message);
    EXPECT_EQ(test_support::TextOf(cue), test_support::TextOf(before));
  }
  EXPECT_TOOLKIT_ERROR(
      {
        vfh_BitVecArrCue cue;
        cue = vfh_BitCue();
      },
      "ebs_Object& vfh_BitVecArrCue::operator=( const ebs_Object& objectA ):\ncannot convert "
      "class 'vfh_BitCue&' into 'vfh_BitVecArrCue&'");
}

TEST(BitVecArrCue, RefusesCuesThatDoNotMatch) {
  std::mt19937 random(9);
  const vfh_BitVecArrCue cue = Packed(RandomSivCue(random, 2, 40));
  vfh_BitVecArrCue other = cue;
  other.subSizeE = 41;
  EXPECT_TOOLKIT_ERROR(cue.sim(vfh_BitCue()), " cueA (vfh_BitCue) must be vfh_BitVecArrCue");
  EXPECT_TOOLKIT_ERROR(cue.sim(other), " sub size of both cues differ");
  other = cue;
  other.dataE.size(3, true);
  EXPECT_TOOLKIT_ERROR(other.sim(cue), " dataE is inconsistent");
  EXPECT_TOOLKIT_ERROR(cue.sim(other), " cueL.dataE is inconsistent");
  other = cue;
  other.blockSizeE = 1;
  other.sizeE = 4;
  EXPECT_TOOLKIT_ERROR(other.sim(other), "size32 > blockSize");
  other = cue;
  other.wgtArrE.size(1, true);
  EXPECT_TOOLKIT_ERROR(other.sim(cue), "2 sub-vectors to compare but 1 weights");
}

TEST(BitVecArrCue, ExportsItsWordsWithTheirOwnUnits) {
  vfh_BitVecArrCue cue;
  cue.sizeE = 2;
  cue.subSizeE = 33;
  cue.blockSizeE = 2;
  cue.fermiCenterE = 0.5f;
  cue.fermiFactorE = 4.0f;
  cue.wgtArrE.append(0.25f);
  cue.wgtArrE.append(-0.5f);
  for (const int32_t word : {0x11, 0x1, 0x22, 0x0}) cue.dataE.append(word);

  const std::vector<uint32_t> words = Exported(cue);
  const std::vector<uint32_t> expected = {15 * 4, 0x0041501D, 0,          2,    33,  2,    32818,
                                          262544, 0x10000000, 0xE0000000, 0x11, 0x1, 0x22, 0x0};
  ASSERT_EQ(words.size(), 15u);
  EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.end() - 1), expected);
  uint32_t sum = 0;
  for (const uint32_t word : words) sum += word;
  EXPECT_EQ(sum, 0xFFFFFFFFu);

  cue.fermiCenterE = -0.5f;
  EXPECT_EQ(Exported(cue)[6], static_cast<uint32_t>(-32818));

  std::vector<uint32_t> room(14);
  EXPECT_TOOLKIT_ERROR(cue.exportArr(room.data(), 14),
                       "int32 vfh_BitVecArrCue::exportArr( uint32* arrA, int32 arrSizeA ) "
                       "const:\narrSizeA < exportArrSize()");
}

TEST(BitVecArrCueRelator, ComparesExportedCuesLikeTheCuesInTheirStoredUnits) {
  std::mt19937 random(10);
  const vfr_SivCue sivA = RandomSivCue(random, 5, 70);
  const vfr_SivCue sivB = RandomSivCue(random, 5, 70);
  const vfh_BitVecArrCue a = Packed(sivA);
  const vfh_BitVecArrCue b = Packed(sivB);
  const std::vector<uint32_t> wordsA = Exported(a);
  const std::vector<uint32_t> wordsB = Exported(b);

  // The relator reads the fermi parameters back with 65536 units to 1.
  float sum = 0;
  for (int32_t i = 0; i < 5; ++i) {
    sum += a.wgtArrE[i] * static_cast<const evc_Cue&>(sivA.vecArrE[i].object<vfh_BitCue>())
                              .sim(sivB.vecArrE[i].object<vfh_BitCue>());
  }
  const float center = 32818.0f / 65536.0f;  // about 0.50076
  const float factor = 196908.0f / 65536.0f;
  const vfh_BitVecArrCueRelator relator;
  const float relatorSim = relator.sim(wordsA.data(), static_cast<int32_t>(wordsA.size()),
                                       wordsB.data(), static_cast<int32_t>(wordsB.size()));
  EXPECT_FLOAT_EQ(relatorSim, ets_fastFermi((sum - center) * factor));
  EXPECT_NEAR(relatorSim, a.sim(b), 0.01f);

  // The checksum is not looked at.
  std::vector<uint32_t> resealed = wordsB;
  resealed.back() ^= 0x5A5A;
  EXPECT_EQ(relator.sim(wordsA.data(), static_cast<int32_t>(wordsA.size()), resealed.data(),
                        static_cast<int32_t>(resealed.size())),
            relatorSim);
}

TEST(BitVecArrCueRelator, RefusesArraysInTheOrderOfItsChecks) {
  std::mt19937 random(11);
  const std::vector<uint32_t> words = Exported(Packed(RandomSivCue(random, 3, 40)));
  const auto size = static_cast<int32_t>(words.size());
  const vfh_BitVecArrCueRelator relator;

  const struct {
    int32_t word;
    uint32_t value;
    const char* message;
  } changes[] = {
      {0, 4, "cues have different size"},
      {1, 0x00415014, "cues have different class ids"},
      {2, 1, "cues have different format ids"},
      {3, 2, "cues have different size values"},
      {4, 41, "cues have different sub size values"},
      {5, 3, "cues have different block size values"},
      {6, 1, "cues have different fermi center values"},
      {7, 1, "cues have different fermi factor values"},
  };
  for (const auto& change : changes) {
    std::vector<uint32_t> changed = words;
    changed[change.word] = change.value;
    EXPECT_TOOLKIT_ERROR(relator.sim(words.data(), size, changed.data(), size), change.message);
  }
  std::vector<uint32_t> foreign = words;
  foreign[1] = 0x00415014;
  EXPECT_TOOLKIT_ERROR(relator.sim(foreign.data(), size, foreign.data(), size),
                       "cues have incorrect class id");
  EXPECT_TOOLKIT_ERROR(relator.sim(words.data(), 1, words.data(), size), "inconsistent cue data");
  std::vector<uint32_t> narrow = words;
  narrow[5] = 1;
  EXPECT_TOOLKIT_ERROR(relator.sim(narrow.data(), size, narrow.data(), size), "size32 > blockSize");
}

TEST(BitVecArrCueRelator, ReadsNothingBeyondTheBuffersOrTheirSizeWords) {
  std::mt19937 random(12);
  const std::vector<uint32_t> words = Exported(Packed(RandomSivCue(random, 3, 40)));
  const auto size = static_cast<int32_t>(words.size());
  const vfh_BitVecArrCueRelator relator;

  // Each is copied into a buffer of exactly its length, so that asan sees any stray read.
  const auto simOf = [&](std::vector<uint32_t> changed, int32_t length) {
    std::vector<uint32_t> exact(changed.begin(), changed.begin() + length);
    return ErrorOf([&] { relator.sim(exact.data(), length, exact.data(), length); });
  };
  for (int32_t length = 2; length < size; ++length) {
    EXPECT_NE(simOf(words, length), "no error") << length;
  }
  std::vector<uint32_t> many = words;
  many[3] = 0x7FFFFFFF;
  EXPECT_NE(simOf(many, size), "no error");
  std::vector<uint32_t> wide = words;
  wide[5] = 0x40000000;
  EXPECT_NE(simOf(wide, size), "no error");
  std::vector<uint32_t> negative = words;
  negative[3] = 0xFFFFFFFF;
  EXPECT_NE(simOf(negative, size), "no error");
  std::vector<uint32_t> small = words;
  small[0] = 16;
  EXPECT_NE(simOf(small, size), "no error");
}

TEST(BitCues, StreamTheirFieldsUnderTheirLabels) {
  std::mt19937 random(13);
  const vfh_BitVecArrCue cue = Packed(RandomSivCue(random, 1, 3));
  const std::string text = test_support::TextOf(cue);
  for (const char* label :
       {"size =         1\n", "sub size =     3\n", "block size =   1\n",
        "fermi center = ", "fermi factor = ", "wgt arr =      ", "data =         "}) {
    EXPECT_NE(text.find(label), std::string::npos) << label;
  }
  EXPECT_EQ(test_support::TextOf(test_support::Parse<vfh_BitVecArrCue>(text)), text);
  const vfh_BitCue bits = cue.sizeE ? BitCueOf(Signs({1, 0, 1})) : vfh_BitCue();
  const std::string bitText = test_support::TextOf(bits);
  EXPECT_NE(bitText.find("size =    3\nbit arr = "), std::string::npos) << bitText;
  EXPECT_EQ(test_support::BinaryOf(test_support::Parse<vfh_BitCue>(test_support::BinaryOf(bits))),
            test_support::BinaryOf(bits));
}

}  // namespace
}  // namespace pictor
