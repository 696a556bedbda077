// The link readers over every item type of an utterance.

#include "vocalis/engine/utterance/links.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "vocalis/schemas/linguistic/phoneme.pb.h"
#include "vocalis/schemas/linguistic/syllable.pb.h"
#include "vocalis/schemas/linguistic/token.pb.h"
#include "vocalis/schemas/linguistic/word.pb.h"

namespace speech::tts {
namespace {

template <typename Item>
class LinkReaders : public testing::Test {};

using ItemTypes = testing::Types<Token, Word, Syllable, Phoneme>;
TYPED_TEST_SUITE(LinkReaders, ItemTypes);

// Own index, parent, first child and last child.
using Read = std::array<int, 4>;

template <typename Item>
Read ReadLinks(const Item& item) {
  return {OwnIndex(item), ParentIndex(item), FirstChildIndex(item), LastChildIndex(item)};
}

// An absent link reads as -1 whether the item has no links record or an empty one, a stored 0
// stays 0, and reading leaves the item as it was.
TYPED_TEST(LinkReaders, AbsentLinksReadMinusOneAndReadingAddsNothing) {
  TypeParam item;
  EXPECT_EQ(ReadLinks(item), (Read{-1, -1, -1, -1}));
  EXPECT_FALSE(item.has_links());
  EXPECT_EQ(item.ByteSizeLong(), 0u);

  item.mutable_links();
  EXPECT_EQ(ReadLinks(item), (Read{-1, -1, -1, -1}));

  item.mutable_links()->set_own_index(3);
  item.mutable_links()->set_parent(0);
  item.mutable_links()->set_last_child(7);
  const std::string before = item.SerializeAsString();
  EXPECT_EQ(ReadLinks(item), (Read{3, 0, -1, 7}));
  EXPECT_FALSE(item.links().has_first_child());
  EXPECT_EQ(item.SerializeAsString(), before);

  item.mutable_links()->set_first_child(0);
  item.mutable_links()->set_parent(-5);
  EXPECT_EQ(ReadLinks(item), (Read{3, -5, 0, 7}));
}

}  // namespace
}  // namespace speech::tts
