#include "pictor/lp/data/bit_set.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace optimization::trelp {
namespace {

// Each item that no member of the set names, in order.
template <typename Item>
std::vector<Item> Unmarked(const BitSet& marked, const std::vector<Item>& items) {
  std::vector<Item> kept;
  for (int i = 0; i < static_cast<int>(items.size()); ++i) {
    if (i >= marked.size() || !marked[i]) kept.push_back(items[i]);
  }
  return kept;
}

// Sets shorter and longer than the items, empty, full, and marked at the ends or in runs.
TEST(BitSet, ErasingMarkedItemsKeepsTheOthersInOrder) {
  std::mt19937 random(17);
  for (int trial = 0; trial < 2000; ++trial) {
    const int count = random() % 200;
    const int set_size = std::max(0, count + static_cast<int>(random() % 41) - 20);
    const int density = random() % 5;  // Of 4: none, a quarter, ..., all.
    BitSet marked(set_size);
    for (int i = 0; i < set_size; ++i) {
      if (static_cast<int>(random() % 4) < density) marked.Set(i);
    }
    std::vector<int> numbers(count);
    std::vector<bool> flags(count);
    for (int i = 0; i < count; ++i) {
      numbers[i] = i;
      flags[i] = random() % 2 == 0;
    }
    const std::vector<int> kept_numbers = Unmarked(marked, numbers);
    const std::vector<bool> kept_flags = Unmarked(marked, flags);
    EraseMarked(marked, numbers);
    EraseMarked(marked, flags);
    ASSERT_EQ(numbers, kept_numbers) << "trial " << trial;
    ASSERT_EQ(flags, kept_flags) << "trial " << trial;
  }
}

}  // namespace
}  // namespace optimization::trelp
