// Concatenation, union, reversal and topological sorting.
#include "vocalis/fst/algorithms/rational.h"

#include <gtest/gtest.h>

#include "tests/support/fst/relation.h"
#include "tests/support/fst/sample_fsts.h"
#include "vocalis/fst/algorithms/reverse.h"
#include "vocalis/fst/algorithms/top_sort.h"

namespace nlp_fst {
namespace {

constexpr size_t kMaxLength = 3;

// Some have no states, and some know all their properties.
StdVectorFst RandomOperand(std::mt19937& random) {
  if (random() % 10 == 0) return StdVectorFst();
  const StdVectorFst fst = RandomFst(random, {4, 2, 2, random() % 2 ? kAcyclic : 0});
  fst.Properties(kFstProperties, random() % 2);
  return fst;
}

Relation Product(const Relation& heads, const Relation& tails) {
  Relation product;
  for (const auto& [head, head_weight] : heads) {
    for (const auto& [tail, tail_weight] : tails) {
      auto [input, output] = head;
      input.insert(input.end(), tail.first.begin(), tail.first.end());
      output.insert(output.end(), tail.second.begin(), tail.second.end());
      if (input.size() > kMaxLength || output.size() > kMaxLength) continue;
      Relate(&product, {input, output}, head_weight + tail_weight);
    }
  }
  return product;
}

TEST(RationalTest, ConcatAndUnionActOnTheRelations) {
  std::mt19937 random(1);
  for (int trial = 0; trial < 500; ++trial) {
    const StdVectorFst a = RandomOperand(random);
    const StdVectorFst b = RandomOperand(random);
    const Relation of_a = RelationOf(a, kMaxLength);
    const Relation of_b = RelationOf(b, kMaxLength);
    Relation either = of_a;
    for (const auto& [strings, weight] : of_b) Relate(&either, strings, weight);

    StdVectorFst appended = a, prepended = b, squared = a, united = a;
    Concat(&appended, b);
    Concat(a, &prepended);
    Concat(&squared, squared);
    Union(&united, b);
    ASSERT_EQ(RelationOf(appended, kMaxLength), Product(of_a, of_b));
    ASSERT_EQ(RelationOf(prepended, kMaxLength), Product(of_a, of_b));
    ASSERT_EQ(RelationOf(squared, kMaxLength), Product(of_a, of_a));
    ASSERT_EQ(RelationOf(united, kMaxLength), either);
    for (const StdVectorFst& result : {appended, prepended, squared, united}) {
      ASSERT_TRUE(PropertiesHold(result));
    }
  }
}

TEST(RationalTest, SymbolTablesMustAgree) {
  SymbolTable symbols;
  StdVectorFst a = MakeFst({}, {{0, 0}});
  a.SetInputSymbols(&symbols);
  StdVectorFst b = a;
  b.MutableInputSymbols()->AddSymbol("x");
  StdVectorFst concatenated = a;
  Concat(&concatenated, b);
  Union(&a, b);
  EXPECT_TRUE(concatenated.Properties(kError, false));
  EXPECT_TRUE(a.Properties(kError, false));
}

TEST(ReverseTest, TurnsEveryArcAroundBehindANewStart) {
  VectorFst<ReverseArc<StdArc>> reversed;
  Reverse(MakeFst({{0, 1, 1, 2, 0.25}, {1, 0, 3, 4}}, {{1, 0.5}}), &reversed);
  EXPECT_EQ(Describe(reversed),
            Describe(MakeFst({{0, 2, 0, 0, 0.5}, {1, 2, 3, 4}, {2, 1, 1, 2, 0.25}}, {{1, 0}})));
  EXPECT_NE(FileImage(reversed).find("reverse_standard"), std::string::npos);
}

TEST(TopSortTest, RenumbersAnAcyclicTransducerOnly) {
  StdVectorFst fst = MakeFst({{0, 2, 1, 1}, {2, 1, 2, 2}}, {{1, 0.5}});
  ASSERT_TRUE(TopSort(&fst));
  EXPECT_EQ(Describe(fst), Describe(MakeFst({{0, 1, 1, 1}, {1, 2, 2, 2}}, {{2, 0.5}})));
  EXPECT_TRUE(PropertiesHold(fst));
  fst.AddArc(2, StdArc(1, 1, 0, 0));
  EXPECT_FALSE(TopSort(&fst));
}

TEST(TopSortTest, AVisitorOrdersEachTransducerItVisits) {
  TopOrderVisitor visitor;
  DepthFirstVisit(MakeFst({{0, 1, 1, 1}, {1, 0, 2, 2}}, {{1, 0}}), &visitor);
  EXPECT_EQ(visitor.Order(), std::nullopt);
  DepthFirstVisit(MakeFst({{0, 2, 1, 1}, {2, 1, 2, 2}}, {{1, 0}}), &visitor);
  EXPECT_EQ(visitor.Order(), std::vector<StateId>({0, 2, 1}));
}

}  // namespace
}  // namespace nlp_fst
