#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "pictor/face_toolkit/ebs/registry/libraries.h"
#include "pictor/face_toolkit/egc/compact_relator.h"
#include "pictor/face_toolkit/egc/disp_relators.h"
#include "tests/pictor/face_toolkit/egc/jet_support.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace ::test_support;
using namespace jet_support;

std::vector<uint32_t> ExportOf(const evc_Cue& cue) {
  std::vector<uint32_t> words(cue.exportSize());
  EXPECT_EQ(cue.exportArr(words.data(), static_cast<int32_t>(words.size())), cue.exportSize());
  return words;
}

uint32_t FloatWord(float value) {
  uint32_t word;
  std::memcpy(&word, &value, sizeof word);
  return word;
}

egc_APhHomCueArr RandomArray(int32_t jets, uint32_t seed) {
  std::mt19937 random(seed);
  egc_APhHomCueArr array;
  array.init(jets, FaceBank());
  for (int32_t j = 0; j < jets; ++j) array.setCue(j, RandomJet(array.gaborParam(), random));
  return array;
}

TEST(CompactCueArrTest, ExportsTheSizeInWordsOfItsHeaderAndData) {
  egc_initLib();
  egc_APhCompactCueArr compact;
  compact = RandomArray(2, 1);
  EXPECT_EQ(compact.exportSize(), 12 + 80);
  const std::vector<uint32_t> words = ExportOf(compact);
  EXPECT_EQ(words[0], 92u);
  EXPECT_EQ(words[1], 0x16020u);
  EXPECT_EQ(words[3], 40u);
  EXPECT_EQ(words[11], 160u);
  // The first value of a pair is in the lower half of its word.
  EXPECT_EQ(words[12], static_cast<uint16_t>(compact.data()[0]) |
                           static_cast<uint32_t>(static_cast<uint16_t>(compact.data()[1])) << 16);
  egc_APhCompactCueArr imported;
  EXPECT_EQ(imported.importArr(words.data(), 92), 92);
  EXPECT_TRUE(imported.data() == compact.data());
  EXPECT_EQ(imported.header().factor, compact.header().factor);

  egc_APhReducedCueArr reduced;
  reduced = compact;
  EXPECT_EQ(reduced.data().size(), 2 * 40 * 30 / 32);
  EXPECT_EQ(reduced.exportSize(), 11 + 75);
  egc_APhCompactCueArr decoded;
  decoded = reduced;
  EXPECT_TRUE(decoded.data() == compact.data());
  egc_APhCompactCueArr fromExport;
  fromExport.importArr(ExportOf(reduced).data(), reduced.exportSize());
  EXPECT_TRUE(fromExport.data() == compact.data());
}

// A hand-written export of one jet of two entries: the codes of 8-bit magnitudes round to the
// top bits of the 14-bit field.
TEST(CompactCueArrTest, DerivesAHeaderFromBanksGivenEntryByEntry) {
  egc_GaborParam empty;
  empty.createKArr(2, 4, 1.5, 0.5, 2 * M_PI, 2);
  empty.clear();
  egc_GaborParam vertical;
  vertical.size(4);
  for (int32_t i = 0; i < 4; ++i) {
    const float x = i == 0 ? 0.f : (i < 2 ? 1.f : 0.5f);
    vertical.setKernel(i, ets_Float2DVec(x, i == 1 ? 1.f : 0.f), 2, 2);
  }
  egc_GaborParam twoLevels;
  twoLevels.size(4);
  twoLevels.setKernel(0, ets_Float2DVec(2, 0), 3, 4);
  twoLevels.setKernel(1, ets_Float2DVec(0, 2), 3, 4);
  twoLevels.setKernel(2, ets_Float2DVec(1, 0), 3, 4);
  twoLevels.setKernel(3, ets_Float2DVec(0, 1), 3, 4);
  struct Case {
    const egc_GaborParam& bank;
    int32_t levels, directions;
    float maximum, factor;
  };
  for (const Case& c :
       {Case{empty, 0, 0, 0, 0}, Case{vertical, 2, 2, 0, 1}, Case{twoLevels, 2, 2, 2, 0.5f}}) {
    const egc_CompactHeader header = egc_CompactHeader::of(c.bank);
    EXPECT_EQ(header.levels, c.levels);
    EXPECT_EQ(header.directions, c.directions);
    EXPECT_EQ(header.maximum, c.maximum);
    EXPECT_EQ(header.factor, c.factor);
  }
}

