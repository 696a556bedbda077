// The block storage of the per-state records of large transducers.
#include "vocalis/fst/block_vector.h"

#include <gtest/gtest.h>

#include <vector>

namespace nlp_fst {
namespace {

TEST(BlockVectorTest, IndexesGrowsAndShrinksAcrossBlocks) {
  BlockVector<int, 3> values;  // Blocks of 8.
  std::vector<int> plain;
  for (int i = 0; i < 30; ++i) {
    values.push_back(i);
    plain.push_back(i);
  }
  values.resize(17);
  plain.resize(17);
  values.resize(20);
  plain.resize(20);
  for (int i = 0; i < 5; ++i) values.emplace_back(100 + i);
  for (int i = 0; i < 5; ++i) plain.push_back(100 + i);
  const BlockVector<int, 3> copy = values;
  ASSERT_EQ(copy.size(), plain.size());
  for (size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(copy[i], plain[i]) << i;
  values.resize(8);
  values.push_back(7);
  EXPECT_EQ(values.size(), 9u);
  EXPECT_EQ(values[8], 7);
  EXPECT_EQ(values.back(), 7);
  values.clear();
  EXPECT_TRUE(values.empty());
  values.reserve(5);
  values.push_back(1);
  EXPECT_EQ(values[0], 1);
}

TEST(BlockVectorTest, ElementsStayInPlaceAsTheArrayGrows) {
  BlockVector<int, 3> values;
  std::vector<const int*> places;
  for (int i = 0; i < 30; ++i) places.push_back(&values.emplace_back(i));
  BlockVector<int, 3> copy = values;
  for (int i = 0; i < 30; ++i) copy.push_back(i);
  for (int i = 0; i < 30; ++i) {
    ASSERT_EQ(&values[i], places[i]);
    ASSERT_EQ(*places[i], i);
  }
  std::vector<const int*> copied;
  for (int i = 0; i < 60; ++i) copied.push_back(&copy[i]);
  for (int i = 0; i < 100; ++i) copy.push_back(i);
  for (int i = 0; i < 60; ++i) ASSERT_EQ(&copy[i], copied[i]);
}

TEST(BlockVectorTest, AMovedFromArrayIsEmptyAndUsable) {
  BlockVector<int, 3> values;
  for (int i = 0; i < 12; ++i) values.push_back(i);
  BlockVector<int, 3> taken(std::move(values));
  EXPECT_EQ(taken.size(), 12u);
  EXPECT_TRUE(values.empty());  // NOLINT(bugprone-use-after-move): a moved-from array is empty.
  values.push_back(5);
  ASSERT_EQ(values.size(), 1u);
  EXPECT_EQ(values[0], 5);
  BlockVector<int, 3> assigned;
  assigned.push_back(1);
  assigned = std::move(taken);
  EXPECT_EQ(assigned.size(), 12u);
  EXPECT_EQ(assigned[11], 11);
  EXPECT_TRUE(taken.empty());  // NOLINT(bugprone-use-after-move)
  taken.resize(3);
  EXPECT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[2], 0);
}

}  // namespace
}  // namespace nlp_fst
