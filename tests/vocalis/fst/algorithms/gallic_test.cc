// String, Gallic and union weights, their mappers, and weight factoring.
#include <gtest/gtest.h>

#include "platform/android/host_log.h"
#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/gallic/factor_weight.h"
#include "vocalis/fst/algorithms/gallic/gallic_mappers.h"
#include "vocalis/fst/algorithms/search/shortest_distance.h"

namespace nlp_fst {
namespace {

using namespace std::string_literals;
using Left = StringWeight<STRING_LEFT>;
using Right = StringWeight<STRING_RIGHT>;
using Restricted = StringWeight<STRING_RESTRICTED>;
using LeftArc = GallicArc<GALLIC_LEFT>;

template <class W>
std::string Text(const W& weight) {
  std::ostringstream text;
  text << weight;
  return text.str();
}

UnionWeight SetOf(const std::vector<UnionWeight::Element>& elements) {
  UnionWeight set;
  for (const auto& element : elements) set.Insert(element);
  return set;
}

TEST(GallicWeightTest, OperationsGiveTheExpectedTexts) {
  using Min = GallicWeight<GALLIC_MIN>;
  const UnionWeight two = SetOf({{{1, 3}, 2}, {{1, 2}, 1}});
  const std::pair<std::string, std::string> cases[] = {
      {Text(Plus(Left{1, 2, 3}, Left{1, 2, 4})), "1_2"},
      {Text(Plus(Left{5}, Left{6})), "Epsilon"},
      {Text(Plus(Right{1, 2, 3}, Right{4, 2, 3})), "2_3"},
      {Text(Plus(Restricted{1, 2}, Restricted{1, 3})), "BadString"},
      {Text(Times(Left{1}, Left::Zero())), "Infinity"},
      {Text(Divide(Left{7, 8}, Left{1}, DIVIDE_LEFT)), "8"},
      {Text(Divide(Left{7, 8}, Left{8}, DIVIDE_RIGHT)), "BadString"},
      {Text(Divide(Restricted{7, 8}, Restricted{8}, DIVIDE_RIGHT)), "7"},
      {Text(Divide(Restricted{7}, Restricted{7}, DIVIDE_EITHER)), "BadString"},
      {Text(Plus(Min{{1}, 2}, Min{{3}, 2})), "3,2"},
      {Text(Plus(Min{{1}, 1}, Min{{3}, 2})), "1,1"},
      {Text(GallicWeight<GALLIC_LEFT>{{3, 17}, 0.5}.Reverse()), "17_3,0.5"},
      {Text(Plus(two, SetOf({{{9}, 4}, {{1, 3}, 0.5}}))), "9,4,1_2,1,1_3,0.5"},
      {Text(Divide(two, SetOf({{{1}, 0.5}}), DIVIDE_LEFT)), "2,0.5,3,1.5"},
      {Text(Divide(two, two, DIVIDE_LEFT)), "BadSet"},
      // A lone element that a division by the zero string made invalid makes the set invalid.
      {Text(Divide(SetOf({{{1, 2}, 1}}), SetOf({{Restricted::Zero(), 1}}), DIVIDE_LEFT)), "BadSet"},
      {Text(Times(two, UnionWeight::Zero())), "EmptySet"},
  };
  for (const auto& [actual, expected] : cases) EXPECT_EQ(actual, expected);
}

// Each weight type answers the same operations, and its constants are built once.
TEST(GallicWeightTest, EveryKindAnswersTheCommonOperations) {
  EXPECT_EQ(Restricted::Type(), "restricted_string");
  EXPECT_EQ(Left({4, 5}).Quantize(0.5), Left({4, 5}));
  EXPECT_EQ(Text(Restricted::Zero().Quantize()), "Infinity");
  EXPECT_EQ(&Left::Zero(), &Left::Zero());
  EXPECT_EQ(&Restricted::NoWeight(), &Restricted::NoWeight());
  EXPECT_EQ(&GallicWeight<GALLIC_LEFT>::One(), &GallicWeight<GALLIC_LEFT>::One());
  EXPECT_EQ(&UnionWeight::Zero(), &UnionWeight::Zero());
}

// The hashes, worked by hand: a string's h = h ^ label ^ (h << 1); a Gallic weight's the bits of
// its cost XOR its string's hash rotated left by 5; a union's h = h ^ element ^ (h << 1).
TEST(GallicWeightTest, HashesFollowTheirFormulas) {
  EXPECT_EQ(Left::One().Hash(), 0u);
  EXPECT_EQ((Left{3, 17}.Hash()), 20u);  // 3, then 3 ^ 17 ^ 6.
  EXPECT_EQ(Left::Zero().Hash(), 0xffffffffu);
  const UnionWeight::Element first{{1}, 1.0f};
  const UnionWeight::Element second{{3, 17}, 0.5f};
  EXPECT_EQ(second.Hash(), 0x3f000000u ^ (20u << 5));
  EXPECT_EQ((GallicWeight<GALLIC_LEFT>{{3, 17}, 0.5f}.Hash()), 0x3f000280u);
  EXPECT_EQ(first.Hash(), 0x3f800020u);
  EXPECT_EQ(SetOf({second}).Hash(), 0x3f000280u);
  EXPECT_EQ(SetOf({second, first}).Hash(), 0x3f800020u ^ 0x3f000280u ^ (0x3f800020u << 1));
  EXPECT_EQ(UnionWeight::Zero().Hash(), 0u);
  // NoWeight is the zero element, then the invalid one.
  const uint32_t zero = UnionWeight::Element::Zero().Hash();
  EXPECT_EQ(zero, 0x7f800000u ^ 0xffffffffu);
  EXPECT_EQ(UnionWeight::NoWeight().Hash(),
            zero ^ UnionWeight::Element::NoWeight().Hash() ^ (zero << 1));
  EXPECT_EQ(UnionWeight::NoWeight().elements().size(), 2u);
}

TEST(GallicWeightTest, TheWriterFollowsTheSettings) {
  const GallicWeight<GALLIC_LEFT> weight{{3, 17}, 0.5};
  Settings().fst_weight_parentheses = "()";
  EXPECT_EQ(Text(weight), "(3_17,0.5)");
  Settings().fst_weight_separator = ", ";
  EXPECT_EQ(Text(weight), "");
  Settings() = FstSettings();
}

// One arc that emits 5 6 7, to a state that emits 8 9 on ending.
VectorFst<LeftArc> LongOutputs() {
  VectorFst<LeftArc> fst;
  fst.SetStart(fst.AddState());
  fst.AddArc(0, LeftArc(1, 1, {{5, 6, 7}, 2}, fst.AddState()));
  fst.SetFinal(1, {{8, 9}, 0.5});
  return fst;
}

TEST(GallicMapperTest, LongOutputsComeBackOnlyOnceFactored) {
  FromGallicMapper<GALLIC_LEFT> mapper;
  StdVectorFst result;
  ArcMap(FactorWeightFst<LeftArc>(LongOutputs()), &result, &mapper);
  EXPECT_EQ(RelationOf(result), (Relation{{{{1}, {5, 6, 7, 8, 9}}, 2.5}}));
  EXPECT_TRUE(PropertiesHold(result));

  host::LogCapture log;
  ArcMap(LongOutputs(), &result, &mapper);
  EXPECT_TRUE(result.Properties(kError, false));
  EXPECT_TRUE(
      log.Contains("FromGallicMapper: Unrepresentable weight: 5_6_7,2 for arc with "
                   "ilabel = 1, olabel = 1, nextstate = 1"));
}

TEST(GallicMapperTest, TheDelayedMapAddsOneSuperfinalStateWhicheverWayItIsRead) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 200; ++trial) {
    const StdVectorFst fst = RandomFst(random);
    VectorFst<LeftArc> gallic{ArcMapFst(fst, ToGallicMapper<GALLIC_LEFT>())};
    for (const StateId s : States(fst)) gallic.SetFinal(s, Times(gallic.Final(s), {{9}, 0}));
    FromGallicMapper<GALLIC_LEFT> mapper;
    StdVectorFst eager;
    ArcMap(gallic, &eager, &mapper);
    const ArcMapFst delayed(gallic, mapper, CacheOptions::Minimal());
    if (trial % 2) CountStates(delayed);
    ASSERT_EQ(RelationOf(delayed, 3), RelationOf(eager, 3));
    const StdVectorFst expanded(*delayed.Copy(trial % 3 == 0));
    ASSERT_EQ(expanded.NumStates(), fst.NumStates() + 1);
    ASSERT_EQ(RelationOf(expanded, 3), RelationOf(eager, 3));
  }
}