TEST(CompactCueArrTest, ReducesMagnitudesToTheirTopBits) {
  egc_initLib();
  const uint32_t words[] = {14,
                            0x16020,
                            100,
                            2,
                            1,
                            1,
                            2,
                            FloatWord(1),
                            FloatWord(0.5f),
                            FloatWord(2),
                            FloatWord(3),
                            4,
                            100u | 0x4000u << 16,
                            0};
  egc_APhCompactCueArr compact;
  ASSERT_EQ(compact.importArr(words, 14), 14);
  EXPECT_EQ(compact.data()[0], 100);
  EXPECT_EQ(compact.data()[1], 0x4000);
  egc_APhReducedCueArr reduced;
  reduced.bits(8, 16);
  reduced = compact;
  ASSERT_EQ(reduced.data().size(), 2);
  // Magnitude code 2, then the phase code 0x4000 above it; the second entry is 0.
  EXPECT_EQ(static_cast<uint32_t>(reduced.data()[0]), 2u | 0x4000u << 8);
  std::vector<int16_t> values(4);
  reduced.extractCues(values.data(), 4);
  EXPECT_EQ(values[0], 128);
  EXPECT_EQ(values[1], 0x4000);
  EXPECT_TOOLKIT_ERROR(reduced.extractCues(values.data(), 3),
                       "arrSizeA 3 is too small (4 required)");

  reduced.bits(15, 16);
  EXPECT_TOOLKIT_ERROR(reduced = compact, "absBitsE = '15' is out of allowed range [1,14]");
  EXPECT_EQ(reduced.data().size(), 2);
}

// A jet with a single entry has the normalised magnitude 1: 2^15 in the single-jet scale and 2^14
// in the array scale, which the int16 and the 14-bit code cannot hold. Both keep their largest
// value instead of wrapping around.
TEST(CompactCueArrTest, SaturatesMagnitudesThatDoNotFit) {
  egc_initLib();
  const egc_APhCue jet = JetOf(FaceBank(), {3});
  egc_APhCompactCueArr compact;
  compact.init(1, FaceBank());
  compact.cue(0, jet);
  EXPECT_EQ(compact.data()[0], 32767);

  compact = ArrayOf(jet);
  EXPECT_EQ(compact.data()[0], 16384);
  egc_APhReducedCueArr reduced;
  reduced = compact;
  std::vector<int16_t> values(80);
  reduced.extractCues(values.data(), 80);
  EXPECT_EQ(values[0], 16383);
}

