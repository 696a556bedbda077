#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <random>

#include "pictor/face_toolkit/ebs/arrays/value_arr.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;
using Ints = std::vector<int32_t>;

template <class T>
std::vector<T> Values(const ert_TmplArr<T>& array) {
  return {array.begin(), array.end()};
}

TEST(ValueArrTest, ConvertsBetweenElementTypes) {
  EXPECT_EQ(Values(ebs_IntArr(ebs_FloatArr{-2.7f, 1e20f})), (Ints{-2, INT32_MAX}));
  EXPECT_EQ(Values(ebs_IntArr(ebs_Int64Arr{(int64_t{1} << 32) + 5})), Ints{5});
  EXPECT_EQ(Values(ebs_IntArr(ebs_AbsPhaseArr{ebs_AbsPhase(-2.5f)})), Ints{2});
  ebs_DoubleArr doubles;
  doubles = ebs_ComplexArr{{3, 4}};
  EXPECT_EQ(Values(doubles), std::vector{5.0});

  ebs_FloatArr floats;
  floats.import(doubles);
  floats.append(floats);
  EXPECT_TOOLKIT_ERROR(floats = doubles,
                       ") : cannot convert class 'ebs_DoubleArr&' into 'ebs_FloatArr&'");
  EXPECT_EQ(Values(floats), (std::vector{5.f, 5.f}));
}

TEST(ValueArrTest, OnlyIntegerArraysCompareElementsAsObjects) {
  EXPECT_FALSE(ebs_IntArr{1}.equals(ebs_IntArr{2}));
  EXPECT_TRUE(ebs_FloatArr{1.f}.equals(ebs_FloatArr{2.f}));
  EXPECT_TRUE((ebs_FloatArr{0, 1000} == ebs_FloatArr{0, 1000.09f}));
  EXPECT_FALSE((ebs_FloatArr{0, 1000} == ebs_FloatArr{0, 1000.11f}));
  EXPECT_FALSE(ebs_DoubleArr{0.0} == ebs_DoubleArr{1e-30});
}

TEST(ValueArrTest, SelectsAndCutsAlsoFromItself) {
  ebs_IntArr values;
  values.fillRange(4, 0);
  EXPECT_EQ(Values(values.subArr(values, 2, 10)), (Ints{2, 1, 0}));
  EXPECT_EQ(Values(values.select(values, {2, 0, 2, 1})), (Ints{0, 2, 0, 1}));
  EXPECT_EQ(Values(values.indexArrLess(1)), (Ints{0, 2}));
  EXPECT_EQ(Values(values.indexArrNotLess(1)), (Ints{1, 3}));
  EXPECT_EQ(Values(values.intersection({9, 0, 1})), (Ints{0, 0, 1}));
  const ebs_IntArr common = ebs_IntArr{5, 1, 5, 9, 7}.intersection({9, 5});
  EXPECT_EQ(Values(common), (Ints{5, 5, 9}));
  EXPECT_EQ(common.capacity(), 5);
  EXPECT_THROW(values.select(values, {4, 0}), ert_RangeError);
  EXPECT_TOOLKIT_ERROR(values.subArr(values, -1, 2), "positionA = -1 or lengthA = 2 is smaller 0");
  EXPECT_TRUE(values.subArr(values, 7, 1).empty());
}

