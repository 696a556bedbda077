#include "vocalis/framework/text/portable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace speech {
namespace {

// Weight tables are stored by these values, so they must hold on every device, whatever the sign
// of char there. The texts sit at both ends of each length class.
TEST(TextHash32, KeepsTheValuesThatStoredTablesWereHashedWith) {
  const std::pair<std::string, uint32_t> cases[] = {
      {"", 0xff19274a},
      {"\xC3", 0x2c33d518},
      {"abc\xC3", 0x92783d10},
      {"abcde", 0xf162bdf4},
      {"hello world!", 0xa5e784a8},
      {"hello world!!", 0xff4a6d15},
      {"abcdefghijklmnopqrstuvwx", 0x62ef6ff6},
      {"abcdefghijklmnopqrstuvwxy", 0xbc98af02},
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
