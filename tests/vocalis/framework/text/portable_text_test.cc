#include "vocalis/framework/text/portable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace speech {
namespace {

// Weight tables are stored by the values of the published hash, so these come from an
// implementation of it written apart from ours, not from this code. They must hold on every
// device, whatever the sign of char there. The texts sit at both ends of each length class.
TEST(TextHash32, GivesThePublishedHashThatStoredTablesWereBuiltWith) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"", 0xdc56d17a},
      {"\xC3", 0xc50263eb},
      {"abc\xC3", 0x569acfba},
      {"abcde", 0xa3f366ac},
      {"hello world!", 0x3d6b1923},
      {"hello world!!", 0x681911b1},
      {"abcdefghijklmnopqrstuvwx", 0x0d4652a4},
      {"abcdefghijklmnopqrstuvwxy", 0x6e629503},
  };
  for (const auto& [text, hash] : cases) {
    EXPECT_EQ(TextHash32(text.data(), text.size()), hash) << text.size();
    EXPECT_EQ(TextHash32(text.data(), text.size(), 7, 9), hash) << text.size();
  }
}

TEST(Utf8PreviousCharStart, StepsOverWholeCharactersAndStopsAtTheStart) {
  const char* text = "a\xC3\xA9";
  EXPECT_EQ(Utf8PreviousCharStart(text, text + 3), text + 1);
  EXPECT_EQ(Utf8PreviousCharStart(text, text + 1), text);
  EXPECT_EQ(Utf8PreviousCharStart(text, text), text);
  EXPECT_EQ(Utf8PreviousCharStart(text + 2, text + 3), text + 2);
}

}  // namespace
}  // namespace speech
