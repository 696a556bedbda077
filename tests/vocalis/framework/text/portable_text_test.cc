#include "vocalis/framework/text/portable_text.h"

#include <gtest/gtest.h>

namespace speech {
namespace {

TEST(Utf8PreviousCharStart, StepsOverWholeCharactersAndStopsAtTheStart) {
  const char* text = "a\xC3\xA9";
  EXPECT_EQ(Utf8PreviousCharStart(text, text + 3), text + 1);
  EXPECT_EQ(Utf8PreviousCharStart(text, text + 1), text);
  EXPECT_EQ(Utf8PreviousCharStart(text, text), text);
  EXPECT_EQ(Utf8PreviousCharStart(text + 2, text + 3), text + 2);
}

}  // namespace
}  // namespace speech