// The superfinal state takes the next id when the expansion that leads to it happens, after the
// targets of that state's own arcs; counting the states first does not move it.
TEST(GallicMapperTest, TheSuperfinalStateIsNumberedWhenItIsFirstReached) {
  VectorFst<LeftArc> gallic;
  for (int s = 0; s < 3; ++s) gallic.AddState();
  gallic.SetStart(0);
  gallic.AddArc(0, LeftArc(1, 1, {{5}, 0}, 2));
  gallic.AddArc(2, LeftArc(2, 2, {{6}, 0}, 1));
  gallic.SetFinal(0, {{9}, 0});
  gallic.SetFinal(1, LeftArc::Weight::One());
  for (const bool count_first : {false, true}) {
    const ArcMapFst delayed(gallic, FromGallicMapper<GALLIC_LEFT>(), CacheOptions::Minimal());
    if (count_first) {
      EXPECT_EQ(CountStates(delayed), 4);
    }
    const StdVectorFst expanded(delayed);
    EXPECT_EQ(Describe(expanded),
              Describe(MakeFst({{0, 2, 1, 5}, {0, 3, 0, 9}, {2, 1, 2, 6}}, {{1, 0}, {3, 0}})))
        << count_first;
  }
}

TEST(GallicFstTest, IsWrittenUnderItsOwnArcTypeAndSearchedOnlyBackwards) {
  const std::string image = FileImage(LongOutputs());
  EXPECT_NE(image.find("left_gallic_standard"), std::string::npos);
  EXPECT_EQ(image.substr(image.size() - 24),
            "\2\0\0\0\x08\0\0\0\x09\0\0\0\0\0\0\x3F\0\0\0\0\0\0\0\0"s);

  std::vector<LeftArc::Weight> distance;
  ShortestDistance(LongOutputs(), &distance, true);
  EXPECT_EQ(Text(distance[0]), "5_6_7_8_9,2.5");
  ShortestDistance(LongOutputs(), &distance);
  EXPECT_TRUE(IsFailedDistance(distance));
}

}  // namespace
}  // namespace nlp_fst
