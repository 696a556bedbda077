// The arc list of a state, with its one arc kept in place, against a plain vector.
#include "vocalis/fst/arc_list.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "vocalis/fst/cache/memory_pool.h"

namespace nlp_fst {
namespace {

// An arc that owns memory, so that every copy, move and destruction must be right.
struct TaggedArc {
  Label ilabel = 0;
  Label olabel = 0;
  std::string tag;
  StateId nextstate = 0;
};

bool operator==(const TaggedArc& a, const TaggedArc& b) {
  return a.ilabel == b.ilabel && a.olabel == b.olabel && a.tag == b.tag &&
         a.nextstate == b.nextstate;
}

TaggedArc RandomArc(std::mt19937& random) {
  return {static_cast<Label>(random() % 3), static_cast<Label>(random() % 3),
          std::string(random() % 40, 'x'), static_cast<StateId>(random() % 8)};
}

template <class List>
void ExpectSame(const List& list, const std::vector<TaggedArc>& expected) {
  ASSERT_EQ(list.size(), expected.size());
  size_t niepsilons = 0;
  size_t noepsilons = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    ASSERT_EQ(list[i], expected[i]) << i;
    ASSERT_EQ(list.begin() + i, &list[i]);
    niepsilons += expected[i].ilabel == kEpsilon;
    noepsilons += expected[i].olabel == kEpsilon;
  }
  ASSERT_EQ(list.end(), list.begin() + expected.size());
  ASSERT_EQ(list.niepsilons(), niepsilons);
  ASSERT_EQ(list.noepsilons(), noepsilons);
}

// Random edits, copies and moves; `make` gives an empty list.
template <class List, class Make>
void CheckAgainstVector(Make make) {
  std::mt19937 random(57);
  for (int trial = 0; trial < 300; ++trial) {
    List list = make();
    std::vector<TaggedArc> expected;
    for (int step = 0; step < 40; ++step) {
      switch (random() % 9) {
        case 0:
        case 1:
        case 2: {
          const TaggedArc arc = RandomArc(random);
          list.Append(arc);
          expected.push_back(arc);
          break;
        }
        case 3:
          if (!expected.empty()) {
            // An arc of the list itself, which growing may move.
            const TaggedArc arc = expected.back();
            list.Append(list[list.size() - 1]);
            expected.push_back(arc);
          }
          break;
        case 4:
          if (!expected.empty()) {
            const size_t i = random() % expected.size();
            const TaggedArc arc = RandomArc(random);
            list.Replace(i, arc);
            expected[i] = arc;
          }
          break;
        case 5: {
          const size_t n = expected.empty() ? 0 : random() % (expected.size() + 1);
          list.DeleteLast(n);
          expected.resize(expected.size() - n);
          break;
        }
        case 6: {
          std::vector<StateId> new_ids(8);
          for (StateId& id : new_ids) id = random() % 3 == 0 ? kNoStateId : random() % 8;
          list.Renumber(new_ids);
          std::vector<TaggedArc> kept;
          for (TaggedArc arc : expected) {
            arc.nextstate = new_ids[arc.nextstate];
            if (arc.nextstate != kNoStateId) kept.push_back(arc);
          }
          expected = kept;
          break;
        }
        case 7: {
          List copy(list);
          ExpectSame(copy, expected);
          List moved(std::move(copy));
          ExpectSame(moved, expected);
          ExpectSame(copy, {});
          List assigned = make();
          assigned.Append(RandomArc(random));
          assigned.Append(RandomArc(random));
          assigned = moved;
          ExpectSame(assigned, expected);
          list = make();
          list = std::move(assigned);
          break;
        }
        default:
          if (random() % 4 == 0) {
            list.Clear();
            expected.clear();
          } else {
            list.Reserve(random() % 6);
          }
      }
      ExpectSame(list, expected);
    }
  }
}

TEST(ArcListTest, BehavesAsAVectorWithEpsilonCounts) {
  CheckAgainstVector<ArcList<TaggedArc>>([] { return ArcList<TaggedArc>(); });
}

TEST(ArcListTest, BehavesAsAVectorOverAPoolAllocator) {
  MemoryPoolTable pools;
  using List = ArcList<TaggedArc, PoolAllocator<TaggedArc>>;
  CheckAgainstVector<List>([&pools] { return List(PoolAllocator<TaggedArc>(&pools)); });
}

// With a plain vector, a state's one arc takes an array of its own beside the record. On 64 bits
// the record alone is the same size; with 32-bit pointers the vector's record is smaller than the
// arc that the list holds in its place.
TEST(ArcListTest, AStateOfOneArcTakesNoMoreRoomThanWithAPlainVector) {
  EXPECT_LE(sizeof(ArcList<StdArc>),
            sizeof(std::vector<StdArc>) + 2 * sizeof(int32_t) + sizeof(StdArc));
}

}  // namespace
}  // namespace nlp_fst