TEST(CompactCueArrTest, RefusesDamagedExports) {
  egc_initLib();
  egc_APhCompactCueArr compact;
  compact = RandomArray(1, 2);
  const std::vector<uint32_t> good = ExportOf(compact);
  const int32_t size = static_cast<int32_t>(good.size());
  const auto damaged = [&](int32_t word, uint32_t value) {
    std::vector<uint32_t> words = good;
    words[word] = value;
    return ErrorOf([&] { egc_APhCompactCueArr().importArr(words.data(), size); });
  };
  EXPECT_NE(damaged(2, 101).find("Version mismatch"), std::string::npos);
  EXPECT_NE(damaged(1, 0x16001).find("detected id is of object egc_GaborParam"), std::string::npos);
  EXPECT_NE(damaged(0, size + 1).find("Buffer too small"), std::string::npos);
  EXPECT_NE(damaged(11, 1000).find("Data corrupt"), std::string::npos);
  EXPECT_NE(damaged(3, 41).find("Data corrupt"), std::string::npos);
  EXPECT_TOOLKIT_ERROR(egc_APhCompactCueArr().importArr(good.data(), size - 1), "Buffer too small");

  // Word 0 is the count the import returns; within the buffer any count is taken, even one that
  // is not the header and data length, and a buffer shorter than the header is too small.
  for (const uint32_t count : {5u, static_cast<uint32_t>(size)}) {
    std::vector<uint32_t> words = good;
    words.push_back(0);
    words[0] = count + 1;
    egc_APhCompactCueArr imported;
    EXPECT_EQ(imported.importArr(words.data(), size + 1), static_cast<int32_t>(count + 1));
    EXPECT_EQ(imported.data(), compact.data());
  }
  std::vector<uint32_t> head(good.begin(), good.begin() + 11);
  head[0] = 11;
  EXPECT_TOOLKIT_ERROR(egc_APhCompactCueArr().importArr(head.data(), 11), "Buffer too small");
  EXPECT_TOOLKIT_ERROR(compact.exportArr(std::vector<uint32_t>(10).data(), 10), "buffer too small");

  // A damaged reduced export is reported by the import that was called.
  egc_APhReducedCueArr reduced;
  reduced = compact;
  std::vector<uint32_t> reducedWords = ExportOf(reduced);
  {
    std::vector<uint32_t> padded = reducedWords;
    padded.push_back(0);
    padded[0] += 1;
    egc_APhReducedCueArr imported;
    EXPECT_EQ(imported.importArr(padded.data(), static_cast<int32_t>(padded.size())),
              static_cast<int32_t>(padded[0]));
  }
  reducedWords[10] += 1;
  EXPECT_TOOLKIT_ERROR(
      egc_APhCompactCueArr().importArr(reducedWords.data(),
                                       static_cast<int32_t>(reducedWords.size())),
      "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData corrupt");
  // The relator imports either template into a compact array, whose import reports it.
  for (const bool first : {true, false}) {
    const auto reducedSize = static_cast<int32_t>(reducedWords.size());
    EXPECT_TOOLKIT_ERROR(
        first
            ? egc_APhCompactCueArrRelator().sim(reducedWords.data(), reducedSize, good.data(), size)
            : egc_APhCompactCueArrRelator().sim(good.data(), size, reducedWords.data(),
                                                reducedSize),
        "int32 egc_APhCompactCueArr::importArr( const uint32* arrA, int32 arrSizeA ):\nData "
        "corrupt")
        << first;
  }
}

TEST(CompactRelatorTest, TemplatesWithoutNodesCompareAsZeroWithoutBuildingABank) {
  // A header can name any bank once there are no jets to hold it.
  const uint32_t words[12] = {12, 0x16020, 100, 1 << 30, 0, 1 << 30, 1, 0, 0, 0, 0, 0};
  egc_APhCompactCueArr empty;
  ASSERT_EQ(empty.importArr(words, 12), 12);
  EXPECT_EQ(egc_APhCompactCueArrRelator().sim(empty, empty), 0);
}

TEST(CompactRelatorTest, FixedPointTracksTheFloatRelator) {
  egc_initLib();
  std::mt19937 random(9);
  std::uniform_real_distribution<float> shift(-1.5f, 1.5f);
  egc_APhHomCueArr first = RandomArray(12, 4);
  egc_APhHomCueArr second = first;
  for (int32_t j = 0; j < first.size(); ++j) {
    egc_APhCue moved = Displaced(first.jet(j), shift(random), shift(random));
    // Some noise on the magnitudes, so that the similarities spread.
    for (int32_t e = 0; e < moved.size(); ++e) moved[e].abs *= 0.6f + 0.8f * (e % 3) / 2;
    moved.normalize();
    second.setCue(j, moved);
  }
  egc_APhCompactCueArr compact1;
  egc_APhCompactCueArr compact2;
  compact1 = first;
  compact2 = second;
  const egc_GaborParam& bank = first.gaborParam();
  for (int32_t j = 0; j < first.size(); ++j) {
    ets_Float2DVec d;
    const float expected = egc_estimateDisp(first.jet(j).data(), second.data() + j * 40,
                                            bank.kArr().data(), bank.kLengthArr().data(), 40, d);
    egc_APhCompactCueArr node1;
    egc_APhCompactCueArr node2;
    node1 = ArrayOf(egc_APhCue(first.jet(j)));
    node2 = ArrayOf(egc_APhCue(second.jet(j)));
    EXPECT_NEAR(egc_APhCompactCueArrRelator().sim(node1, node2), expected, 0.01) << j;
  }
  egc_DispCueArrThrRelator floating;
  egc_APhCompactCueArrRelator fixed;
  // Its products drop their low bits, which costs about half a percent.
  EXPECT_NEAR(fixed.sim(compact1, compact2), floating.sim(first, second), 0.01);

  // The exported templates, and the reduced form at full width, give the same.
  const std::vector<uint32_t> words1 = ExportOf(compact1);
  const std::vector<uint32_t> words2 = ExportOf(compact2);
  EXPECT_EQ(fixed.sim(words1.data(), words1.size(), words2.data(), words2.size()),
            fixed.sim(compact1, compact2));
  egc_APhReducedCueArr reduced;
  reduced = compact2;
  EXPECT_EQ(fixed.sim(compact1, reduced), fixed.sim(compact1, compact2));

  fixed.useDispSimE = false;
  EXPECT_NEAR(fixed.sim(compact1, compact1), 1, 1e-3);
}

