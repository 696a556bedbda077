#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"
#include "vocalis/synthesis/hmm/streams/dynamic_window_set.h"
#include "vocalis/synthesis/hmm/streams/gv_model.h"

namespace speech::fenra::hmm {
namespace {

using test_support::BytesWrittenBy;
using test_support::OpenBytes;

TEST(DynamicWindowSetTest, ParsesWidthsFromTheCoefficientCount) {
  DynamicWindowSet windows;
  ASSERT_TRUE(windows.Parse("1 1\n3 -0.5 0 0.5 \n\n4 0.1 0.2 0.3 0.4\n"));
  ASSERT_EQ(windows.size(), 3);
  EXPECT_EQ(windows.window(1).left, -1);
  EXPECT_EQ(windows.window(1).right, 1);
  EXPECT_EQ(windows.window(2).left, -2);
  EXPECT_EQ(windows.window(2).right, 1);
  EXPECT_FLOAT_EQ(windows.window(2).at(-2), 0.1f);
  EXPECT_FLOAT_EQ(windows.window(2).CoefficientOrZero(2), 0);
  EXPECT_EQ(windows.max_left_width(), -2);
  EXPECT_EQ(windows.max_right_width(), 1);
  EXPECT_EQ(windows.max_span(), 3);
  // The left width takes part with its sign, so the largest width is the largest right one.
  EXPECT_EQ(windows.max_width(), 1);
  DynamicWindowSet static_only;
  ASSERT_TRUE(static_only.Parse("1 1\n"));
  EXPECT_EQ(static_only.max_width(), 0);

  DynamicWindowSet reread;
  ASSERT_TRUE(reread.Parse(BytesWrittenBy([&](auto& file) { return windows.Write(file); })));
  EXPECT_TRUE(reread.Equals(windows, 1e-6f));
}

TEST(DynamicWindowSetTest, RefusesCountsThatDoNotMatch) {
  // Coefficients are separated by blanks alone.
  for (const char* text : {"3 1 2\n", "0\n", "-1 2\n", "", "2 1 2 3\n", "3\t-0.5 0 0.5\n"}) {
    DynamicWindowSet windows;
    EXPECT_FALSE(windows.Parse(text)) << text;
    EXPECT_EQ(windows.size(), 0);
  }
}

TEST(GvModelTest, WritesAndReadsItsValues) {
  const GvModel model{{0.5, -1.25}, {2, 3}};
  const std::string bytes = BytesWrittenBy([&](auto& file) { return model.Write(file); });
  ASSERT_EQ(bytes.size(), 4 + 4 * 8u);
  GvModel reread;
  ASSERT_TRUE(reread.Read(*OpenBytes(bytes)));
  EXPECT_TRUE(reread.Equals(model, 0));
  EXPECT_FALSE(reread.Equals(GvModel{{0.5, -1.25}, {2, 3.1}}, 0.01));
  EXPECT_FALSE(reread.Equals(GvModel{{0.5}, {2}}, 1));

  // Short, or announcing more than the file holds.
  GvModel damaged;
  EXPECT_FALSE(damaged.Read(*OpenBytes(bytes.substr(0, bytes.size() - 1))));
  EXPECT_FALSE(damaged.Read(*OpenBytes(std::string("\xff\xff\xff\x7f", 4))));
  EXPECT_FALSE(damaged.Read(*OpenBytes(std::string("\xff\xff\xff\xff", 4))));
}

}  // namespace
}  // namespace speech::fenra::hmm
