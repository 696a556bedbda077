// The "ALL" rule of the sample English grammar (see english_grammar.h): each class that the
// tokenising rule writes, said in words.
#include <string>
#include <utility>
#include <vector>

#include "samples/vocalis/english/english_grammar.h"
#include "samples/vocalis/english/english_rule_parts.h"

namespace samples {
namespace {

using namespace nlp_fst::rules;
using english::Currency;
using english::Drop;
using english::kCurrencies;
using english::kQuantities;
using english::kRarerReading;
using english::Out;

constexpr const char* kDigits[] = {"zero", "one", "two",   "three", "four",
                                   "five", "six", "seven", "eight", "nine"};
constexpr const char* kTeens[] = {"ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                  "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
constexpr const char* kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                                 "fifty", "sixty", "seventy", "eighty", "ninety"};
constexpr const char* kOrdinalDigits[] = {"",      "first", "second",  "third",  "fourth",
                                          "fifth", "sixth", "seventh", "eighth", "ninth"};
constexpr const char* kOrdinalTeens[] = {"tenth",      "eleventh",  "twelfth",   "thirteenth",
                                         "fourteenth", "fifteenth", "sixteenth", "seventeenth",
                                         "eighteenth", "nineteenth"};
constexpr const char* kOrdinalTens[] = {"",          "",         "twentieth", "thirtieth",
                                        "fortieth",  "fiftieth", "sixtieth",  "seventieth",
                                        "eightieth", "ninetieth"};

constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz";
// Digits read one by one, for a number too long for the scales that the rule says.
constexpr float kDigitByDigitCost = 10;

Rule Quote() { return Optional(Drop("\"")); }
Rule ReadField(const std::string& name, const Rule& value) {
  return Concatenate({Drop(name + ": "), Quote(), value, Quote()});
}
Rule Word(const std::string& word) { return Out(word + " "); }

Rule NonzeroDigit() {
  std::vector<Rule> digits;
  for (int d = 1; d <= 9; ++d)
    digits.push_back(Cross(std::to_string(d), std::string(kDigits[d]) + " "));
  return Union(digits);
}

Rule AnyDigit() { return Union({Cross("0", "zero "), NonzeroDigit()}); }

// Factorised digits below a thousand, such as 4[E2]2[E1]7.
Rule FactorisedGroup() {
  const Rule nonzero = NonzeroDigit();
  std::vector<Rule> below_hundred = {nonzero};
  for (int u = 0; u <= 9; ++u) {
    below_hundred.push_back(Cross("1[E1]" + std::string(u == 0 ? "" : std::to_string(u)),
                                  std::string(kTeens[u]) + " "));
  }
  for (int t = 2; t <= 9; ++t) {
    below_hundred.push_back(Concatenate(
        {Cross(std::to_string(t) + "[E1]", std::string(kTens[t]) + " "), Optional(nonzero)}));
  }
  const Rule rest = Union(below_hundred);
  const Rule hundreds = Concatenate({nonzero, Cross("[E2]", "hundred ")});
  return Union({Concatenate({hundreds, Optional(rest)}), rest});
}

// The factorised digits of a whole number, groups of thousands up to trillions: 1[E6]2[E1][E3].
Rule FactorisedNumber() {
  const std::pair<const char*, const char*> scales[] = {
      {"[E12]", "trillion "}, {"[E9]", "billion "}, {"[E6]", "million "}, {"[E3]", "thousand "}};
  std::vector<Rule> parts;
  for (const auto& [marker, word] : scales) {
    parts.push_back(Optional(Concatenate({FactorisedGroup(), Cross(marker, word)})));
  }
  parts.push_back(Optional(FactorisedGroup()));
  return Union({Cross("0", "zero "), Concatenate(parts)});
}

// Factorised digits below a thousand whose last word is an ordinal: 1[E2]2[E1]1 "one hundred
// twenty first", 3[E2] "three hundredth".
Rule FactorisedOrdinalGroup() {
  std::vector<Rule> units;
  for (int d = 1; d <= 9; ++d) {
    units.push_back(Cross(std::to_string(d), std::string(kOrdinalDigits[d]) + " "));
  }
  const Rule unit = Union(units);
  std::vector<Rule> below_hundred = {unit};
  for (int u = 0; u <= 9; ++u) {
    below_hundred.push_back(Cross("1[E1]" + std::string(u == 0 ? "" : std::to_string(u)),
                                  std::string(kOrdinalTeens[u]) + " "));
  }
  for (int t = 2; t <= 9; ++t) {
    below_hundred.push_back(Cross(std::to_string(t) + "[E1]", std::string(kOrdinalTens[t]) + " "));
    below_hundred.push_back(
        Concatenate({Cross(std::to_string(t) + "[E1]", std::string(kTens[t]) + " "), unit}));
  }
  const Rule rest = Union(below_hundred);
  const Rule hundreds = Concatenate({NonzeroDigit(), Cross("[E2]", "hundred ")});
  return Union({Concatenate({hundreds, rest}),
                Concatenate({NonzeroDigit(), Cross("[E2]", "hundredth ")}), rest});
}

// The factorised digits of a whole number said as an ordinal: "one thousand two hundred fiftieth",
// "two millionth".
Rule FactorisedOrdinal() {
  const std::pair<const char*, const char*> scales[] = {
      {"[E12]", "trillion"}, {"[E9]", "billion"}, {"[E6]", "million"}, {"[E3]", "thousand"}};
  std::vector<Rule> endings;
  std::vector<Rule> higher;  // The cardinal scales before the one that ends the number.
  for (const auto& [marker, word] : scales) {
    std::vector<Rule> ending = higher;
    ending.push_back(FactorisedGroup());
    ending.push_back(Cross(marker, std::string(word) + "th "));
    endings.push_back(Concatenate(ending));
    higher.push_back(
        Optional(Concatenate({FactorisedGroup(), Cross(marker, std::string(word) + " ")})));
  }
  higher.push_back(FactorisedOrdinalGroup());
  endings.push_back(Concatenate(higher));
  return Concatenate({Drop(std::string(kEnglishNumberScheme) + ":"), Union(endings)});
}

Rule Number() {
  return Concatenate({Drop(std::string(kEnglishNumberScheme) + ":"), FactorisedNumber()});
}

// The plain digits of a number, one by one: the only reading of a number beyond the trillions.
Rule DigitByDigit() { return Concatenate({OneOrMore(AnyDigit()), Out("", kDigitByDigitCost)}); }

// A whole number in words, or digit by digit when it is too long for that.
Rule WholeNumber() { return Union({Number(), DigitByDigit()}); }

// An ordinal too long for words: its digits one by one, the last as an ordinal, "one two third".
Rule OrdinalDigitByDigit() {
  std::vector<Rule> last;
  for (int d = 0; d <= 9; ++d) {
    last.push_back(
        Cross(std::to_string(d), std::string(d == 0 ? "zeroth" : kOrdinalDigits[d]) + " "));
  }
  return Concatenate({Closure(AnyDigit()), Union(last), Out("", kDigitByDigitCost)});
}

// Plain digits from 10 to 99: "42".
Rule PlainTwoDigits() {
  std::vector<Rule> readings;
  for (int u = 0; u <= 9; ++u) {
    readings.push_back(Cross("1" + std::to_string(u), std::string(kTeens[u]) + " "));
  }
  for (int t = 2; t <= 9; ++t) {
    readings.push_back(Concatenate({Cross(std::to_string(t), std::string(kTens[t]) + " "),
                                    Union({Drop("0"), NonzeroDigit()})}));
  }
  return Union(readings);
}

// Plain digits from 1 to 99, a leading zero allowed: "7", "07", "42".
Rule PlainBelowHundred() {
  return Union({Concatenate({Optional(Drop("0")), NonzeroDigit()}), PlainTwoDigits()});
}

// Plain digits from 1 to 99 as an ordinal: "29" as "twenty ninth".
Rule PlainOrdinal() {
  std::vector<Rule> units;
  for (int d = 1; d <= 9; ++d)
    units.push_back(Cross(std::to_string(d), std::string(kOrdinalDigits[d]) + " "));
  const Rule unit = Union(units);
  std::vector<Rule> readings = {unit};
  for (int u = 0; u <= 9; ++u) {
    readings.push_back(Cross("1" + std::to_string(u), std::string(kOrdinalTeens[u]) + " "));
  }
  for (int t = 2; t <= 9; ++t) {
    readings.push_back(Cross(std::to_string(t) + "0", std::string(kOrdinalTens[t]) + " "));
    readings.push_back(Concatenate({Cross(std::to_string(t), std::string(kTens[t]) + " "), unit}));
  }
  return Concatenate({Optional(Drop("0")), Union(readings)});
}

// A year of four digits: 1984 "nineteen eighty four", 1905 "nineteen oh five", 1900 "nineteen
// hundred", 2000 to 2009 "two thousand (and the digit)", 2026 "twenty twenty six"; or of two, as
// a date with slashes writes it: 92 "ninety two", 05 "oh five".
Rule PlainYear() {
  const Rule oh_digit = Concatenate({Cross("0", "oh ", kRarerReading), NonzeroDigit()});
  const Rule second_half =
      Union({Cross("00", "hundred ", kRarerReading), oh_digit, PlainTwoDigits()});
  const Rule two_thousands =
      Concatenate({Cross("200", "two thousand "), Union({Drop("0"), NonzeroDigit()})});
  return Union(
      {two_thousands, Concatenate({PlainTwoDigits(), second_half}), oh_digit, PlainTwoDigits()});
}

Rule FractionDigits() { return Concatenate({Out("point "), OneOrMore(AnyDigit())}); }

Rule QuantityWord() {
  std::vector<Rule> rules;
  for (const char* quantity : kQuantities)
    rules.push_back(Cross(quantity, std::string(quantity) + " "));
  return Union(rules);
}

Rule Negative() { return Cross("negative: true ", "minus "); }

// The fields of a Decimal in their order: "minus", the whole part, the fraction, the quantity. A
// fraction alone, ".5", is read from its point: "point five".
Rule DecimalReading() {
  const Rule fraction = ReadField("fractional_part", FractionDigits());
  const Rule number = Union({Concatenate({ReadField("integer_part", WholeNumber()),
                                          Optional(Concatenate({Drop(" "), fraction}))}),
                             fraction});
  return Concatenate({Optional(Negative()), number,
                      Optional(Concatenate({Drop(" "), ReadField("quantity", QuantityWord())}))});
}

// A fraction: "one over two", "minus three over four", "one and one over two".
Rule FractionReading() {
  const Rule whole =
      Concatenate({ReadField("integer_part", WholeNumber()), Drop(" "), Word("and")});
  return Concatenate({Optional(Negative()), Optional(whole), ReadField("numerator", WholeNumber()),
                      Drop(" "), Word("over"), ReadField("denominator", WholeNumber())});
}

Rule ClassReading(const std::string& name, const Rule& fields) {
  return Concatenate({Drop(name + " { "), fields, Drop(" }")});
}

// Two digits of a hundredth, from "01" to "99": "5" is five tenths, not five cents.
Rule Hundredths() { return Union({Concatenate({Drop("0"), NonzeroDigit()}), PlainTwoDigits()}); }

// The digits after the point of an amount that is not in whole hundredths, "4.5", "3.333", read
// from the point.
Rule PointFraction() {
  const Rule digit = AnyDigit();
  return Concatenate(
      {Out("point "), Union({digit, Concatenate({digit, digit, OneOrMore(digit)})})});
}

// An amount of money: "one dollar", "twelve dollars and ninety nine cents", "ninety nine cents",
// "four point five dollars", "four point five million dollars", "minus five dollars". Whole
// amounts and those of hundredths (two digits after the point) are said in units and subunits,
// any other in units from the point.
Rule MoneyReading(const Currency& currency) {
  const Rule units = Word(currency.units);
  const Rule one = Concatenate(
      {ReadField("integer_part", Cross(std::string(kEnglishNumberScheme) + ":1", "one ")),
       Word(currency.unit)});
  const Rule whole = Concatenate({ReadField("integer_part", WholeNumber()),
                                  Out(std::string(currency.units) + " ", kRarerReading)});
  const Rule subunits = Union({Concatenate({Cross("01", "one "), Word(currency.subunit)}),
                               Concatenate({Hundredths(), Word(currency.subunits)})});
  const Rule with_subunits = Concatenate(
      {Union({one, whole}), Drop(" "),
       ReadField("fractional_part", Union({Drop("00"), Concatenate({Word("and"), subunits})}))});
  const Rule subunits_alone =
      ReadField("fractional_part",
                Union({subunits, Concatenate({Cross("00", "zero "), Word(currency.subunits)})}));
  const Rule in_units =
      Concatenate({Union({Concatenate({ReadField("integer_part", WholeNumber()), Drop(" "),
                                       ReadField("fractional_part", PointFraction())}),
                          ReadField("fractional_part", PointFraction())}),
                   units});
  const Rule fraction = Concatenate({Drop(" "), ReadField("fractional_part", FractionDigits())});
  const Rule quantity = Concatenate({Drop(" "), ReadField("quantity", QuantityWord())});
  const Rule with_quantity =
      Concatenate({ReadField("integer_part", WholeNumber()), Optional(fraction), quantity, units});
  const Rule amount = Union({one, whole, with_subunits, subunits_alone, in_units, with_quantity});
  return Concatenate({Drop("money { amount { "), Optional(Negative()), amount,
                      Drop(" } currency: "), Quote(), Drop(currency.code), Quote(), Drop(" }")});
}

// A time of day: "ten thirty", "nine oclock", "nine fifty seven and thirty five seconds".
Rule TimeReading() {
  const Rule minutes =
      Union({Cross("0", "oclock "), Concatenate({Optional(Drop("0")), Out("oh "), NonzeroDigit()}),
             PlainTwoDigits()});
  const Rule hours = Union({Cross("0", "zero "), PlainBelowHundred()});
  // Whole minutes, "10:30:00", are said without their seconds.
  const Rule seconds = Union({Cross("1", "one second "),
                              Concatenate({PlainBelowHundred(), Out("seconds ", kRarerReading)})});
  const Rule with_seconds = Union(
      {Drop(" seconds: 0"), Concatenate({Drop(" "), Word("and"), ReadField("seconds", seconds)})});
  return ClassReading("time", Concatenate({ReadField("hours", hours), Drop(" "),
                                           ReadField("minutes", minutes), Optional(with_seconds)}));
}

// A date, read month first whatever the order of its fields in the text, or a year alone.
Rule DateReading() {
  const Rule month = ReadField("month", Concatenate({OneOrMore(CopyAnyOf(kLower)), Out(" ")}));
  const Rule day = Concatenate({Drop(" "), ReadField("day", PlainOrdinal())});
  const Rule year = ReadField("year", PlainYear());
  const Rule then_year = Concatenate({Drop(" "), year});
  return ClassReading(
      "date",
      Union({Concatenate({month, Union({Concatenate({day, Optional(then_year)}), then_year})}),
             year}));
}

}  // namespace

nlp_fst::StdVectorFst EnglishVerbalizeRule() {
  std::vector<Rule> readings = {
      ClassReading("cardinal", ReadField("integer", WholeNumber())),
      // The serialisation spec's form of a cardinal.
      Concatenate({Drop("cardinal|integer:"), WholeNumber(), Drop("|")}),
      ClassReading("ordinal",
                   ReadField("integer", Union({FactorisedOrdinal(), OrdinalDigitByDigit()}))),
      ClassReading("decimal", DecimalReading()),
      Concatenate({ClassReading("percent", DecimalReading()), Word("percent")}),
      ClassReading("fraction", FractionReading()),
      TimeReading(),
      DateReading(),
  };
  for (const Currency& currency : kCurrencies) readings.push_back(MoneyReading(currency));
  return Union(readings);
}

}  // namespace samples