// The bank follows every number of the header that the wave vectors depend on, so a result never
// depends on the template compared before.
TEST(CompactRelatorTest, RebuildsItsBankForAnotherMaximum) {
  egc_initLib();
  std::mt19937 random(12);
  egc_GaborParam slower;
  slower.createKArr(5, 8, M_PI / 4, 1 / std::sqrt(2.0), 2 * M_PI, 2);
  const egc_APhCue jet = RandomJet(slower, random);
  egc_APhCompactCueArr a;
  egc_APhCompactCueArr b;
  a = ArrayOf(jet);
  b = ArrayOf(Displaced(jet, 1.2f, -0.7f));
  const float fresh = egc_APhCompactCueArrRelator().sim(a, b);

  egc_APhCompactCueArrRelator used;
  egc_APhCompactCueArr other;
  other = RandomArray(1, 3);
  used.sim(other, other);
  EXPECT_EQ(used.sim(a, b), fresh);
  EXPECT_GT(fresh, 0.95f);
}

TEST(CompactRelatorTest, TakesTheBestOfAListExport) {
  egc_initLib();
  egc_APhCompactCueArr probe;
  probe = RandomArray(2, 20);
  evc_CueArr list;
  for (const uint32_t seed : {21u, 20u, 22u}) {
    egc_APhCompactCueArr element;
    element = RandomArray(2, seed);
    list.arrE.append(ebs_ObjectRef(element));
  }
  const std::vector<uint32_t> listWords = ExportOf(list);
  const std::vector<uint32_t> probeWords = ExportOf(probe);
  egc_APhCompactCueArrRelator relator;
  EXPECT_NEAR(relator.sim(listWords.data(), listWords.size(), probeWords.data(), probeWords.size()),
              1, 0.01);
  EXPECT_NEAR(relator.sim(probe, list), 1, 0.01);
  EXPECT_TOOLKIT_ERROR(relator.sim(probeWords.data(), probeWords.size(), listWords.data(), 5),
                       "Buffer too small");

  egc_APhCompactCueArr fewer;
  fewer = RandomArray(1, 20);
  EXPECT_TOOLKIT_ERROR(relator.sim(probe, fewer), "cues don't match");
}

TEST(CompactRelatorTest, DropsNodesBelowTheThreshold) {
  egc_initLib();
  const egc_GaborParam bank = FaceBank();
  const auto pair = [&](float similarity) {
    return std::pair{
        JetOf(bank, {1, 1}),
        JetOf(bank, {similarity, similarity, std::sqrt(2 - 2 * similarity * similarity)})};
  };
  const auto [a1, b1] = pair(0.95f);
  const auto [a2, b2] = pair(0.5f);
  const auto [a3, b3] = pair(0.92f);
  egc_APhCompactCueArr first;
  egc_APhCompactCueArr second;
  first = ArrayOf(a1, a2, a3);
  second = ArrayOf(b1, b2, b3);
  egc_APhCompactCueArrRelator relator;
  relator.thresholdE = 0.9f;
  EXPECT_NEAR(relator.sim(first, second), (0.95 + 0.92) / 3, 2e-3);

  egc_DispCueArrThrRelator source;
  source.thresholdE = 0.25f;
  relator = static_cast<const ebs_Object&>(source);
  EXPECT_EQ(relator.thresholdE, 0.25f);
}

}  // namespace
}  // namespace pictor
