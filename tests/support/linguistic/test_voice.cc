#include "tests/support/linguistic/test_voice.h"

#include <gtest/gtest.h>

#include "vocalis/synthesis/common/string_utils.h"

namespace test_support {

speech::fenra::TreeMap ParseParams(const std::string& text) {
  speech::fenra::TreeMap params;
  for (const std::string& line : speech::fenra::SplitString(text, '\n')) {
    EXPECT_TRUE(speech::fenra::TreeMap::ParseDefinitions(line, &params)) << line;
  }
  return params;
}

}  // namespace test_support
