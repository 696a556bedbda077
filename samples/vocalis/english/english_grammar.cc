#include "samples/vocalis/english/english_grammar.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "tests/support/grammar/rule_builder.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/optimize/encode.h"
#include "vocalis/fst/algorithms/optimize/minimize.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/arc_sort.h"

namespace samples {
namespace {

using namespace nlp_fst::rules;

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

struct Month {
  const char* name;
  const char* abbreviation;  // Empty when the name is short already.
};
constexpr Month kMonths[] = {
    {"january", "jan"},   {"february", "feb"}, {"march", "mar"},    {"april", "apr"},
    {"may", ""},          {"june", "jun"},     {"july", "jul"},     {"august", "aug"},
    {"september", "sep"}, {"october", "oct"},  {"november", "nov"}, {"december", "dec"},
};

// A currency: its symbol in the text, its code in the token and its words.
struct Currency {
  const char* symbol;
  const char* code;
  const char* unit;
  const char* units;
  const char* subunit;
  const char* subunits;
};
constexpr Currency kCurrencies[] = {
    {"$", "usd", "dollar", "dollars", "cent", "cents"},
    {"\xC2\xA3", "gbp", "pound", "pounds", "penny", "pence"},
    {"\xE2\x82\xAC", "eur", "euro", "euros", "cent", "cents"},
};
// Symbols read as the word that they stand for.
constexpr std::pair<const char*, const char*> kSymbols[] = {
    {"&", "and"}, {"+", "plus"}, {"=", "equals"}, {"@", "at"}, {"#", "number"}, {"%", "percent"}};
constexpr const char* kQuantities[] = {"million", "billion", "trillion"};

constexpr char kLower[] = "abcdefghijklmnopqrstuvwxyz";
constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDigitBytes[] = "0123456789";
constexpr char kBoundary[] = "<pre></pre>";
// Each token costs the same, so that the reading with the fewest tokens wins: "December 29" is one
// date rather than a word and a number.
constexpr float kTokenCost = 1;
// A hyphen that no token covers only separates; it costs more than a token, so that a spaced dash
// is a pause and a minus after a space a negative number.
constexpr float kHyphenCost = 1.5f;
// A phrase break after a token, so that "Mr." is the title rather than a word that ends a phrase.
constexpr float kPhraseBreakCost = 0.1f;
// Readings that a plainer one shares digits with: "twenty oh five" for 2005 is "two thousand five".
constexpr float kRarerReading = 0.5f;
// A character that nothing else reads becomes a token of its own that the verbaliser skips with a
// warning; it costs more than any reading, so that it is only the last resort.
constexpr float kUnreadableCost = 2;
// Digits read one by one, for a number too long for the scales that the "ALL" rule says.
constexpr float kDigitByDigitCost = 10;
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

Rule Out(const std::string& text, float weight = 0) { return Cross("", text, weight); }
Rule Drop(const std::string& text) { return Cross(text, ""); }
Rule DropAnyOf(const std::vector<std::string>& texts) {
  std::vector<Rule> rules;
  for (const std::string& text : texts) rules.push_back(Drop(text));
  return Union(rules);
}
Rule DropAnyByteOf(const std::string& bytes) {
  std::vector<std::string> texts;
  for (const char byte : bytes) texts.emplace_back(1, byte);
  return DropAnyOf(texts);
}
std::string Capitalized(std::string word) {
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

// The bytes from `first` to `last`, both included.
std::string ByteRange(unsigned char first, unsigned char last) {
  std::string bytes;
  for (unsigned byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// ---- Tokenising ----

// White space: ASCII's, the no-break space, the next-line control, the Ogham space mark, the
// spaces from the en quad to the hair space, the line and paragraph separators, the narrow
// no-break space, the medium mathematical space and the ideographic space.
constexpr const char* kSpaces[] = {" ",
                                   "\n",
                                   "\t",
                                   "\r",
                                   "\v",
                                   "\f",
                                   "\xC2\xA0",
                                   "\xC2\x85",
                                   "\xE1\x9A\x80",
                                   "\xE2\x80\x80",
                                   "\xE2\x80\x81",
                                   "\xE2\x80\x82",
                                   "\xE2\x80\x83",
                                   "\xE2\x80\x84",
                                   "\xE2\x80\x85",
                                   "\xE2\x80\x86",
                                   "\xE2\x80\x87",
                                   "\xE2\x80\x88",
                                   "\xE2\x80\x89",
                                   "\xE2\x80\x8A",
                                   "\xE2\x80\xA8",
                                   "\xE2\x80\xA9",
                                   "\xE2\x80\xAF",
                                   "\xE2\x81\x9F",
                                   "\xE3\x80\x80"};

Rule Space() { return DropAnyOf({std::begin(kSpaces), std::end(kSpaces)}); }

Rule Digit() { return CopyAnyOf(kDigitBytes); }
Rule Digits() { return OneOrMore(Digit()); }

// Digits, or groups of three after thousands commas, which are dropped: 1,000,000.
Rule GroupedDigits() {
  const Rule lead = Concatenate({Digit(), Optional(Digit()), Optional(Digit())});
  const Rule group = Concatenate({Drop(","), Digit(), Digit(), Digit()});
  return Union({Digits(), Concatenate({lead, OneOrMore(group)})});
}

Rule QuotedField(const std::string& field, const Rule& value) {
  return Concatenate({Out(field + ": \""), value, Out("\" ")});
}

// Marks that may follow a token directly: they end a phrase, make a pause, or are not read.
Rule PhraseEndMark() { return DropAnyOf({".", "!", "?", "\xE2\x80\xA6"}); }
Rule PauseMark() {
  return DropAnyOf({",", ";", ":", "(", ")", "[", "]", "\xE2\x80\x94", "\xE2\x80\x93"});
}
Rule SilentMark() { return DropAnyOf({"\"", "'", "-", "/", "\xE2\x80\x9D", "\xE2\x80\x99"}); }

// The end of a token. The text parser moves one byte from a token to the next when nothing
// separates them, and shortens the token's name by it when that name is the text it covered; so a
// token covers the marks that follow it directly, and a pause or phrase break that they make
// comes after it as a token of its own.
Rule TokenEnd() {
  const Rule any_mark = Union({PhraseEndMark(), PauseMark(), SilentMark()});
  const Rule phrase_end = Concatenate(
      {Closure(Union({PauseMark(), SilentMark()})), PhraseEndMark(), Closure(any_mark),
       Out("} tokens { name: \".\" type: PUNCT phrase_break: true } ", kPhraseBreakCost)});
  const Rule pause =
      Concatenate({Closure(SilentMark()), PauseMark(), Closure(Union({PauseMark(), SilentMark()})),
                   Out("} tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT } ")});
  const Rule silent = Concatenate({OneOrMore(SilentMark()), Out("} ")});
  return Union({Out("} "), phrase_end, pause, silent});
}

Rule TokenOf(const Rule& body) {
  return Concatenate({Out("tokens { ", kTokenCost), body, TokenEnd()});
}

// Latin letters with marks, read as the letters they carry them on, so that "Café" and "Zürich"
// are words like others; each is two bytes of UTF-8.
constexpr std::pair<const char*, const char*> kMarkedLetters[] = {
    {"àáâãäåāăą", "a"}, {"ÀÁÂÃÄÅĀĂĄ", "A"}, {"çćčĉ", "c"},      {"ÇĆČĈ", "C"}, {"ďđ", "d"},
    {"ĎĐ", "D"},        {"èéêëēĕėęě", "e"}, {"ÈÉÊËĒĔĖĘĚ", "E"}, {"ğĝ", "g"},   {"ĞĜ", "G"},
    {"ìíîïīĭįı", "i"},  {"ÌÍÎÏĪĬĮİ", "I"},  {"łľĺ", "l"},       {"ŁĽĹ", "L"},  {"ñńňņ", "n"},
    {"ÑŃŇŅ", "N"},      {"òóôõöøōő", "o"},  {"ÒÓÔÕÖØŌŐ", "O"},  {"řŕ", "r"},   {"ŘŔ", "R"},
    {"śšşŝ", "s"},      {"ŚŠŞŜ", "S"},      {"ťţ", "t"},        {"ŤŢ", "T"},   {"ùúûüūůűų", "u"},
    {"ÙÚÛÜŪŮŰŲ", "U"},  {"ýÿ", "y"},        {"ÝŸ", "Y"},        {"źżž", "z"},  {"ŹŻŽ", "Z"},
    {"ß", "ss"},        {"æ", "ae"},        {"Æ", "AE"},        {"œ", "oe"},   {"Œ", "OE"},
};

// A combining mark, which decomposed text writes after the letter that carries it ("e" and
// U+0301 for "é"): the combining diacritical marks and their extension and supplement, the marks
// for symbols and the combining half marks.
Rule CombiningMark() {
  const auto marks = [](const std::string& lead, unsigned char first, unsigned char last) {
    return Concatenate({Drop(lead), DropAnyByteOf(ByteRange(first, last))});
  };
  return Union({marks("\xCC", 0x80, 0xBF), marks("\xCD", 0x80, 0xAF), marks("\xE1\xAA", 0xB0, 0xBF),
                marks("\xE1\xAB", 0x80, 0xBF), marks("\xE1\xB7", 0x80, 0xBF),
                marks("\xE2\x83", 0x90, 0xBF), marks("\xEF\xB8", 0xA0, 0xAF)});
}

// A character that shows nothing inside a word, which the word is read without: a variation
// selector (of either block), the soft hyphen, the zero-width non-joiner and joiner, the word
// joiner and the zero-width no-break space.
Rule InvisibleInWord() {
  std::vector<Rule> rules = {
      Concatenate({Drop("\xEF\xB8"), DropAnyByteOf(ByteRange(0x80, 0x8F))}),
      Concatenate({Drop("\xF3\xA0"), DropAnyByteOf(ByteRange(0x84, 0x86)),
                   DropAnyByteOf(ByteRange(0x80, 0xBF))}),
      Concatenate({Drop("\xF3\xA0\x87"), DropAnyByteOf(ByteRange(0x80, 0xAF))}),
  };
  rules.push_back(
      DropAnyOf({"\xC2\xAD", "\xE2\x80\x8C", "\xE2\x80\x8D", "\xE2\x81\xA0", kByteOrderMark}));
  return Union(rules);
}

// A letter and the combining marks and invisible characters after it.
Rule Letter() {
  std::vector<Rule> rules = {CopyAnyOf(kLetters)};
  for (const auto& [marked, plain] : kMarkedLetters) {
    const std::string_view letters = marked;
    for (size_t i = 0; i + 1 < letters.size(); i += 2) {
      rules.push_back(Cross(letters.substr(i, 2), plain));
    }
  }
  return Concatenate({Union(rules), Closure(Union({CombiningMark(), InvisibleInWord()}))});
}

// One well-formed UTF-8 character that nothing else reads, as a token of letters that the "ALL"
// rule does not say: the verbaliser logs it and goes on without it. Letters, digits, white space
// and the double quote are read elsewhere; a backslash is escaped in the token's text. `opening`
// comes out after the character's first byte has been read, so that a token before it keeps its
// last letter (see TokenEnd).
Rule UnreadableCharacter(const std::string& opening) {
  const std::string fields = opening + "name: \"\" type: SEMIOTIC_CLASS letters: \"";
  const auto first_byte = [&fields](const std::string& bytes) {
    std::vector<Rule> rules;
    for (const char byte : bytes) {
      const std::string text(1, byte);
      rules.push_back(Cross(text, fields + (byte == '\\' ? "\\\\" : text)));
    }
    return Union(rules);
  };
  const Rule tail = CopyAnyOf(ByteRange(0x80, 0xBF));
  const std::string read_elsewhere = std::string(kLetters) + kDigitBytes + " \t\n\r\v\f\"";
  std::string ascii;
  for (const char byte : ByteRange(0x01, 0x7F)) {
    if (read_elsewhere.find(byte) == std::string::npos) ascii += byte;
  }
  const Rule character = Union({
      first_byte(ascii),
      Concatenate({first_byte(ByteRange(0xC2, 0xDF)), tail}),
      Concatenate({first_byte("\xE0"), CopyAnyOf(ByteRange(0xA0, 0xBF)), tail}),
      Concatenate({first_byte(ByteRange(0xE1, 0xEC)), tail, tail}),
      Concatenate({first_byte("\xED"), CopyAnyOf(ByteRange(0x80, 0x9F)), tail}),
      Concatenate({first_byte(ByteRange(0xEE, 0xEF)), tail, tail}),
      Concatenate({first_byte("\xF0"), CopyAnyOf(ByteRange(0x90, 0xBF)), tail, tail}),
      Concatenate({first_byte(ByteRange(0xF1, 0xF3)), tail, tail, tail}),
      Concatenate({first_byte("\xF4"), CopyAnyOf(ByteRange(0x80, 0x8F)), tail, tail}),
  });
  return Concatenate({character, Out("\" ", kUnreadableCost), TokenEnd()});
}

Rule MoneyToken(bool attached);

// A symbol, a number, an amount of money or a character that nothing reads, straight after a word,
// as a token of its own: "info@example", "AT&T", "MP3", "costs$5". It reads the symbol, or the
// number's first digit, before the next token begins, so that the text parser takes that byte
// rather than the word's last letter.
Rule AttachedToken() {
  std::vector<Rule> rules;
  for (const auto& [symbol, word] : kSymbols) {
    rules.push_back(
        Concatenate({Drop(symbol), Out(std::string("} tokens { name: \"") + word + "\" } ")}));
  }
  for (char digit = '0'; digit <= '9'; ++digit) {
    rules.push_back(Concatenate(
        {Cross(std::string(1, digit), std::string("} tokens { cardinal { integer: \"") + digit),
         Closure(Digit()), Out("\" } "), TokenEnd()}));
  }
  rules.push_back(MoneyToken(true));
  rules.push_back(UnreadableCharacter("} tokens { "));
  return Union(rules);
}

Rule WordToken() {
  const Rule letters = OneOrMore(Letter());
  const Rule apostrophe = Union({Copy("'"), Cross("\xE2\x80\x99", "'")});
  const Rule name = Concatenate(
      {Out("name: \""), letters, Closure(Concatenate({apostrophe, letters})), Out("\" ")});
  return Concatenate({Out("tokens { ", kTokenCost), name, Union({TokenEnd(), AttachedToken()})});
}

// Titles that are always followed by a name, in place of a phrase break after their full stop.
Rule TitleToken() {
  const std::pair<const char*, const char*> titles[] = {
      {"Mr.", "mister"}, {"Mrs.", "missus"}, {"Dr.", "doctor"}, {"St.", "saint"}};
  std::vector<Rule> rules;
  for (const auto& [title, word] : titles) {
    rules.push_back(TokenOf(Cross(title, std::string("name: \"") + word + "\" ")));
  }
  return Union(rules);
}

Rule CardinalToken() {
  return TokenOf(
      Concatenate({Out("cardinal { "), QuotedField("integer", GroupedDigits()), Out("} ")}));
}

Rule OrdinalToken() {
  return TokenOf(Concatenate({Out("ordinal { "), QuotedField("integer", Digits()),
                              DropAnyOf({"st", "nd", "rd", "th"}), Out("} ")}));
}

Rule Minus() { return Concatenate({DropAnyOf({"-", "\xE2\x88\x92"}), Out("negative: true ")}); }
Rule Fraction() { return Concatenate({Drop("."), QuotedField("fractional_part", Digits())}); }

// The fields of a Decimal: integer part, optional fraction.
Rule DecimalFields(bool negative) {
  return Concatenate({negative ? Minus() : Out(""), QuotedField("integer_part", GroupedDigits()),
                      negative ? Optional(Fraction()) : Fraction()});
}

Rule DecimalToken(bool negative) {
  return TokenOf(Concatenate({Out("decimal { "), DecimalFields(negative), Out("} ")}));
}

// A negative number begins the text or follows a space, so that "1990-2000" is two numbers.
Rule NegativeToken() { return Concatenate({Space(), DecimalToken(true)}); }

Rule PercentToken() {
  const Rule fields = Concatenate(
      {Optional(Minus()), QuotedField("integer_part", GroupedDigits()), Optional(Fraction())});
  return TokenOf(Concatenate({Out("percent { "), fields, Drop("%"), Out("} ")}));
}

// An amount of money; `attached` straight after a word, as AttachedToken() reads it.
Rule MoneyToken(bool attached) {
  std::vector<Rule> quantities;
  for (const char* quantity : kQuantities) quantities.push_back(Copy(quantity));
  const Rule quantity = Concatenate({Space(), QuotedField("quantity", Union(quantities))});
  const Rule amount = Concatenate(
      {QuotedField("integer_part", GroupedDigits()), Optional(Fraction()), Optional(quantity)});
  std::vector<Rule> rules;
  for (const Currency& currency : kCurrencies) {
    const Rule fields =
        Concatenate({amount, Out(std::string("} currency: \"") + currency.code + "\" } ")});
    rules.push_back(
        attached ? Concatenate(
                       {Cross(currency.symbol, "} tokens { money { amount { "), fields, TokenEnd()})
                 : TokenOf(Concatenate({Drop(currency.symbol), Out("money { amount { "), fields})));
  }
  return Union(rules);
}

// The period of a time of day, as a word of its own: "a.m.", "am", "AM", "pm". The lexicon spells
// its words as they sound, "ayem" and "peeem".
Rule PeriodToken() {
  std::vector<Rule> rules;
  for (const auto& [period, spelling] : {std::pair{"a", "ayem"}, std::pair{"p", "peeem"}}) {
    const std::string lower = period;
    const std::string upper = Capitalized(lower);
    rules.push_back(
        TokenOf(Concatenate({DropAnyOf({lower + ".m.", lower + "m", upper + "M", upper + ".M."}),
                             Out(std::string("name: \"") + spelling + "\" ")})));
  }
  return Concatenate({Optional(Space()), Union(rules)});
}

Rule TimeToken() {
  const Rule hours = Concatenate({Digit(), Optional(Digit())});
  const Rule minutes = Concatenate({Digit(), Digit()});
  return Concatenate({TokenOf(Concatenate({Out("time { hours: "), hours, Drop(":"),
                                           Out(" minutes: "), minutes, Out(" } ")})),
                      Optional(PeriodToken())});
}

// A month by its capitalised name or abbreviation (with or without a full stop), as its name.
Rule MonthName() {
  std::vector<Rule> rules;
  for (const Month& month : kMonths) {
    rules.push_back(Cross(Capitalized(month.name), month.name));
    const std::string abbreviation = month.abbreviation;
    if (abbreviation.empty()) continue;
    rules.push_back(Cross(Capitalized(abbreviation), month.name));
    rules.push_back(Cross(Capitalized(abbreviation) + ".", month.name));
  }
  return QuotedField("month", Union(rules));
}

Rule DateToken() {
  const Rule day = Concatenate({QuotedField("day", Concatenate({Digit(), Optional(Digit())})),
                                Optional(DropAnyOf({"st", "nd", "rd", "th"}))});
  const Rule year = QuotedField("year", Concatenate({Digit(), Digit(), Digit(), Digit()}));
  const Rule space = Space();
  const Rule then_year = Concatenate({Optional(Drop(",")), space, year});
  const Rule month_first = Concatenate({MonthName(), space, day, Optional(then_year)});
  const Rule day_first =
      Concatenate({day, space, MonthName(), Optional(Concatenate({space, year}))});
  const Rule month_and_year = Concatenate({MonthName(), space, year});
  return TokenOf(
      Concatenate({Out("date { "), Union({month_first, day_first, month_and_year}), Out("} ")}));
}

Rule PunctuationToken(const Rule& text, const std::string& fields) {
  return TokenOf(Concatenate({Out("name: \""), text, Out("\" type: PUNCT " + fields + " ")}));
}

Rule PunctuationTokens() {
  const Rule phrase_end = PunctuationToken(
      Union({OneOrMore(CopyAnyOf(".!?")), Cross("\xE2\x80\xA6", "...")}), "phrase_break: true");
  // A spaced hyphen is a dash. The space before it separates it from the word before, as any
  // space does: inside the dash, it would be the byte that the text parser moves from that word.
  const Rule dash = Union({Cross("\xE2\x80\x94", "-"), Cross("\xE2\x80\x93", "-"), Copy("--"),
                           Concatenate({Copy("-"), Space()})});
  const Rule pause =
      PunctuationToken(Union({CopyAnyOf(",;:()[]"), dash}), "pause_length: PAUSE_SHORT");
  return Union({phrase_end, pause});
}

// What separates tokens and is not read: white space, quotes, and a hyphen.
Rule Separator() {
  const Rule space = Space();
  const Rule quote =
      DropAnyOf({"\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99"});
  return Union({space, quote, Cross("-", "", kHyphenCost), Cross("/", "", kHyphenCost)});
}

Rule SymbolToken() {
  std::vector<Rule> rules;
  for (const auto& [symbol, word] : kSymbols) {
    rules.push_back(TokenOf(Cross(symbol, std::string("name: \"") + word + "\" ")));
  }
  return Union(rules);
}

// ---- Verbalising ----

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
// hundred", 2000 to 2009 "two thousand (and the digit)", 2026 "twenty twenty six".
Rule PlainYear() {
  const Rule second_half =
      Union({Cross("00", "hundred ", kRarerReading),
             Concatenate({Cross("0", "oh ", kRarerReading), NonzeroDigit()}), PlainTwoDigits()});
  const Rule two_thousands =
      Concatenate({Cross("200", "two thousand "), Union({Drop("0"), NonzeroDigit()})});
  return Union({two_thousands, Concatenate({PlainTwoDigits(), second_half})});
}

Rule FractionDigits() { return Concatenate({Out("point "), OneOrMore(AnyDigit())}); }

Rule QuantityWord() {
  std::vector<Rule> rules;
  for (const char* quantity : kQuantities)
    rules.push_back(Cross(quantity, std::string(quantity) + " "));
  return Union(rules);
}

// The fields of a Decimal in their order: "minus", the whole part, the fraction, the quantity.
Rule DecimalReading() {
  return Concatenate(
      {Optional(Cross("negative: true ", "minus ")), ReadField("integer_part", WholeNumber()),
       Optional(Concatenate({Drop(" "), ReadField("fractional_part", FractionDigits())})),
       Optional(Concatenate({Drop(" "), ReadField("quantity", QuantityWord())}))});
}

Rule ClassReading(const std::string& name, const Rule& fields) {
  return Concatenate({Drop(name + " { "), fields, Drop(" }")});
}

// An amount of money: "one dollar", "twelve dollars and ninety nine cents", "four point five
// million dollars". Whole amounts and those of a hundredth (two digits) are said in units and
// subunits.
Rule MoneyReading(const Currency& currency) {
  const Rule units = Word(currency.units);
  const Rule one = Concatenate(
      {ReadField("integer_part", Cross(std::string(kEnglishNumberScheme) + ":1", "one ")),
       Word(currency.unit)});
  const Rule whole = Concatenate({ReadField("integer_part", WholeNumber()),
                                  Out(std::string(currency.units) + " ", kRarerReading)});
  const Rule subunits = Union({Concatenate({Cross("01", "one "), Word(currency.subunit)}),
                               Concatenate({PlainBelowHundred(), Word(currency.subunits)})});
  const Rule with_subunits = Concatenate(
      {Union({one, whole}), Drop(" "),
       ReadField("fractional_part", Union({Drop("00"), Concatenate({Word("and"), subunits})}))});
  const Rule fraction = Concatenate({Drop(" "), ReadField("fractional_part", FractionDigits())});
  const Rule quantity = Concatenate({Drop(" "), ReadField("quantity", QuantityWord())});
  const Rule with_quantity =
      Concatenate({ReadField("integer_part", WholeNumber()), Optional(fraction), quantity, units});
  const Rule amount = Union({one, whole, with_subunits, with_quantity});
  return Concatenate({Drop("money { amount { "), amount, Drop(" } currency: "), Quote(),
                      Drop(currency.code), Quote(), Drop(" }")});
}

Rule TimeReading() {
  const Rule minutes =
      Union({Cross("0", "oclock "), Concatenate({Optional(Drop("0")), Out("oh "), NonzeroDigit()}),
             PlainTwoDigits()});
  const Rule hours = Union({Cross("0", "zero "), PlainBelowHundred()});
  return ClassReading(
      "time", Concatenate({ReadField("hours", hours), Drop(" "), ReadField("minutes", minutes)}));
}

// A date, read month first whatever the order of its fields in the text.
Rule DateReading() {
  const Rule month = ReadField("month", Concatenate({OneOrMore(CopyAnyOf(kLower)), Out(" ")}));
  const Rule day = Concatenate({Drop(" "), ReadField("day", PlainOrdinal())});
  const Rule year = Concatenate({Drop(" "), ReadField("year", PlainYear())});
  return ClassReading("date",
                      Concatenate({month, Union({Concatenate({day, Optional(year)}), year})}));
}

// The same rule with the fewest states: its alternatives all begin by writing "tokens { ", and
// as written each does so on states of its own, which composition with a text would all visit.
// Label pairs and weights are encoded as single labels, so that the rule is determinised and
// minimised as an unweighted acceptor.
Rule Optimized(Rule rule) {
  nlp_fst::RmEpsilon(&rule);
  nlp_fst::EncodeMapper<nlp_fst::StdArc> mapper(nlp_fst::kEncodeLabels | nlp_fst::kEncodeWeights,
                                                nlp_fst::kEncode);
  nlp_fst::Encode(&rule, &mapper);
  Rule deterministic;
  nlp_fst::Determinize(rule, &deterministic);
  nlp_fst::MinimizeAcceptor(&deterministic);
  nlp_fst::Decode(&deterministic, mapper);
  nlp_fst::SortArcsByLabel(&deterministic, nlp_fst::ArcOrder::kByInput);
  return deterministic;
}

}  // namespace

nlp_fst::StdVectorFst EnglishTokenizeRule() {
  const Rule token =
      Union({WordToken(), TitleToken(), CardinalToken(), OrdinalToken(), DecimalToken(false),
             NegativeToken(), PercentToken(), MoneyToken(false), TimeToken(), DateToken(),
             PunctuationTokens(), SymbolToken(), Separator(),
             Concatenate({Out("tokens { ", kTokenCost), UnreadableCharacter("")})});
  const Rule boundary = Optional(Concatenate({Drop(kBoundary), Closure(Space())}));
  // A byte-order mark that opens the text says only how it is encoded.
  return Optimized(Concatenate({boundary, Optional(Drop(kByteOrderMark)),
                                Optional(DecimalToken(true)), Closure(token), boundary}));
}

nlp_fst::StdVectorFst EnglishVerbalizeRule() {
  std::vector<Rule> readings = {
      ClassReading("cardinal", ReadField("integer", WholeNumber())),
      // The serialisation spec's form of a cardinal.
      Concatenate({Drop("cardinal|integer:"), WholeNumber(), Drop("|")}),
      ClassReading("ordinal",
                   ReadField("integer", Union({FactorisedOrdinal(), OrdinalDigitByDigit()}))),
      ClassReading("decimal", DecimalReading()),
      Concatenate({ClassReading("percent", DecimalReading()), Word("percent")}),
      TimeReading(),
      DateReading(),
  };
  for (const Currency& currency : kCurrencies) readings.push_back(MoneyReading(currency));
  return Union(readings);
}

}  // namespace samples