// A cut or a selection into an array whose buffer is large enough keeps that buffer; only an
// exact-fit array reallocates, to the new size.
TEST(ValueArrTest, CutsAndSelectionsKeepALargeEnoughBuffer) {
  struct Case {
    const char* name;
    bool fromItself;
    bool exactFit;
    std::function<void(ebs_IntArr& target, const ebs_IntArr& source)> run;
    Ints values;
    int32_t capacity;
  };
  const std::vector<Case> cases = {
      {"shortened", true, false, [](auto& t, auto& s) { t.subArr(s, 0, 3); }, {0, 1, 2}, 8},
      {"cut from itself", true, false, [](auto& t, auto& s) { t.subArr(s, 2, 3); }, {2, 3, 4}, 8},
      {"cut", false, false, [](auto& t, auto& s) { t.subArr(s, 1, 2); }, {1, 2}, 8},
      {"cut past the end", false, false, [](auto& t, auto& s) { t.subArr(s, 9, 2); }, {}, 8},
      {"exact fit", true, true, [](auto& t, auto& s) { t.subArr(s, 5, 9); }, {5, 6, 7}, 3},
      {"selected",
       false,
       false,
       [](auto& t, auto& s) {
         t.select(s, {1, 2});
       },
       {1, 2},
       8},
      {"selected from itself",
       true,
       false,
       [](auto& t, auto& s) {
         t.select(s, {7, 0, 7});
       },
       {7, 0, 7},
       8},
      {"selected by itself",
       true,
       false,
       [](auto& t, auto&) {
         t.select(ebs_IntArr{9, 8, 7, 6, 5, 4, 3, 2}, t);
       },
       {9, 8, 7, 6, 5, 4, 3, 2},
       8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ebs_IntArr source(8);
    source.fillSequence();
    ebs_IntArr other(8);
    other.exactFit(c.exactFit);
    ebs_IntArr& target = c.fromItself ? source : other;
    target.exactFit(c.exactFit);
    c.run(target, source);
    EXPECT_EQ(Values(target), c.values);
    EXPECT_EQ(target.capacity(), c.capacity);
  }

  ebs_IntArr values{5, 6, 7};
  EXPECT_THROW(values.select(ebs_IntArr{1, 2}, {0, 2}), ert_RangeError);
  EXPECT_EQ(Values(values), (Ints{5, 6, 7}));
}

TEST(SortingTest, SortsAndSearchesAsTheStandardLibraryDoes) {
  std::mt19937 random(4);
  for (int32_t size = 0; size < 40; ++size) {
    ebs_IntArr values(size);
    for (int32_t& value : values) value = random() % 12;
    for (const int32_t order : {ebs_ASCENDING, ebs_DESCENDING}) {
      const auto precedes = [&](int32_t a, int32_t b) {
        return order == ebs_ASCENDING ? a < b : b < a;
      };
      Ints expected = Values(values);
      std::sort(expected.begin(), expected.end(), precedes);
      ebs_IntArr sorted;
      const ebs_IntArr positions = sorted.sortedIndexArr(values, order);
      ASSERT_EQ(Values(sorted), expected);
      ASSERT_EQ(Values(ebs_IntArr().select(values, positions)), expected);

      // Equal ends count as ascending.
      if (order == ebs_DESCENDING && size > 0 && expected.front() == expected.back()) continue;
      for (int32_t value = -1; value < 13; ++value) {
        const auto [first, last] =
            std::equal_range(expected.begin(), expected.end(), value, precedes);
        const int32_t place = last - expected.begin() - (first != last);
        ASSERT_EQ(sorted.sortedPosition(value), place);
        ASSERT_EQ(values.sortedPosition(value, positions), place);
      }
    }
  }
}

TEST(SortingTest, LeavesEqualValuesInTheHeapsOrderAndChecksItsRange) {
  ebs_FloatArr values = {7, 7, 7, 7};
  ebs_IntArr positions = values.sortedIndexArr(values, ebs_DESCENDING);
  EXPECT_EQ(Values(positions), (Ints{1, 2, 3, 0}));

  values = {9, 3, 2, 1, 0};
  ebs_heapSortAscend(values, 1, 3);
  ebs_heapSortAscend(values, 8, 8);
  EXPECT_EQ(Values(values), (std::vector<float>{9, 1, 2, 3, 0}));
  EXPECT_EQ(
      ErrorOf([&] { ebs_heapSortDescend(values, 0, 5); }),
      "ert_RangeError void ebs_heapSortDescend( ert_TmplArr<Type>& arrA, int32 index1A, int32 "
      "index2A ): index invalid or out of range");
  EXPECT_TOOLKIT_ERROR(ebs_heapSortAscend(values, positions, 0, 1), "are different size");
}

TEST(StatisticsTest, FindsExtremesSumsAndPercentiles) {
  const ebs_FloatArr values = {20, 40, 40, 10};
  EXPECT_EQ(values.maxIndex(), 1);
  EXPECT_EQ(values.min(), 10);
  EXPECT_EQ(values.mean(), 27.5f);
  EXPECT_EQ(values.percentile(0.1f), 20);
  EXPECT_EQ(values.percentile(0), 10);
  EXPECT_TOOLKIT_ERROR(values.percentile(1.5f), "fractionA ( 1.500000 ) is out of range [0, 1]");
  EXPECT_TOOLKIT_ERROR(values.percentile(NAN), "fractionA ( nan ) is out of range [0, 1]");
  EXPECT_EQ((ebs_FloatArr{1e8f, 1, -1e8f}.sum()), 1);
  EXPECT_EQ((ebs_IntArr{INT32_MAX, 1}.sum()), INT32_MIN);
  // The sums start from the first element: negative zeros add up to a negative zero.
  EXPECT_TRUE(std::signbit(ebs_FloatArr{-0.0f, -0.0f}.sum()));
  EXPECT_TRUE(std::signbit(ebs_DoubleArr{-0.0}.sum()));

  const WarningRecorder recorder;
  EXPECT_EQ(ebs_FloatArr().sum() + ebs_FloatArr().mean() + ebs_IntArr().max(), 0);
  EXPECT_EQ(recorder.warnings().size(), 2);
  EXPECT_EQ(ebs_DoubleArr().minIndex(), 0);
  EXPECT_EQ(recorder.warnings().back(), "int32 ebs_DoubleArr::minIndex() const: array is empty");
}

}  // namespace
}  // namespace pictor
