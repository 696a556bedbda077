#include "vocalis/textnorm/tokens/number_factorizer.h"

#include <gmock/gmock.h>

#include <random>

#include "base/strings.h"

namespace speech::tts {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

std::vector<std::string> Forms(const std::string& text, const std::string& schemes) {
  unsigned mask = 0;
  for (const std::string& scheme :
       {std::string("WShort"), std::string("WLong"), std::string("WShortGermanic"),
        std::string("Chinese"), std::string("ArabicOrdinals"), std::string("EAsia")}) {
    if (schemes.find(scheme + " ") != std::string::npos) mask |= ParseFactorizationScheme(scheme);
  }
  std::vector<std::string> forms;
  NumberFactorizer(text).Factorize(mask, &forms);
  return forms;
}

TEST(NumberFactorizer, WritesEachSchemesForms) {
  const struct {
    const char* text;
    const char* schemes;
    std::vector<std::string> forms;
  } cases[] = {
      {"1234", "WShort ", {"WShort:1[E3]2[E2]3[E1]4"}},
      {"1000", "WShort ", {"WShort:1[E3]"}},
      {"20000", "WShort ", {"WShort:2[E1][E3]"}},
      {"1000000000", "WLong ", {"WLong:1[E3][E6]"}},
      {"1005", "Chinese ", {"Chinese:1[E3][ZERO]5"}},
      {"1050", "Chinese ", {"Chinese:1[E3][ZERO]5[E1]"}},
      {"1500", "Chinese ", {"Chinese:1[E3]5[E2]"}},
      {"23", "WShortGermanic ", {"WShortGermanic:32[E1]"}},
      {"1984",
       "WShortGermanic ",
       {"WShortGermanic:1[E3]9[E2]48[E1]", "WShortGermanicHundreds:91[E1][E2]48[E1]"}},
      {"123", "ArabicOrdinals ", {"ArabicOrdinals:32[E1][AFTER]1[E2]"}},
      {"105", "ArabicOrdinals ", {"ArabicOrdinals:5[AFTER]1[E2]"}},
      {"23", "ArabicOrdinals ", {"ArabicOrdinals:32[E1]"}},
      {"20", "ArabicOrdinals ", {"ArabicOrdinals:2[E1]"}},
      {"7", "ArabicOrdinals ", {"ArabicOrdinals:7"}},
      {"0", "WShort WLong ", {"WShort:0", "WLong:0"}},
      {"007", "WShort ", {"00WShort:7"}},
      {"12nd", "WShort ", {"WShort:1[E1]2nd"}},
      {"\"42\"", "WShort ", {"\"WShort:4[E1]2\""}},
  };
  for (const auto& c : cases) EXPECT_EQ(Forms(c.text, c.schemes), c.forms) << c.text;
}

TEST(NumberFactorizer, RefusesTextsWithoutOneShortRunOfDigits) {
  for (const char* text : {"12ab3", "1.5", "", "abc", "12345678901234567890123456789012"}) {
    EXPECT_THAT(Forms(text, "WShort "), IsEmpty()) << text;
  }
  EXPECT_THAT(Forms("1234", ""), IsEmpty());
  EXPECT_EQ(ParseFactorizationScheme("Roman"), 0);
  EXPECT_EQ(ParseFactorizationScheme("MLong"), 512);
}

// Reads a WShort form back: a digit with E1 or E2 counts in its group, a group marker (E3 and
// above) closes the group at its power, and a digit without marker is a unit.
uint64_t Evaluate(const std::string& form) {
  uint64_t total = 0;
  uint64_t group = 0;
  uint64_t pending = 0;
  const auto power = [](int exponent) {
    uint64_t value = 1;
    while (exponent-- > 0) value *= 10;
    return value;
  };
  for (size_t i = form.find(':') + 1; i < form.size();) {
    if (base::IsAsciiDigit(form[i])) {
      group += pending;
      pending = form[i++] - '0';
      continue;
    }
    const size_t close = form.find(']', i);
    const int exponent = std::stoi(form.substr(i + 2, close - i - 2));
    i = close + 1;
    if (exponent < 3) {
      group += pending * power(exponent);
    } else {
      total += (group + pending) * power(exponent);
      group = 0;
    }
    pending = 0;
  }
  return total + group + pending;
}

TEST(NumberFactorizer, ShortScaleFormsEvaluateBackToTheNumber) {
  std::mt19937_64 random(21);
  for (int i = 0; i < 2000; ++i) {
    const uint64_t number = random() >> (random() % 64);
    const std::string digits = std::to_string(number);
    const std::vector<std::string> forms = Forms(digits, "WShort ");
    ASSERT_EQ(forms.size(), 1) << digits;
    EXPECT_EQ(Evaluate(forms[0]), number) << forms[0];
  }
}

}  // namespace
}  // namespace speech::tts
