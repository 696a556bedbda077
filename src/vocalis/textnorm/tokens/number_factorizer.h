// Factorised forms of a number, which verbalising grammars read more easily than digits: each digit
// is followed by the exponent of its place, as in 1[E3]2[E2]3[E1]4 for 1234. The schemes differ in
// where a language groups large numbers, whether zeros are spoken, the order of tens and units, and
// the arrangement of ordinals.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace speech::tts {

// The bit of a scheme name such as "WShort"; 0 for any other name.
unsigned ParseFactorizationScheme(std::string_view name);

class NumberFactorizer {
 public:
  // Splits the text into a prefix (with any leading zeros), one run of digits and a suffix.
  explicit NumberFactorizer(std::string_view text);

  // Appends the forms of each scheme of the mask, in the order of the scheme bits, each written
  // as prefix, scheme name, ":", factorised digits, suffix. False, appending nothing, for a text
  // without exactly one run of at most 31 digits, or a run of several digits that starts with 0;
  // otherwise whether `forms` is not empty.
  bool Factorize(unsigned scheme_mask, std::vector<std::string>* forms) const;

 private:
  bool invalid_ = false;
  std::string digits_;
  std::string prefix_;
  std::string suffix_;
};

}  // namespace speech::tts
