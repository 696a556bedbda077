// What the English tokenising and verbalising rules share: the currencies and quantities that both
// name, and the small rule pieces that both are written with.
#pragma once

#include <string>
#include <vector>

#include "tests/support/grammar/rule_builder.h"

namespace samples::english {

using nlp_fst::rules::Rule;

// A currency: its symbol in the text, its code in the token and its words.
struct Currency {
  const char* symbol;
  const char* code;
  const char* unit;
  const char* units;
  const char* subunit;
  const char* subunits;
};
inline constexpr Currency kCurrencies[] = {
    {"$", "usd", "dollar", "dollars", "cent", "cents"},
    {"\xC2\xA3", "gbp", "pound", "pounds", "penny", "pence"},
    {"\xE2\x82\xAC", "eur", "euro", "euros", "cent", "cents"},
};

// The quantities that an amount may be given in, "$4.5 million", as the token names them.
inline constexpr const char* kQuantities[] = {"thousand", "million", "billion", "trillion"};

// Readings that a plainer one shares digits with: "twenty oh five" for 2005 is "two thousand five".
inline constexpr float kRarerReading = 0.5f;

inline Rule Out(const std::string& text, float weight = 0) {
  return nlp_fst::rules::Cross("", text, weight);
}
inline Rule Drop(const std::string& text) { return nlp_fst::rules::Cross(text, ""); }
inline Rule DropAnyOf(const std::vector<std::string>& texts) {
  std::vector<Rule> rules;
  for (const std::string& text : texts) rules.push_back(Drop(text));
  return nlp_fst::rules::Union(rules);
}

}  // namespace samples::english
