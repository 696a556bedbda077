#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>

#include "pictor/face_toolkit/ert/arr.h"
#include "pictor/face_toolkit/ert/ert_string.h"
#include "pictor/face_toolkit/ert/list.h"
#include "pictor/face_toolkit/ert/ptr.h"
#include "tests/support/face_toolkit/streams.h"

namespace pictor {
namespace {

using namespace test_support;

template <class Container>
std::vector<int> Values(const Container& container) {
  std::vector<int> values;
  for (const int value : container) values.push_back(value);
  return values;
}

TEST(FormatTest, PrintsRealsAsPrintfDoes) {
  std::mt19937 random(1);
  for (int i = 0; i < 1000; ++i) {
    const double value = std::ldexp(static_cast<int32_t>(random()), random() % 120 - 80);
    char expected[200];
    std::snprintf(expected, sizeof expected, "%g|%f|%+.2e|%09.3f", value, value, value, value);
    ASSERT_EQ(ert_format("%g|%f|%+.2e|%09.3f", value, value, value, value), expected);
  }
}

TEST(FormatTest, TheArgumentDecidesWhatIsPrinted) {
  EXPECT_EQ(ert_format("%02i %-3d| %u %lx %X %c 100%%", 5, -1, -1, 255, 255u, 'a'),
            "05 -1 | 4294967295 ff FF a 100%");
  EXPECT_EQ(ert_format("%i %s %.2s %s", int64_t{1} << 40, 3, std::string("abc")),
            "1099511627776 3 ab %s");
}

TEST(ErrorTest, KeepsTheWholeTextBehindItsClassNameButWarningsAreCut) {
  const std::string text(3000, 'x');
  EXPECT_EQ(ErrorOf([&] { throw ert_RangeError("%s", text); }), "ert_RangeError " + text);
  const WarningRecorder recorder;
  ert_printMessage("%s", text);
  EXPECT_EQ(recorder.warnings(), std::vector{text.substr(0, 1023)});
}

TEST(ErrorTest, CopiesAndAssignmentsTakeTheTextAndKeepTheClassName) {
  ert_RangeError range("%s", "late");
  ert_Error& base = range;
  base = ert_Error("base");
  EXPECT_STREQ(range.className(), "ert_RangeError");
  EXPECT_STREQ(range.what(), "ert_Error base");
  const ert_Error& same = base;
  base = same;
  EXPECT_STREQ(range.what(), "ert_Error base");
  range = ert_RangeError("again");
  EXPECT_STREQ(range.what(), "ert_RangeError again");
  const ert_RangeError copy = range;
  EXPECT_STREQ(copy.className(), "ert_RangeError");
  EXPECT_STREQ(copy.what(), "ert_RangeError again");
  // A copy made as a plain error is one, with the text it was copied from.
  const ert_Error plain = range;
  EXPECT_STREQ(plain.className(), "ert_Error");
  EXPECT_STREQ(plain.what(), "ert_RangeError again");
}

struct Counted : ert_RefCounter {
  explicit Counted(int* deaths) : deathsE(deaths) {}
  ~Counted() override { ++*deathsE; }
  int* deathsE;
  ert_TmplPtr<Counted> nextE;
};

TEST(PtrTest, DeletesOnlyWhatWasHandedOver) {
  int deaths = 0;
  Counted local(&deaths);
  ert_TmplPtr<Counted> pointer(&local);
  pointer.assign(&local);
  EXPECT_EQ(local.refCount(), 2);

  pointer = ert_make<Counted>(&deaths);
  pointer->nextE = ert_make<Counted>(&deaths);
  pointer = pointer->nextE;  // the old target owns the new one
  EXPECT_EQ(deaths, 1);
  EXPECT_EQ(pointer->refCount(), 1);
  pointer.release();
  EXPECT_EQ(deaths, 2);
  EXPECT_EQ(local.refCount(), 1);
}

TEST(ArrTest, KeepsItsBufferUnlessItMustFitExactly) {
  ert_TmplArr<int> values;
  for (const int capacity : {1, 2, 4, 4, 8}) {
    values.append(values.size());
    EXPECT_EQ(values.capacity(), capacity);
  }
  values.size(0);
  values.size(3);
  values.insert(1, 7);
  values.remove(0);
  values.size(9, true);
  EXPECT_EQ(Values(values), (std::vector{7, 1, 2, 0, 0, 0, 0, 0, 0}));

  values.exactFit(true);
  values.append(values[0]);
  EXPECT_EQ(values.capacity(), 10);
  EXPECT_EQ(values.back(), 7);
  values.size(0);
  EXPECT_EQ(values.capacity(), 0);
  EXPECT_TOOLKIT_ERROR(values.size(-1), "Failed to allocate -1 units of 4 bytes");
  EXPECT_THROW(values.at(0), ert_RangeError);
  EXPECT_THROW(ert_sizeProduct(1 << 16, 1 << 15), ert_Error);
}

TEST(ArrTest, LeavesAttachedMemoryAlone) {
  int foreign[] = {1, 2};
  ert_TmplArr<int> values;
  values.attach(foreign, 2);
  values[0] = 5;
  values.append(3);
  values[1] = 6;
  EXPECT_EQ(Values(foreign), (std::vector{5, 2}));
  EXPECT_EQ(Values(values), (std::vector{5, 6, 3}));
}

TEST(ListTest, ElementsKeepTheirAddresses) {
  ert_TmplList<int> list = {1, 2};
  const int* second = &list[1];
  list.insert(0, 3);
  list.insert(list.size() - 1, 4);
  list.remove(1);
  list.remove(9);
  EXPECT_EQ(Values(list), (std::vector{3, 4, 2}));
  EXPECT_EQ(&list[2], second);
}

TEST(StringTest, EditsAndOrdersByUnsignedBytes) {
  ert_String text("%s-%i", "abab", 7);
  text.replace("ab", "abc");
  text.insert(0, ">");
  EXPECT_EQ(text.str(), ">abcabc-7");
  EXPECT_EQ(text.find("abc", 2), 4);
  int32_t position = -1;
  EXPECT_TRUE(text.find("abc", 2, position));
  EXPECT_EQ(position, 4);
  EXPECT_FALSE(text.find("abc", 5, position));
  EXPECT_EQ(position, 4);
  text.erase(4, 100);
  EXPECT_EQ(text.str(), ">abc");
  EXPECT_THROW(text.insert(5, "x"), ert_RangeError);
  text.assign(nullptr);
  EXPECT_TRUE(text.empty());
  EXPECT_TRUE(ert_String("z") < "\xe4");
}

TEST(StringTest, NormalizesPaths) {
  const WarningRecorder recorder;
  const std::pair<const char*, std::string> cases[] = {
      {"/a/./b/../c", "/a/c"},  {"/a/b/c/../../././d", "/a/d"},
      {"C:\\a\\..\\b", "C:/b"}, {"./x", esm_currentDir().str() + "/x"},
      {"/../x", "/../x"},
  };
  for (const auto& [given, expected] : cases) {
    ert_String path = given;
    path.normalizePath();
    EXPECT_EQ(path.str(), expected);
  }
  EXPECT_EQ(recorder.warnings().size(), 1);
  ert_String directory = "old";
  esm_currentDir(directory);
  EXPECT_EQ(directory, esm_currentDir());
}

}  // namespace
}  // namespace pictor
