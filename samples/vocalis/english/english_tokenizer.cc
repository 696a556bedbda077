// The "TOKENIZE_AND_CLASSIFY" rule of the sample English grammar (see english_grammar.h).
//
// The rule writes one "tokens { ... }" block per token. Where a token begins straight after the
// last byte of the one before, the text parser moves that byte from the earlier token to the later
// one, and shortens the earlier token's name by it when that name is the text it covered. A word's
// name is what it says, so whatever follows a word directly reads its own first byte before the
// word's token closes (AfterWord()); a pause or phrase break that marks after a token make comes
// after it as a token of its own (MarkedEnd()).
//
// What a token may be depends on what came just before it, so the rule is a small network of
// states (EnglishTokenizeRule()): a minus sign or a point that begins a number, "-5", ".5", follows
// a space, a mark or the start of the text, never a letter or a digit ("1990-2000", "COVID-19").
#include <algorithm>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/rune.h"
#include "samples/vocalis/english/english_grammar.h"
#include "samples/vocalis/english/english_rule_parts.h"
#include "vocalis/fst/algorithms/compose/compose.h"
#include "vocalis/fst/algorithms/optimize/determinize.h"
#include "vocalis/fst/algorithms/optimize/encode.h"
#include "vocalis/fst/algorithms/optimize/minimize.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/arc_sort.h"
#include "vocalis/fst/iterators.h"

namespace samples {
namespace {

using namespace nlp_fst::rules;
using english::Currency;
using english::Drop;
using english::DropAnyOf;
using english::kCurrencies;
using english::kQuantities;
using english::kRarerReading;
using english::Out;

struct Month {
  const char* name;
  const char* abbreviation;  // Empty when the name is short already.
};
constexpr Month kMonths[] = {
    {"january", "jan"},   {"february", "feb"}, {"march", "mar"},    {"april", "apr"},
    {"may", ""},          {"june", "jun"},     {"july", "jul"},     {"august", "aug"},
    {"september", "sep"}, {"october", "oct"},  {"november", "nov"}, {"december", "dec"},
};

// Symbols read as the words that they stand for, each word a token of its own.
struct Symbol {
  const char* symbol;
  std::vector<const char*> words;
  float cost = 0;
};
// A symbol of two characters, "°C": a little more than one, so that "5°Celsius" keeps its word.
constexpr float kCompoundSymbolCost = 0.05f;
const std::vector<Symbol>& Symbols() {
  static const auto* symbols = new std::vector<Symbol>{
      {"&", {"and"}},
      {"+", {"plus"}},
      {"=", {"equals"}},
      {"@", {"at"}},
      {"#", {"number"}},
      {"\xE2\x84\x96", {"number"}},  // №
      {"%", {"percent"}},
      {"\xE2\x88\x92", {"minus"}},            // The minus sign.
      {"\xC2\xB1", {"plus", "or", "minus"}},  // ±
      {"\xC3\x97", {"times"}},                // ×
      {"\xC3\xB7", {"divided", "by"}},        // ÷
      {"\xC2\xB0", {"degrees"}},              // °
      {"\xE2\x80\xB0", {"per", "mille"}},     // ‰
      {"\xC2\xB5", {"micro"}},                // µ
      {"\xE2\x89\x88", {"approximately"}},    // ≈
      {"\xE2\x89\xA0", {"not", "equal", "to"}},
      {"\xE2\x89\xA4", {"less", "than", "or", "equal", "to"}},
      {"\xE2\x89\xA5", {"greater", "than", "or", "equal", "to"}},
      // Written with two characters. "<" and ">" alone are as often brackets or quote marks as
      // comparisons, so they are not read; with "=" after them they only compare.
      {"<=", {"less", "than", "or", "equal", "to"}},
      {">=", {"greater", "than", "or", "equal", "to"}},
      {"!=", {"not", "equal", "to"}},
      {"\xC2\xB0"
       "C",
       {"degrees", "celsius"},
       kCompoundSymbolCost},
      {"\xC2\xB0"
       "F",
       {"degrees", "fahrenheit"},
       kCompoundSymbolCost},
  };
  return *symbols;
}

// Superscript digits, read as a power of the number that they follow: "5²", "10⁻³".
constexpr const char* kSuperscriptDigits[] = {
    "\xE2\x81\xB0", "\xC2\xB9",     "\xC2\xB2",     "\xC2\xB3",     "\xE2\x81\xB4",
    "\xE2\x81\xB5", "\xE2\x81\xB6", "\xE2\x81\xB7", "\xE2\x81\xB8", "\xE2\x81\xB9"};
constexpr char kSuperscriptPlus[] = "\xE2\x81\xBA";
constexpr char kSuperscriptMinus[] = "\xE2\x81\xBB";

// Fractions written as one character, such as "½".
struct VulgarFraction {
  const char* character;
  const char* numerator;
  const char* denominator;
};
constexpr VulgarFraction kVulgarFractions[] = {
    {"\xC2\xBC", "1", "4"},     {"\xC2\xBD", "1", "2"},     {"\xC2\xBE", "3", "4"},
    {"\xE2\x85\x90", "1", "7"}, {"\xE2\x85\x91", "1", "9"}, {"\xE2\x85\x92", "1", "10"},
    {"\xE2\x85\x93", "1", "3"}, {"\xE2\x85\x94", "2", "3"}, {"\xE2\x85\x95", "1", "5"},
    {"\xE2\x85\x96", "2", "5"}, {"\xE2\x85\x97", "3", "5"}, {"\xE2\x85\x98", "4", "5"},
    {"\xE2\x85\x99", "1", "6"}, {"\xE2\x85\x9A", "5", "6"}, {"\xE2\x85\x9B", "1", "8"},
    {"\xE2\x85\x9C", "3", "8"}, {"\xE2\x85\x9D", "5", "8"}, {"\xE2\x85\x9E", "7", "8"},
};

// Quantities written as letters straight after an amount of money, "$5k", "$2bn".
constexpr std::pair<const char*, const char*> kQuantityLetters[] = {
    {"k", "thousand"}, {"K", "thousand"}, {"m", "million"}, {"M", "million"},
    {"mn", "million"}, {"bn", "billion"}, {"B", "billion"}, {"tn", "trillion"},
};

constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr char kDigitBytes[] = "0123456789";
constexpr char kNonzeroDigitBytes[] = "123456789";
constexpr char kBoundary[] = "<pre></pre>";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Each token costs the same, so that the reading with the fewest tokens wins: "December 29" is one
// date rather than a word and a number.
constexpr float kTokenCost = 1;
// A hyphen that no token covers only separates; it costs more than a token, so that a spaced dash
// is a pause and a minus after a space a negative number.
constexpr float kHyphenCost = 1.5f;
// A phrase break after a token, so that "Mr." is the title rather than a word that ends a phrase.
constexpr float kPhraseBreakCost = 0.1f;
// A character that nothing else reads becomes a token of its own that the verbaliser skips with a
// warning; it costs more than any reading, so that it is only the last resort.
constexpr float kUnreadableCost = 2;
// A number that begins with its point, ".5": less than a phrase break, so that the point after a
// bracket begins a number rather than ending a phrase, and more than nothing, so that an ellipsis
// before a number stays whole.
constexpr float kLeadingPointCost = 0.05f;
// A fraction bar costs a little more than a token, so that "24/7" is the idiom, not a fraction.
constexpr float kFractionCost = 0.05f;
// A slash that is not read costs a little, so that one between two numbers is "over" (see
// RangeEnd()), not silence that would run the numbers together.
constexpr float kSilentSlashCost = 0.01f;
// So does a hyphen that is not read, so that one that is a minus sign, "n-1", "[-5", "(-23:59",
// is read as one.
constexpr float kSilentHyphenCost = 0.01f;
// A quantity letter after money, "$5k": less than a word, more than nothing, so that "$5kg" is
// five dollars and a word.
constexpr float kQuantityLetterCost = kRarerReading;

std::string Capitalized(std::string word) {
  word[0] = static_cast<char>(word[0] - 'a' + 'A');
  return word;
}

Rule DropAnyByteOf(const std::string& bytes) {
  std::vector<std::string> texts;
  for (const char byte : bytes) texts.emplace_back(1, byte);
  return DropAnyOf(texts);
}

// The bytes from `first` to `last`, both included.
std::string ByteRange(unsigned char first, unsigned char last) {
  std::string bytes;
  for (unsigned byte = first; byte <= last; ++byte) bytes += static_cast<char>(byte);
  return bytes;
}

// ---- Characters ----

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

// A whole number as a cardinal reads it: 0, or digits that do not begin with a zero (see
// LeadingZeros()).
Rule WholeDigits() {
  return Union({Copy("0"), Concatenate({CopyAnyOf(kNonzeroDigitBytes), Closure(Digit())})});
}

// The same, or groups of three after thousands commas.
Rule GroupedWholeDigits() {
  const Rule lead =
      Concatenate({CopyAnyOf(kNonzeroDigitBytes), Optional(Digit()), Optional(Digit())});
  const Rule group = Concatenate({Drop(","), Digit(), Digit(), Digit()});
  return Union({WholeDigits(), Concatenate({lead, OneOrMore(group)})});
}

Rule QuotedField(const std::string& field, const Rule& value) {
  return Concatenate({Out(field + ": \""), value, Out("\" ")});
}

// The Latin letters of U+00C0 to U+024F that are written for plain ones, read as those: a letter
// with marks as the letter that carries them, so that "Café", "Zürich" and "București" are words
// like others, and one of its own as the letters that spell it ("ß" as "ss", "ŋ" as "ng").
struct LatinLetter {
  Rune rune;
  const char* letters;
};
#include "samples/vocalis/english/latin_letters.inc"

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
  for (const LatinLetter& letter : kLatinLetters) {
    char bytes[kMaxRuneBytes];
    const int length = runetochar(bytes, &letter.rune);
    rules.push_back(Cross(std::string(bytes, length), letter.letters));
  }
  return Concatenate({Union(rules), Closure(Union({CombiningMark(), InvisibleInWord()}))});
}

// ---- How tokens open and close ----

// The same rule with the fewest states: alternatives that begin alike, as all tokens begin by
// writing "tokens { ", would as written each do so on states of their own, which composition with
// a text would all visit. Label pairs and weights are encoded as single labels, so that the rule
// is determinised and minimised as an unweighted acceptor.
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

// A token whose closing "}" is left to what follows it: TokenOf(body) opens it, Next() closes it
// and opens the next token of the same reading, and PlainEnd() or MarkedEnd() closes the last.
Rule TokenOf(const Rule& body) { return Concatenate({Out("tokens { ", kTokenCost), body}); }
Rule Next() { return Out("} tokens { "); }
Rule NamedToken(const std::string& name) { return Out("name: \"" + name + "\" "); }

// Marks that may follow a token directly: they end a phrase, make a pause, or are not read.
Rule PhraseEndMark() { return DropAnyOf({".", "!", "?", "\xE2\x80\xA6"}); }
Rule PauseMark() {
  return DropAnyOf({",", ";", ":", "(", ")", "[", "]", "\xE2\x80\x94", "\xE2\x80\x93"});
}
Rule SilentMark() {
  return Union({DropAnyOf({"\"", "'", "\xE2\x80\x9D", "\xE2\x80\x99"}),
                Cross("-", "", kSilentHyphenCost), Cross("/", "", kSilentSlashCost)});
}

// Closes a token that the next token or a separator follows.
Rule PlainEnd() { return Out("} "); }

// Closes a token that marks follow directly: they belong to it, and the pause or phrase break that
// they make comes after it as a token of its own.
Rule MarkedEnd() {
  const Rule any_mark = Union({PhraseEndMark(), PauseMark(), SilentMark()});
  const Rule phrase_end = Concatenate(
      {Closure(Union({PauseMark(), SilentMark()})), PhraseEndMark(), Closure(any_mark),
       Out("} tokens { name: \".\" type: PUNCT phrase_break: true } ", kPhraseBreakCost)});
  const Rule pause =
      Concatenate({Closure(SilentMark()), PauseMark(), Closure(Union({PauseMark(), SilentMark()})),
                   Out("} tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT } ")});
  const Rule silent = Concatenate({OneOrMore(SilentMark()), Out("} ")});
  return Union({phrase_end, pause, silent});
}

// Closes a number that a hyphen or a slash joins to the next. A hyphen, "1990-2000", "555-0100",
// is a pause, as a dash between them would make. A slash that no fraction or date covers,
// "1/2%", "$1/2", "10.0.0.0/8", is "over": left silent, the two numbers would be read as one.
Rule RangeEnd() {
  return Union(
      {Concatenate(
           {Drop("-"), Out("} tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT } ")}),
       Concatenate({Drop("/"), Next(), NamedToken("over"), PlainEnd()})});
}

Rule AnyEnd() { return Union({PlainEnd(), MarkedEnd()}); }

// `tokens` as read straight after a word: each reads its first byte before the word's token
// closes, so that the text parser moves that byte rather than the word's last letter (see the top
// of this file). No token that may follow a word begins with a letter.
//
// The rule is `tokens` after a "} " of their own, composed with one that reads any other byte,
// writes nothing for it, then writes it for `tokens` to read: the filter lets the first rule's
// move without output go before the moves of the second without input.
Rule AfterWord(const Rule& tokens) {
  std::vector<Rule> first_bytes;
  const std::string letters = kLetters;
  for (unsigned byte = 1; byte <= 0xFF; ++byte) {
    const std::string first(1, static_cast<char>(byte));
    if (letters.find(first) != std::string::npos) continue;
    first_bytes.push_back(Concatenate({Cross(first, ""), Cross("", first)}));
  }
  Rule moved = Concatenate({Union(first_bytes), Closure(CopyAnyExcept(""))});
  nlp_fst::SortArcsByLabel(&moved, nlp_fst::ArcOrder::kByOutput);
  Rule rule;
  nlp_fst::Compose(moved, Concatenate({PlainEnd(), tokens}), &rule,
                   nlp_fst::ComposeFilterType::kSequence);
  return Optimized(rule);
}

// Those of `tokens` whose text `texts` accepts.
Rule ReadingOnly(Rule texts, const Rule& tokens) {
  nlp_fst::SortArcsByLabel(&texts, nlp_fst::ArcOrder::kByOutput);
  Rule rule;
  nlp_fst::Compose(texts, tokens, &rule);
  return Optimized(rule);
}

// Those of `tokens` that do not begin with a digit: after a number, a digit would have been part
// of it, as "1,0000" is not "1,000" and "0".
Rule NotBeginningWithADigit(const Rule& tokens) {
  return ReadingOnly(Concatenate({CopyAnyExcept(kDigitBytes), Closure(CopyAnyExcept(""))}), tokens);
}

// ---- Words and titles ----

Rule WordToken() {
  const Rule letters = OneOrMore(Letter());
  const Rule apostrophe = Union({Copy("'"), Cross("\xE2\x80\x99", "'")});
  return TokenOf(Concatenate(
      {Out("name: \""), letters, Closure(Concatenate({apostrophe, letters})), Out("\" ")}));
}

// "No." and "Nos." before a number, "No. 6", "SYMPHONY NO. 5", as the words for number; elsewhere
// they are words that may end a phrase.
Rule NumeroToken() {
  const std::pair<const char*, const char*> abbreviations[] = {
      {"No.", "number"},   {"no.", "number"},   {"NO.", "number"},
      {"Nos.", "numbers"}, {"nos.", "numbers"}, {"NOS.", "numbers"}};
  std::vector<Rule> rules;
  for (const auto& [abbreviation, word] : abbreviations) {
    rules.push_back(TokenOf(Concatenate({Drop(abbreviation), NamedToken(word)})));
  }
  return Concatenate({Union(rules), PlainEnd(), Closure(Space())});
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

// ---- Numbers ----

// Whether a number token reads a minus sign before its digits.
enum class Sign { kNone, kMinus };

Rule SignFields(Sign sign) {
  if (sign == Sign::kNone) return Out("");
  return Concatenate({DropAnyOf({"-", "\xE2\x88\x92"}), Out("negative: true ")});
}

Rule CardinalFields(const Rule& digits) {
  return Concatenate({Out("cardinal { "), QuotedField("integer", digits), Out("} ")});
}

// A number that begins with a zero, "007", digit by digit, each a cardinal of its own: as a
// number, its zeros would go unsaid.
Rule LeadingZeros() {
  return Concatenate(
      {CardinalFields(Copy("0")), OneOrMore(Concatenate({Next(), CardinalFields(Digit())}))});
}

// A whole number that is one part of a longer reading.
Rule NumberPart() { return Union({CardinalFields(WholeDigits()), LeadingZeros()}); }

Rule CardinalToken() {
  return TokenOf(Union({CardinalFields(GroupedWholeDigits()), LeadingZeros()}));
}

Rule OrdinalToken() {
  return TokenOf(Concatenate({Out("ordinal { "), QuotedField("integer", Digits()),
                              DropAnyOf({"st", "nd", "rd", "th"}), Out("} ")}));
}

Rule FractionalPart() { return Concatenate({Drop("."), QuotedField("fractional_part", Digits())}); }

// The space between groups of three digits written the SI way, "299 792 458", "1.602 176 634":
// one space, or the no-break or thin spaces that typography uses.
Rule GroupSpace() { return DropAnyOf({" ", "\xC2\xA0", "\xE2\x80\x89", "\xE2\x80\xAF"}); }

// A fractional part in groups of three from the point, the SI way, "1.602 176 634", "6.022 140 76":
// the last group may be shorter. Read without them, the groups would be numbers of their own.
Rule GroupedFractionalPart() {
  const Rule three = Concatenate({Digit(), Digit(), Digit()});
  const Rule last = Concatenate({GroupSpace(), Digit(), Optional(Digit()), Optional(Digit())});
  return Concatenate(
      {Drop("."),
       QuotedField("fractional_part",
                   Concatenate({three, Closure(Concatenate({GroupSpace(), three})), last}))});
}

// The digits of a Decimal, "3.5", "-3", "1.602 176 634", or a fraction alone, ".5", which only a
// signed token may begin with (see EnglishTokenizeRule()).
Rule DecimalDigits(Sign sign, bool leading_point) {
  if (leading_point)
    return Concatenate({SignFields(sign), FractionalPart(), Out("", kLeadingPointCost)});
  const Rule integer = QuotedField("integer_part", GroupedDigits());
  const Rule fraction = Union({FractionalPart(), GroupedFractionalPart()});
  return Concatenate(
      {SignFields(sign), integer, sign == Sign::kMinus ? Optional(fraction) : fraction});
}

Rule DecimalToken(Sign sign, bool leading_point) {
  return TokenOf(Concatenate({Out("decimal { "), DecimalDigits(sign, leading_point), Out("} ")}));
}

Rule PercentToken(Sign sign, bool leading_point) {
  const Rule digits =
      leading_point ? DecimalDigits(sign, true)
                    : Concatenate({SignFields(sign), QuotedField("integer_part", GroupedDigits()),
                                   Optional(FractionalPart())});
  return TokenOf(Concatenate({Out("percent { "), digits, Drop("%"), Out("} ")}));
}

// How a number in scientific notation is written: bare, "3e8", or marked by a point in its
// mantissa, a sign or both, "1.5e-3", "2E+6".
enum class Notation { kBare, kMarked };

// A number in scientific notation, "1.5e-3", "1.500000e+03", as its mantissa times ten to the
// power. The mantissa has no leading zero and the power at most three digits, with leading zeros
// only after a sign, as programs print them: "00e03000" and "1e10000" are hexadecimal digits or
// codes, whose digits are each read as written. A bare one has a mantissa of one digit, since
// "9042e82" is a hash, and is read only where no hexadecimal groups stand around it (see
// EnglishTokenizeRule()): "6109 2E85 B722" is a fingerprint.
Rule ScientificToken(Sign sign, Notation notation) {
  const auto mantissa = [&](const Rule& digits) {
    return Concatenate({Out("decimal { "), SignFields(sign), digits, Out("} ")});
  };
  const Rule whole = QuotedField("integer_part", WholeDigits());
  const Rule pointed = Concatenate({whole, FractionalPart()});
  const Rule power =
      Union({Copy("0"),
             Concatenate({CopyAnyOf(kNonzeroDigitBytes), Optional(Digit()), Optional(Digit())})});
  const Rule padded_power = Concatenate({Closure(Drop("0")), power});
  const Rule unsigned_power = CardinalFields(power);
  const Rule signed_power =
      Union({CardinalFields(Concatenate({Drop("+"), padded_power})),
             Concatenate({Out("decimal { "), SignFields(Sign::kMinus),
                          QuotedField("integer_part", padded_power), Out("} ")})});
  const auto reading = [&](const Rule& digits, const Rule& exponent) {
    std::vector<Rule> parts = {TokenOf(mantissa(digits)), DropAnyOf({"e", "E"})};
    for (const char* word : {"times", "ten", "to", "the"}) {
      parts.push_back(Next());
      parts.push_back(NamedToken(word));
    }
    parts.push_back(Next());
    parts.push_back(exponent);
    return Concatenate(parts);
  };
  if (notation == Notation::kBare) {
    return reading(QuotedField("integer_part", Digit()), unsigned_power);
  }
  const Rule any_power = Union({unsigned_power, signed_power});
  if (sign == Sign::kMinus) return reading(Union({whole, pointed}), any_power);
  return Union({reading(pointed, any_power), reading(whole, signed_power)});
}

// Superscript digits straight after a number, "5²", "10⁻³", as the power that they raise it to:
// left out, they would leave another value.
Rule PowerToken() {
  std::vector<Rule> digits;
  for (int i = 0; i < 10; ++i) digits.push_back(Cross(kSuperscriptDigits[i], std::to_string(i)));
  const Rule nonzero = Union(std::vector<Rule>(digits.begin() + 1, digits.end()));
  // As LeadingZeros() reads "007", a power written with a leading zero is read digit by digit.
  std::vector<Rule> each_digit;
  for (const Rule& digit : digits) each_digit.push_back(CardinalFields(digit));
  const Rule leading_zeros =
      Concatenate({CardinalFields(digits[0]), OneOrMore(Concatenate({Next(), Union(each_digit)}))});
  const Rule whole = Union({digits[0], Concatenate({nonzero, Closure(Union(digits))})});
  const Rule exponent =
      Union({CardinalFields(Concatenate({Optional(Drop(kSuperscriptPlus)), whole})),
             Concatenate({Optional(Drop(kSuperscriptPlus)), leading_zeros}),
             Concatenate({Out("decimal { "), Drop(kSuperscriptMinus), Out("negative: true "),
                          QuotedField("integer_part", whole), Out("} ")})});
  return Concatenate({TokenOf(NamedToken("to")), Next(), NamedToken("the"), Next(), exponent});
}

// Units of length and time that a superscript two or three raises to an area or a volume, "m²",
// "cm³", "m/s²". After other words such digits are as often footnote marks, and are not read.
constexpr const char* kPoweredUnits[] = {"m", "cm", "mm", "km", "dm", "in", "ft", "yd", "mi", "s"};

// A unit and its power, "m²" as "m squared": the first token covers the superscript too, so that
// its name is not the text that it covers and the text parser leaves it whole.
Rule PoweredUnitToken() {
  const std::pair<const char*, const char*> powers[] = {{kSuperscriptDigits[2], "squared"},
                                                        {kSuperscriptDigits[3], "cubed"}};
  std::vector<Rule> rules;
  for (const char* unit : kPoweredUnits) {
    for (const auto& [digit, word] : powers) {
      rules.push_back(
          Concatenate({TokenOf(Concatenate({Drop(unit), Drop(digit), NamedToken(unit)})), Next(),
                       NamedToken(word)}));
    }
  }
  return Union(rules);
}

// A caret or two asterisks, "2^10", "2**32", "x^2", as the power that raises what comes before.
// After a word it is read only before a number (see EnglishTokenizeRule()): "x^y" is as often
// markup as mathematics. Two asterisks after a number are read only where what they raise it to
// follows directly: "**5** items" and "5** hotels" are markup and ratings.
Rule PowerOf(const char* text) {
  return Concatenate(
      {TokenOf(Concatenate({Drop(text), NamedToken("to")})), Next(), NamedToken("the")});
}
Rule CaretToken() { return Union({PowerOf("^"), PowerOf("**")}); }

// An asterisk between two numbers, a bracket and a number or a number and a name, "5*10",
// "(x+1)*2", "2*x", as the multiplication that it writes, closed. Elsewhere it is a footnote mark
// or a wildcard, "lib*.so", and is not read.
Rule TimesToken() {
  return Concatenate({TokenOf(Concatenate({Drop("*"), NamedToken("times")})), PlainEnd()});
}

// A hyphen between a one-letter name and a number or another such name, "n-1", "n-k", as the minus
// sign that it writes, closed. The token costs nothing, so that the reading that leaves the hyphen
// silent (kSilentHyphenCost) is the dearer one.
Rule MinusToken() {
  return Concatenate({Out("tokens { "), Drop("-"), NamedToken("minus"), PlainEnd()});
}

// A word of one letter of `letters`, a name in a formula.
Rule NameToken(const std::string& letters) {
  return TokenOf(Concatenate({Out("name: \""), CopyAnyOf(letters), Out("\" ")}));
}

// A fraction, "1/2", "-3/4", a whole number and a fraction, "1 1/2", "1½", or a fraction written
// as one character, "½".
Rule FractionToken(Sign sign) {
  const Rule bar = Concatenate({QuotedField("numerator", Digits()), Drop("/"),
                                QuotedField("denominator", Digits()), Out("", kFractionCost)});
  std::vector<Rule> characters;
  for (const VulgarFraction& fraction : kVulgarFractions) {
    characters.push_back(Cross(fraction.character, std::string("numerator: \"") +
                                                       fraction.numerator + "\" denominator: \"" +
                                                       fraction.denominator + "\" "));
  }
  const Rule character = Union(characters);
  const Rule whole = QuotedField("integer_part", WholeDigits());
  const Rule forms = Union({bar, character, Concatenate({whole, Space(), bar}),
                            Concatenate({whole, Optional(Space()), character})});
  return TokenOf(Concatenate({Out("fraction { "), SignFields(sign), forms, Out("} ")}));
}

// Numbers joined by two or more points, a version "2.3.2" or an address "127.0.0.1": each part a
// number of its own, with "dot" between.
Rule DottedNumbersToken() {
  const Rule dot = Concatenate({Drop("."), Next(), NamedToken("dot"), Next(), NumberPart()});
  return Concatenate({TokenOf(NumberPart()), dot, OneOrMore(dot)});
}

// Numbers joined by two or more slashes that are no date, "13/13/13", each said as a number; and
// "24/7", an idiom rather than a fraction. They cost a little more than a token, so that a date
// with a year, "12/29/2026", is read as one.
Rule SlashedNumbersToken() {
  constexpr float kSlashedNumbersCost = 0.05f;
  const Rule slash = Concatenate({Drop("/"), Next(), CardinalFields(Digits())});
  const Rule idiom = Concatenate(
      {TokenOf(CardinalFields(Copy("24"))), Drop("/"), Next(), CardinalFields(Copy("7"))});
  return Union({Concatenate({TokenOf(CardinalFields(Digits())), slash, OneOrMore(slash),
                             Out("", kSlashedNumbersCost)}),
                idiom});
}

// A number written with its digits in groups of three, the SI way, "299 792 458",
// "9 192 631 770": the groups are parted by one space (or the no-break or thin spaces that
// typography uses), and there are two or three groups after the first, or one that begins with a
// zero, "1 000", so that numbers of a table, "12 345", stay apart. Five groups and more are a list
// of numbers, "#vu8(104 101 108 108 111)", as numbers of a trillion and more are seldom written so.
// Where another number stands before or after it, it is no such number (see EnglishTokenizeRule()):
// "+1 555 123 4567".
Rule DigitGroupsToken() {
  const Rule group_space = GroupSpace();
  const Rule lead =
      Concatenate({CopyAnyOf(kNonzeroDigitBytes), Optional(Digit()), Optional(Digit())});
  const Rule group = Concatenate({group_space, Digit(), Digit(), Digit()});
  const Rule round = Concatenate({group_space, Copy("0"), Digit(), Digit()});
  const Rule digits =
      Concatenate({lead, Union({round, Concatenate({group, group, Optional(group)})})});
  return TokenOf(CardinalFields(digits));
}

// An amount of money, its symbol before the digits ("$12.99", "-$5", "$-5", "$.99",
// "$4.5 million", "$5k") or after them ("5€", "5 €"), as the euro and the pound are written in
// some languages. A dollar sign after digits is no amount: English writes it before them, and
// there it closes a keyword of a file's revision, "$Date: 2020/09/03 $".
Rule MoneyToken(Sign sign) {
  std::vector<Rule> quantities;
  for (const char* quantity : kQuantities) quantities.push_back(Copy(quantity));
  std::vector<Rule> letters;
  for (const auto& [letter, quantity] : kQuantityLetters) {
    letters.push_back(Cross(letter, quantity, kQuantityLetterCost));
  }
  const Rule quantity = Union({Concatenate({Space(), QuotedField("quantity", Union(quantities))}),
                               QuotedField("quantity", Union(letters))});
  // "$.99" has no whole part; "5€" has, since a point begins a number only where a sign may.
  const Rule whole_digits =
      Concatenate({QuotedField("integer_part", GroupedDigits()), Optional(FractionalPart())});
  const Rule digits = Union({whole_digits, FractionalPart()});
  std::vector<Rule> rules;
  for (const Currency& currency : kCurrencies) {
    // A sign after the symbol, "$-5", needs no sign position: the symbol begins the token.
    const Rule sign_after = sign == Sign::kNone ? Optional(SignFields(Sign::kMinus)) : Out("");
    const Rule amount_before =
        Concatenate({Drop(currency.symbol), sign_after, digits, Optional(quantity)});
    const Rule amount_after = Concatenate({whole_digits, Optional(Space()), Drop(currency.symbol)});
    const bool symbol_may_follow = std::string(currency.symbol) != "$";
    rules.push_back(TokenOf(
        Concatenate({Out("money { amount { "), SignFields(sign),
                     symbol_may_follow ? Union({amount_before, amount_after}) : amount_before,
                     Out(std::string("} currency: \"") + currency.code + "\" } ")})));
  }
  return Union(rules);
}

// An amount in cents written with the cent sign, "75¢", "1.5¢", as the number and the word.
Rule CentsToken() {
  constexpr char kCentSign[] = "\xC2\xA2";
  const Rule sign = Concatenate({Optional(Space()), Drop(kCentSign), Next()});
  const Rule one = Concatenate({CardinalFields(Copy("1")), sign, NamedToken("cent")});
  // More than the singular, so that "1¢" is one cent.
  const Rule plural = Out("", 0.01f);
  const Rule decimal = Concatenate({Out("decimal { "), QuotedField("integer_part", GroupedDigits()),
                                    FractionalPart(), Out("} ")});
  const Rule amount = Union({CardinalFields(GroupedWholeDigits()), decimal});
  return TokenOf(Union({one, Concatenate({amount, sign, NamedToken("cents"), plural})}));
}

// ---- Times and dates ----

// The period of a time of day, as a word of its own: "a.m.", "am", "AM", "pm". The lexicon spells
// its words as they sound, "ayem" and "peeem".
Rule PeriodToken() {
  std::vector<Rule> rules;
  for (const auto& [period, spelling] : {std::pair{"a", "ayem"}, std::pair{"p", "peeem"}}) {
    const std::string lower = period;
    const std::string upper = Capitalized(lower);
    rules.push_back(
        TokenOf(Concatenate({DropAnyOf({lower + ".m.", lower + "m", upper + "M", upper + ".M."}),
                             NamedToken(spelling)})));
  }
  return Concatenate({Optional(Space()), Union(rules)});
}

// A time, "10:30", or a time zone's offset, "-05:00", "[-23:59, +23:59]", whose minus the time's
// fields cannot hold: its first token is the word.
Rule TimeToken(Sign sign) {
  const Rule hours = Concatenate({Digit(), Optional(Digit())});
  const Rule minutes = Concatenate({Digit(), Digit()});
  const Rule seconds = Concatenate({Drop(":"), Out(" seconds: "), Digit(), Digit()});
  const Rule minus =
      sign == Sign::kNone
          ? Out("")
          : Concatenate({DropAnyOf({"-", "\xE2\x88\x92"}), NamedToken("minus"), Next()});
  const Rule time =
      TokenOf(Concatenate({minus, Out("time { hours: "), hours, Drop(":"), Out(" minutes: "),
                           minutes, Optional(seconds), Out(" } ")}));
  return Concatenate({time, Optional(Concatenate({PlainEnd(), PeriodToken()}))});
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

constexpr int kDaysInMonth[] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

// How a month or a day written as a number may be written: "7" or "07", or only "07", as
// calendars and ISO dates write them.
enum class Padding { kOptional, kTwoDigits };

// The texts of the number `n`, below 100, that `padding` allows.
std::vector<std::string> WrittenNumber(int n, Padding padding) {
  const std::string plain = std::to_string(n);
  if (n >= 10) return {plain};
  if (padding == Padding::kTwoDigits) return {"0" + plain};
  return {plain, "0" + plain};
}

// A month and a day that it has, written as numbers with `separator` between them, month first
// ("07/10") or day first, from `first_day` on ("29/12", where no month is 29).
Rule NumericMonthAndDay(const std::string& separator, Padding padding, bool day_first,
                        int first_day = 1) {
  std::vector<Rule> dates;
  for (int month = 1; month <= 12; ++month) {
    std::vector<Rule> days;
    for (int day = first_day; day <= kDaysInMonth[month - 1]; ++day) {
      for (const std::string& text : WrittenNumber(day, padding)) days.push_back(Copy(text));
    }
    const Rule month_field =
        Concatenate({DropAnyOf(WrittenNumber(month, padding)),
                     Out(std::string("month: \"") + kMonths[month - 1].name + "\" ")});
    const Rule day_field = QuotedField("day", Union(days));
    dates.push_back(day_first ? Concatenate({day_field, Drop(separator), month_field})
                              : Concatenate({month_field, Drop(separator), day_field}));
  }
  return Union(dates);
}

// A year of four digits, as a date reads it: 1000 to 9999.
Rule YearDigits() {
  return Concatenate({CopyAnyOf(kNonzeroDigitBytes), Digit(), Digit(), Digit()});
}

// A month and day written as numbers, two digits each, as calendars write them, "07/10": a month
// from 01 to 12 and a day that the month has. Two such numbers without a leading zero are as
// often model numbers, "the 11/23 and 11/24", so that they are a date only where the word before
// says so (see EnglishTokenizeRule()); a leading zero, "07/10", "12/05", is a calendar's. A year
// after another slash, "07/10/2026", is left to SlashedDateWithYearToken(), so that
// RestrictedToSlashedDates() keeps this one from reading what follows a slash.
Rule SlashedDateToken() {
  return TokenOf(Concatenate(
      {Out("date { "), NumericMonthAndDay("/", Padding::kTwoDigits, false), Out("} ")}));
}

// Those of the closed `tokens` that do not go on with a slash after the five bytes of a slashed
// date.
Rule RestrictedToSlashedDates(const Rule& tokens) {
  const Rule date_text = Concatenate({Digit(), Digit(), Copy("/"), Digit(), Digit()});
  return ReadingOnly(
      Concatenate(
          {date_text, Optional(Concatenate({CopyAnyExcept("/"), Closure(CopyAnyExcept(""))}))}),
      tokens);
}

// A date of numbers with its year and slashes, month first, "7/3/92", "12/29/2026", day first
// where the first number is no month, "29/12/2026", or year first, "2020/03/26", as change logs
// and many programs write it. A two-digit year is said as written, "ninety two".
Rule SlashedDateWithYearToken() {
  const Rule short_year = Union({Concatenate({Copy("0"), CopyAnyOf(kNonzeroDigitBytes)}),
                                 Concatenate({CopyAnyOf(kNonzeroDigitBytes), Digit()})});
  constexpr int kFirstDayThatIsNoMonth = 13;
  const Rule month_and_day =
      Union({NumericMonthAndDay("/", Padding::kOptional, false),
             NumericMonthAndDay("/", Padding::kOptional, true, kFirstDayThatIsNoMonth)});
  const Rule year_last = Concatenate(
      {month_and_day, Drop("/"), QuotedField("year", Union({YearDigits(), short_year}))});
  const Rule year_first = Concatenate({QuotedField("year", YearDigits()), Drop("/"),
                                       NumericMonthAndDay("/", Padding::kOptional, false)});
  return TokenOf(Concatenate({Out("date { "), Union({year_last, year_first}), Out("} ")}));
}

// A date as ISO 8601 writes it, "2000-02-12".
Rule IsoDateToken() {
  return TokenOf(Concatenate({Out("date { "), QuotedField("year", YearDigits()), Drop("-"),
                              NumericMonthAndDay("-", Padding::kTwoDigits, false), Out("} ")}));
}

// Which years a YearToken() reads: from 1700 to 2099, or the earlier ones from 1000 to 1699,
// which are as often counts, "in 1380 ms", "in 1500 lines" (see EnglishTokenizeRule()).
enum class Years { kModern, kEarly };

// A year standing alone, which English says in pairs of digits, "nineteen ninety six", "fourteen
// sixty nine", where the word before says that it is one (see EnglishTokenizeRule()). It costs a
// little less than a token, so that it is read rather than the cardinal of the same digits.
Rule YearToken(Years years) {
  constexpr float kYearCost = kTokenCost - 0.01f;
  const Rule digits = years == Years::kEarly
                          ? Concatenate({Copy("1"), CopyAnyOf("0123456"), Digit(), Digit()})
                          : Union({Concatenate({Copy("1"), CopyAnyOf("789"), Digit(), Digit()}),
                                   Concatenate({Copy("20"), Digit(), Digit()})});
  return Concatenate(
      {Out("tokens { ", kYearCost), Out("date { "), QuotedField("year", digits), Out("} ")});
}

// A decade, "the 1980s", "1900s", "2010's", as English says it: "nineteen eighties".
Rule DecadeToken() {
  constexpr const char* kCenturies[] = {"eleven",  "twelve",    "thirteen", "fourteen", "fifteen",
                                        "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
  constexpr const char* kDecades[] = {"",        "tens",    "twenties",  "thirties", "forties",
                                      "fifties", "sixties", "seventies", "eighties", "nineties"};
  constexpr int kFirstCentury = 11;
  std::vector<Rule> rules;
  for (int century = kFirstCentury; century <= 20; ++century) {
    for (int decade = 0; decade <= 9; ++decade) {
      const std::string text = std::to_string(century) + std::to_string(decade) + "0";
      // "1900s" are the nineteen hundreds, "2000s" the two thousands.
      const std::pair<const char*, const char*> words =
          decade > 0      ? std::pair{kCenturies[century - kFirstCentury], kDecades[decade]}
          : century == 20 ? std::pair{"two", "thousands"}
                          : std::pair{kCenturies[century - kFirstCentury], "hundreds"};
      rules.push_back(
          Concatenate({Drop(text), NamedToken(words.first), Next(), NamedToken(words.second)}));
    }
  }
  return TokenOf(Concatenate({Union(rules), DropAnyOf({"s", "'s"})}));
}

// A day of the month as written: 1 to 31, "01" to "09" too.
Rule DayDigits() {
  return Union({Concatenate({Optional(Copy("0")), CopyAnyOf(kNonzeroDigitBytes)}),
                Concatenate({CopyAnyOf("12"), Digit()}),
                Concatenate({Copy("3"), CopyAnyOf("01")})});
}

// A day before a month's name costs a little more than a token, so that in a file listing,
// "7 Mar  1 00:19", the month belongs to the day after it.
constexpr float kDayFirstCost = 0.01f;

Rule DateToken() {
  const Rule day =
      Concatenate({QuotedField("day", DayDigits()), Optional(DropAnyOf({"st", "nd", "rd", "th"}))});
  const Rule year = QuotedField("year", YearDigits());
  const Rule space = Space();
  const Rule then_year = Concatenate({Optional(Drop(",")), space, year});
  // Listings pad a day of one digit, "Mar  1".
  const Rule month_first = Concatenate({MonthName(), OneOrMore(space), day, Optional(then_year)});
  const Rule day_first = Concatenate(
      {day, space, MonthName(), Union({Concatenate({space, year}), Out("", kDayFirstCost)})});
  const Rule month_and_year = Concatenate({MonthName(), space, year});
  return TokenOf(
      Concatenate({Out("date { "), Union({month_first, day_first, month_and_year}), Out("} ")}));
}

// ---- Punctuation, symbols and what nothing reads ----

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
  // A ruled line, "=====", "-----", "*****", is a pause, not the symbol said over and over.
  constexpr int kRuledLineLength = 4;
  std::vector<Rule> ruled_lines;
  for (const char rule_byte : std::string("=-_*#~+")) {
    const Rule byte = Copy(std::string(1, rule_byte));
    ruled_lines.push_back(
        Concatenate({Concatenate(std::vector<Rule>(kRuledLineLength, byte)), Closure(byte)}));
  }
  const Rule pause = PunctuationToken(Union({CopyAnyOf(",;:()[]"), dash, Union(ruled_lines)}),
                                      "pause_length: PAUSE_SHORT");
  return Union({phrase_end, pause});
}

Rule SymbolToken() {
  std::vector<Rule> rules;
  for (const Symbol& symbol : Symbols()) {
    std::vector<Rule> names = {NamedToken(symbol.words[0])};
    for (size_t i = 1; i < symbol.words.size(); ++i) {
      names.push_back(Next());
      names.push_back(NamedToken(symbol.words[i]));
    }
    rules.push_back(
        TokenOf(Concatenate({Drop(symbol.symbol), Concatenate(names), Out("", symbol.cost)})));
  }
  return Union(rules);
}

// The symbols that are operators of a formula, "=", "+", "×", "≤", after which a minus between
// spaces is one, "x = n - 1".
std::vector<Rule> OperatorTexts() {
  std::vector<Rule> texts;
  for (const char* text :
       {"=", "+", "\xE2\x88\x92", "\xC2\xB1", "\xC3\x97", "\xC3\xB7", "\xE2\x89\x88",
        "\xE2\x89\xA0", "\xE2\x89\xA4", "\xE2\x89\xA5", "<=", ">=", "!="}) {
    texts.push_back(Copy(text));
  }
  return texts;
}

// One well-formed UTF-8 character that nothing else reads, as a token of letters that the "ALL"
// rule does not say: the verbaliser logs it and goes on without it. Letters, digits, white space
// and the double quote are read elsewhere; a backslash is escaped in the token's text.
Rule UnreadableToken() {
  const Rule tail = CopyAnyOf(ByteRange(0x80, 0xBF));
  const std::string read_elsewhere = std::string(kLetters) + kDigitBytes + " \t\n\r\v\f\"\\";
  std::string ascii;
  for (const char byte : ByteRange(0x01, 0x7F)) {
    if (read_elsewhere.find(byte) == std::string::npos) ascii += byte;
  }
  const Rule character = Union({
      CopyAnyOf(ascii),
      Cross("\\", "\\\\"),
      Concatenate({CopyAnyOf(ByteRange(0xC2, 0xDF)), tail}),
      Concatenate({Copy("\xE0"), CopyAnyOf(ByteRange(0xA0, 0xBF)), tail}),
      Concatenate({CopyAnyOf(ByteRange(0xE1, 0xEC)), tail, tail}),
      Concatenate({Copy("\xED"), CopyAnyOf(ByteRange(0x80, 0x9F)), tail}),
      Concatenate({CopyAnyOf(ByteRange(0xEE, 0xEF)), tail, tail}),
      Concatenate({Copy("\xF0"), CopyAnyOf(ByteRange(0x90, 0xBF)), tail, tail}),
      Concatenate({CopyAnyOf(ByteRange(0xF1, 0xF3)), tail, tail, tail}),
      Concatenate({Copy("\xF4"), CopyAnyOf(ByteRange(0x80, 0x8F)), tail, tail}),
  });
  return TokenOf(Concatenate({Out("name: \"\" type: SEMIOTIC_CLASS letters: \""), character,
                              Out("\" ", kUnreadableCost)}));
}

// What separates tokens and is not read: white space and quotes; and a hyphen or slash, after
// which no minus sign begins a number.
Rule Separator() {
  const Rule quote =
      DropAnyOf({"\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98", "\xE2\x80\x99"});
  return Union({Space(), quote});
}
Rule Joiner() { return Union({Cross("-", "", kHyphenCost), Cross("/", "", kHyphenCost)}); }

// ---- The network ----

// A rule made of states and the rules that lead from one to another.
class RuleNetwork {
 public:
  using StateId = nlp_fst::StateId;

  StateId AddState() { return network_.AddState(); }
  void SetStart(StateId state) { network_.SetStart(state); }
  void SetFinal(StateId state) { network_.SetFinal(state, nlp_fst::TropicalWeight::One()); }

  // Reads `rule` from `from` to `to`, at the rule's own cost.
  void Add(StateId from, const Rule& rule, StateId to) {
    if (rule.Start() == nlp_fst::kNoStateId) return;
    const StateId offset = network_.NumStates();
    for (StateId s = 0; s < rule.NumStates(); ++s) network_.AddState();
    for (StateId s = 0; s < rule.NumStates(); ++s) {
      for (const nlp_fst::StdArc& arc : nlp_fst::Arcs(rule, s)) {
        network_.AddArc(offset + s, nlp_fst::StdArc(arc.ilabel, arc.olabel, arc.weight,
                                                    offset + arc.nextstate));
      }
      if (rule.Final(s) != nlp_fst::TropicalWeight::Zero()) {
        network_.AddArc(offset + s, nlp_fst::StdArc(0, 0, rule.Final(s), to));
      }
    }
    network_.AddArc(from,
                    nlp_fst::StdArc(0, 0, nlp_fst::TropicalWeight::One(), offset + rule.Start()));
  }

  Rule Release() { return std::move(network_); }

 private:
  Rule network_;
};

// Tokens, closed as what follows them directly asks: nothing, marks, or a hyphen to a number.
// Those closed by nothing whose text ends in a letter, "2nd", "29 Dec", "$5k", are `lettered`:
// no letter may follow them directly, so that "2stage" and "12 Decoding" are not "2st" and "12 Dec"
// with a word after.
struct Tokens {
  Rule plain;
  Rule lettered;
  Rule marked;
  Rule range;
};

Tokens Closed(const Rule& tokens) {
  const Rule plain = Concatenate({tokens, PlainEnd()});
  const Rule any_text = Closure(CopyAnyExcept(""));
  return {ReadingOnly(Optional(Concatenate({any_text, CopyAnyExcept(kLetters)})), plain),
          ReadingOnly(Concatenate({any_text, CopyAnyOf(kLetters)}), plain),
          Concatenate({tokens, MarkedEnd()}), Concatenate({tokens, RangeEnd()})};
}

// `tokens`, each of its kinds restricted by `restrict`.
template <typename Restriction>
Tokens EachRestricted(const Tokens& tokens, Restriction restrict) {
  return {restrict(tokens.plain), restrict(tokens.lettered), restrict(tokens.marked),
          restrict(tokens.range)};
}

// The tokens of numbers, titles, times and dates, which a sign may not begin, but for the month
// and day with a slash.
Tokens NumberTokens() {
  return Closed(Optimized(
      Union({TitleToken(), CardinalToken(), OrdinalToken(), DecimalToken(Sign::kNone, false),
             PercentToken(Sign::kNone, false), MoneyToken(Sign::kNone), FractionToken(Sign::kNone),
             DottedNumbersToken(), SlashedNumbersToken(), CentsToken(), TimeToken(Sign::kNone),
             DateToken(), IsoDateToken(), DecadeToken()})));
}

// The month and day with a slash, "11/24", closed.
Tokens SlashedDateTokens() {
  return EachRestricted(Closed(SlashedDateToken()), RestrictedToSlashedDates);
}

// Those of them with a leading zero, "07/10", "12/05", which are dates wherever they stand.
Tokens ZeroPaddedDateTokens() {
  const Rule zero_padded =
      Concatenate({Union({Concatenate({Copy("0"), Digit(), Copy("/"), Digit(), Digit()}),
                          Concatenate({Digit(), Digit(), Copy("/"), Copy("0"), Digit()})}),
                   Closure(CopyAnyExcept(""))});
  return EachRestricted(SlashedDateTokens(),
                        [&](const Rule& tokens) { return ReadingOnly(zero_padded, tokens); });
}

Tokens UnionOf(const Tokens& first, const Tokens& second) {
  return {Optimized(Union({first.plain, second.plain})),
          Optimized(Union({first.lettered, second.lettered})),
          Optimized(Union({first.marked, second.marked})),
          Optimized(Union({first.range, second.range}))};
}

// The tokens that begin with a minus sign or a point, "-5", "-$5", ".5".
Tokens SignedTokens() {
  std::vector<Rule> rules;
  for (const Sign sign : {Sign::kNone, Sign::kMinus}) {
    rules.push_back(DecimalToken(sign, true));
    rules.push_back(PercentToken(sign, true));
  }
  for (const Rule& rule :
       {DecimalToken(Sign::kMinus, false), PercentToken(Sign::kMinus, false),
        MoneyToken(Sign::kMinus), FractionToken(Sign::kMinus), TimeToken(Sign::kMinus)}) {
    rules.push_back(rule);
  }
  return Closed(Optimized(Union(rules)));
}

// Punctuation, symbols and characters that nothing reads, after which a sign may begin a number.
Rule MarkTokens() {
  return Concatenate({Union({PunctuationTokens(), SymbolToken(), UnreadableToken()}), AnyEnd()});
}

// Those of `tokens` whose text ends in a hyphen, in an opening bracket or a closing round bracket,
// and the others: "[0-9]*" is a pattern, not a product.
struct ByLastByte {
  Rule hyphen;
  Rule opening;
  Rule closing;
  Rule other;
};
ByLastByte SplitByLastByte(const Rule& tokens) {
  const Rule any_text = Closure(CopyAnyExcept(""));
  const auto ending_in = [&](const Rule& last) {
    return ReadingOnly(Concatenate({any_text, last}), tokens);
  };
  return {ending_in(Copy("-")), ending_in(CopyAnyOf("([")), ending_in(Copy(")")),
          ReadingOnly(Optional(Concatenate({any_text, CopyAnyExcept("-()[")})), tokens)};
}

// The whole rule.
Rule BuildTokenizeRule() {
  const Rule word = WordToken();
  const Rule powered_unit = PoweredUnitToken();
  const Tokens numbers_in_names = NumberTokens();
  // Dates with slashes are numbers of their own, not parts of names ("PDP-11/24"); those without
  // a year or a leading zero are dates only after the words that say so.
  const Tokens dates = UnionOf(Closed(SlashedDateWithYearToken()), ZeroPaddedDateTokens());
  const Tokens day_dates = SlashedDateTokens();
  const Tokens modern_years = Closed(YearToken(Years::kModern));
  const Tokens early_years = Closed(YearToken(Years::kEarly));
  const Tokens& years = modern_years;
  const Tokens numbers = UnionOf(numbers_in_names, dates);
  const Tokens signed_numbers = SignedTokens();
  const Tokens digit_groups = Closed(DigitGroupsToken());
  const Tokens powers =
      Closed(Optimized(Union({ScientificToken(Sign::kNone, Notation::kMarked),
                              ScientificToken(Sign::kMinus, Notation::kMarked)})));
  const Tokens bare_powers = Closed(ScientificToken(Sign::kNone, Notation::kBare));
  const Rule marks = MarkTokens();
  // The symbols and unreadable characters that a word may be followed by directly; punctuation
  // straight after a word belongs to the word's own end.
  const Rule symbols = Concatenate({Union({SymbolToken(), UnreadableToken()}), AnyEnd()});
  const Rule times = TimesToken();
  const Rule spaces = OneOrMore(Space());
  const Rule any_text = Closure(CopyAnyExcept(""));
  const Rule lower_name = NameToken("abcdefghijklmnopqrstuvwxyz");
  const Rule upper_name = NameToken("ABCDEFGHIJKLMNOPQRSTUVWXYZ");

  // The states say what the text had just before:
  RuleNetwork network;
  // a space, a mark or nothing, after which a sign may begin a number;
  const auto after_mark = network.AddState();
  // a hyphen or a slash, after which a sign may not;
  const auto after_hyphen = network.AddState();
  // the last byte of a number or a title, after which a digit may not begin a token either;
  const auto after_number = network.AddState();
  // the last letter of a number, "2nd", "29 Dec", after which what may follow a number but a word
  // may follow;
  const auto after_lettered_number = network.AddState();
  // a hyphen that joins two numbers, after which only a number may follow;
  const auto before_number = network.AddState();
  // a hyphen that joins a number to a word, "64-bit", after which no number may follow;
  const auto before_word = network.AddState();
  // a word's last letter, after which only a separator or what the word reads as attached to it
  // may follow, and the last digit of a power of ten, "1e5", after which a letter or digit would
  // make it a code rather than a number.
  const auto after_word = network.AddState();
  // an opening bracket, after which an upper-case name may be the first of a formula, "(U-12)";
  const auto after_opening = network.AddState();
  // a closing round bracket, after which an asterisk multiplies or a caret raises, "(x+1)*2";
  const auto after_closing = network.AddState();
  // the white space after a number, after which another number is kept apart by a pause, so that
  // "20 7" is not heard as twenty-seven;
  const auto number_space = network.AddState();
  // an operator, after which a number, a name or a bracket follows;
  const auto before_operand = network.AddState();
  // an operator that only a number may follow: after a space, "5 * 3", or after a word, "x^2";
  const auto before_any_number = network.AddState();
  // the pause between two numbers, after which a number follows too, but no formula;
  const auto between_numbers = network.AddState();
  // a caret after a number, "2^", after which the power is a number that a minus may follow,
  // "2^31-1";
  const auto before_exponent = network.AddState();
  // What may follow a hyphen or a number alike.
  const auto word_or_mark = network.AddState();
  // Where a word, a mark, or a one-letter name that a minus follows may begin: states that several
  // of the above lead to, so that the rules after them are built once.
  const auto word_start = network.AddState();
  const auto mark_start = network.AddState();
  const auto name_start = network.AddState();
  const auto separator = network.AddState();
  const auto number_separator = network.AddState();
  // A word after which a year, "in 1996", or a month and day, "on 11/24", may follow; and the
  // hyphen after such a year or date, after which another may, "1990-1999", "07/01-07/04".
  const auto after_year_word = network.AddState();
  const auto after_day_word = network.AddState();
  const auto before_year = network.AddState();
  const auto before_day_date = network.AddState();
  // The last digit of a number of digit groups, "299 792 458", after which no number follows but
  // a separator.
  const auto after_digit_groups = network.AddState();
  // The last digit of a power of ten that its point or sign marks, "1e-9", after which an operator
  // may follow as after a number, "1e-9*x", but no word, as after a word.
  const auto after_power = network.AddState();
  // The last digit of a bare power of ten, "3e8", and the white space after it, after which no
  // hexadecimal group may follow: "2E85 B722" is part of a fingerprint.
  const auto after_bare_power = network.AddState();
  const auto after_bare_power_space = network.AddState();
  // A hyphen after a one-letter name in a bracket, "(U-", after which only a number that the
  // bracket closes on follows, "(U-12)", as "(M-0, M-1)" are names of keys.
  const auto before_closing_number = network.AddState();
  network.SetStart(after_mark);
  for (const auto state : {after_mark, after_hyphen, after_number, after_lettered_number,
                           before_word, after_word, after_opening, after_closing, number_space,
                           after_digit_groups, after_bare_power, after_bare_power_space}) {
    network.SetFinal(state);
  }
  // After a mark, anything that may follow a hyphen may follow too; after a bracket, anything that
  // may follow a mark.
  network.Add(after_mark, Copy(""), after_hyphen);
  network.Add(after_opening, Copy(""), after_mark);
  network.Add(after_closing, Copy(""), after_mark);
  for (const auto state : {after_hyphen, before_word, after_word}) {
    network.Add(state, Copy(""), separator);
  }
  network.Add(separator, Separator(), after_mark);
  network.Add(separator, Joiner(), after_hyphen);
  network.Add(after_number, Copy(""), number_separator);
  network.Add(after_lettered_number, Copy(""), number_separator);
  network.Add(number_separator, Union({Separator(), spaces}), number_space);
  network.Add(number_separator, Joiner(), after_hyphen);
  network.Add(number_space, Copy(""), number_separator);
  network.Add(number_space, Copy(""), word_or_mark);
  const Rule pause_between_numbers =
      Out("tokens { name: \",\" type: PUNCT pause_length: PAUSE_SHORT } ");
  network.Add(number_space, pause_between_numbers, between_numbers);
  // Tokens closed by marks: after a hyphen among them, `hyphen_state`.
  const auto add_marked = [&](auto from, const Rule& tokens, auto hyphen_state) {
    const ByLastByte split = SplitByLastByte(tokens);
    network.Add(from, split.other, after_mark);
    network.Add(from, split.opening, after_opening);
    network.Add(from, split.closing, after_closing);
    network.Add(from, split.hyphen, hyphen_state);
  };
  const auto add_numbers = [&](auto from, const Tokens& tokens) {
    network.Add(from, tokens.plain, after_number);
    network.Add(from, tokens.lettered, after_lettered_number);
    add_marked(from, tokens.marked, before_word);
    network.Add(from, tokens.range, before_number);
  };
  const auto add_marked_powers = [&](auto from) {
    network.Add(from, Union({powers.plain, powers.lettered}), after_power);
    add_marked(from, powers.marked, before_word);
    network.Add(from, powers.range, before_number);
  };
  const auto add_powers = [&](auto from) {
    add_marked_powers(from);
    network.Add(from, bare_powers.plain, after_bare_power);
    add_marked(from, bare_powers.marked, before_word);
    network.Add(from, bare_powers.range, before_number);
  };

  // Words, and what may follow them directly.
  const auto add_words = [&](auto from) {
    network.Add(from, Concatenate({word, PlainEnd()}), after_word);
    add_marked(from, Concatenate({word, MarkedEnd()}), after_hyphen);
    network.Add(from, Concatenate({word, AfterWord(numbers_in_names.plain)}), after_number);
    network.Add(from, Concatenate({word, AfterWord(numbers_in_names.lettered)}),
                after_lettered_number);
    add_marked(from, Concatenate({word, AfterWord(Union({numbers_in_names.marked, symbols}))}),
               before_word);
    network.Add(from, Concatenate({word, AfterWord(numbers_in_names.range)}), before_number);
    network.Add(from, Concatenate({powered_unit, PlainEnd()}), after_word);
    add_marked(from, Concatenate({powered_unit, MarkedEnd()}), after_hyphen);
  };

  network.Add(after_hyphen, Copy(""), word_or_mark);
  network.Add(after_number, Copy(""), word_or_mark);
  network.Add(before_word, Copy(""), word_or_mark);
  network.Add(word_or_mark, Copy(""), word_start);
  add_words(word_start);
  network.Add(word_or_mark, Copy(""), mark_start);
  network.Add(after_lettered_number, Copy(""), mark_start);
  add_marked(mark_start, marks, after_hyphen);

  add_numbers(after_hyphen, numbers_in_names);
  add_numbers(after_mark, dates);
  add_numbers(before_number, numbers);

  // Years and months and days after the words that say that they are such: "in 1996", "since
  // 1990-1999", "on 11/24", "from 07/01-07/04".
  const auto words_of = [&](const std::vector<std::string>& texts) {
    std::vector<Rule> spellings;
    for (const std::string& text : texts) {
      spellings.push_back(Copy(text));
      spellings.push_back(Copy(Capitalized(text)));
    }
    return ReadingOnly(Concatenate({Union(spellings), Closure(CopyAnyExcept(""))}),
                       Concatenate({word, PlainEnd(), spaces}));
  };
  network.Add(word_start,
              words_of({"in", "since", "from", "until", "till", "before", "after", "during",
                        "around", "circa", "early", "late", "mid", "year", "copyright"}),
              after_year_word);
  network.Add(word_start, words_of({"on",     "from",     "until",   "till",      "since",
                                    "before", "after",    "by",      "through",   "due",
                                    "dated",  "monday",   "tuesday", "wednesday", "thursday",
                                    "friday", "saturday", "sunday",  "mon",       "tue",
                                    "wed",    "thu",      "fri",     "sat",       "sun"}),
              after_day_word);
  // And after the copyright mark of a notice, "Copyright (C) 1996", "Copyright © 1996"; the sign
  // itself is not read.
  constexpr char kCopyrightSign[] = "\xC2\xA9";
  network.Add(
      mark_start,
      ReadingOnly(Concatenate({Union({Copy("(C)"), Copy("(c)")}), Closure(CopyAnyExcept(""))}),
                  Concatenate({PunctuationToken(Copy("("), "pause_length: PAUSE_SHORT"), PlainEnd(),
                               word, MarkedEnd(), spaces})),
      after_year_word);
  network.Add(mark_start,
              ReadingOnly(Concatenate({Copy(kCopyrightSign), Closure(CopyAnyExcept(""))}),
                          Concatenate({UnreadableToken(), PlainEnd(), spaces})),
              after_year_word);
  // After a year or a month and day, another may follow a word that joins them, "from 1987 to
  // 1994", "on 11/23 and 11/24", or a comma, "1996, 1997".
  const Rule joining_word = Concatenate({spaces, words_of({"to", "and", "or", "through"})});
  const Rule ending_in_comma = Concatenate({Closure(CopyAnyExcept("")), Copy(",")});
  for (const auto& [first, next, tokens] :
       {std::tuple{after_year_word, before_year, &years},
        std::tuple{after_day_word, before_day_date, &day_dates}}) {
    const auto after_date = network.AddState();
    network.SetFinal(after_date);
    network.Add(after_date, Copy(""), after_number);
    network.Add(after_date, joining_word, next);
    const auto after_comma = network.AddState();
    network.Add(after_comma, spaces, next);
    network.Add(after_comma, Copy(""), after_mark);
    for (const auto from : {first, next}) {
      network.Add(from, tokens->plain, after_date);
      add_marked(from, tokens->marked, before_word);
      network.Add(from, tokens->range, next);
      network.Add(from, ReadingOnly(ending_in_comma, tokens->marked), after_comma);
    }
  }
  // A year before 1700 is a year where the text ends after it, "In 1469", or a word follows that
  // no count would, one written with a capital or such as "the", "In 1469 Gutenberg", "in 1469,
  // the press": after these words, such numbers are far more often counts, "in 1380 ms", "from
  // 1024 to 4096", "from 1024.", "in 1150.pdf".
  std::vector<Rule> function_words;
  for (const char* text : {"the", "he", "she", "it", "they", "we", "his", "her", "its", "their",
                           "when", "was", "were"}) {
    function_words.push_back(Copy(text));
  }
  const Rule upper_first = Concatenate({CopyAnyOf("ABCDEFGHIJKLMNOPQRSTUVWXYZ"), any_text});
  const Rule no_count_after = Union({upper_first, Union(function_words)});
  const Rule no_count_before_marks =
      Union({upper_first, Concatenate({Union(function_words), CopyAnyExcept(kLetters), any_text})});
  const auto after_early_year = network.AddState();
  const auto before_early_year_word = network.AddState();
  network.SetFinal(after_early_year);
  for (const auto from : {after_year_word, before_year}) {
    network.Add(from, early_years.plain, after_early_year);
    network.Add(from,
                ReadingOnly(Concatenate({Digit(), Digit(), Digit(), Digit(), Copy(",")}),
                            early_years.marked),
                after_early_year);
  }
  network.Add(after_early_year, spaces, before_early_year_word);
  // A sentence may end after the year where a capital begins the next, "In 1469. Then".
  const auto after_early_year_stop = network.AddState();
  const auto before_next_sentence = network.AddState();
  for (const auto from : {after_year_word, before_year}) {
    network.Add(from,
                ReadingOnly(Concatenate({Digit(), Digit(), Digit(), Digit(), Copy(".")}),
                            early_years.marked),
                after_early_year_stop);
  }
  network.Add(after_early_year_stop, spaces, before_next_sentence);
  network.Add(before_next_sentence, ReadingOnly(upper_first, Concatenate({word, PlainEnd()})),
              after_word);
  add_marked(before_next_sentence, ReadingOnly(upper_first, Concatenate({word, MarkedEnd()})),
             after_hyphen);
  network.Add(before_early_year_word, ReadingOnly(no_count_after, Concatenate({word, PlainEnd()})),
              after_word);
  add_marked(before_early_year_word,
             ReadingOnly(no_count_before_marks, Concatenate({word, MarkedEnd()})), after_hyphen);
  // A date that logs and change lists write with its time between the day and the year, "Tue Oct
  // 18 09:40:57 1994": after the day, a time with seconds and white space, the year is a year.
  const Rule time_with_seconds = Concatenate(
      {Digit(), Optional(Digit()), Copy(":"), Digit(), Digit(), Copy(":"), Digit(), Digit()});
  network.Add(between_numbers,
              Concatenate({ReadingOnly(time_with_seconds, Closed(TimeToken(Sign::kNone)).plain),
                           spaces, pause_between_numbers}),
              before_year);
  network.Add(after_year_word, Copy(""), after_mark);
  network.Add(after_day_word, Copy(""), after_mark);
  network.Add(before_year, Copy(""), before_number);
  network.Add(before_day_date, Copy(""), before_number);

  // A number of digit groups stands alone: after a mark or a word, and before a separator.
  network.Add(after_mark, digit_groups.plain, after_digit_groups);
  add_marked(after_mark, digit_groups.marked, before_word);
  network.Add(after_mark, digit_groups.range, before_number);
  network.Add(after_digit_groups, Copy(""), word_or_mark);
  network.Add(after_digit_groups, Union({Separator(), spaces}), word_or_mark);

  // After a bare power of ten and white space, a word of letters alone or a mark.
  network.Add(after_bare_power, Union({Separator(), spaces}), after_bare_power_space);
  network.Add(after_bare_power_space, Concatenate({word, PlainEnd()}), after_word);
  add_marked(after_bare_power_space, Concatenate({word, MarkedEnd()}), after_hyphen);
  add_marked(after_bare_power_space, Concatenate({word, AfterWord(symbols)}), before_word);
  add_marked(after_bare_power_space, marks, after_hyphen);
  network.Add(word_or_mark, NumeroToken(), before_number);
  add_numbers(after_mark, signed_numbers);
  add_marked(after_number, Concatenate({PowerToken(), AnyEnd()}), after_hyphen);
  add_marked(after_number, Concatenate({PowerOf("^"), MarkedEnd()}), after_hyphen);
  network.Add(after_number, Concatenate({PowerOf("^"), PlainEnd()}), before_exponent);
  network.Add(before_exponent, Copy(""), after_mark);
  network.Add(after_number, Concatenate({PowerOf("**"), PlainEnd()}), before_operand);
  add_numbers(after_number, EachRestricted(numbers, NotBeginningWithADigit));
  add_powers(after_mark);
  add_powers(after_hyphen);

  // Formulas: "5*10^3", "(U-12)*32", "2 * x", "x^2", "n-1", "(n-k)". A one-letter name is a
  // word of its own that only these read, so that "branch^0", "lib*2" and "b-d" stay as written.
  network.Add(after_power, Copy(""), after_word);
  network.Add(after_power, Copy(""), mark_start);
  for (const auto from : {after_number, after_closing, after_power}) {
    network.Add(from, times, before_operand);
    network.Add(from, Concatenate({Closure(Space()), times, spaces}), before_any_number);
    network.Add(from, Concatenate({spaces, times}), before_any_number);
  }
  network.Add(after_number, Concatenate({spaces, CaretToken(), PlainEnd(), Closure(Space())}),
              before_any_number);
  // A bracket raised to a power, "(n-1)^2".
  network.Add(after_closing, Concatenate({CaretToken(), PlainEnd()}), before_any_number);
  // A bracket divided by a number, "(36-g)/39": the slash is "over", as between numbers. The token
  // costs nothing, so that the reading that leaves the slash silent (kSilentSlashCost) is the
  // dearer one.
  network.Add(after_closing,
              Concatenate({Out("tokens { "), Drop("/"), NamedToken("over"), PlainEnd()}),
              before_any_number);
  // After "*", what it multiplies: a number, a name or an opening bracket.
  network.Add(before_operand, Copy(""), word_start);
  add_marked(
      before_operand,
      Concatenate({PunctuationToken(CopyAnyOf("(["), "pause_length: PAUSE_SHORT"), AnyEnd()}),
      after_hyphen);
  for (const auto from : {before_operand, before_any_number, between_numbers}) {
    add_numbers(from, numbers);
    add_numbers(from, signed_numbers);
  }
  // After a number and white space, a bare power of ten would be a hexadecimal group.
  add_powers(before_operand);
  add_marked_powers(before_any_number);
  add_marked_powers(between_numbers);
  const Rule minus = AfterWord(MinusToken());
  // A name and the caret or asterisk straight after it, "x^2", "a*b": a number follows a caret,
  // and a number or another name an asterisk (see before_factor below).
  const auto before_factor = network.AddState();
  const auto add_name_then_operator = [&](auto from, const Rule& name) {
    network.Add(from, Concatenate({name, AfterWord(Concatenate({CaretToken(), PlainEnd()}))}),
                before_any_number);
    network.Add(from, Concatenate({name, AfterWord(times)}), before_factor);
  };
  for (const Rule& name : {lower_name, upper_name}) add_name_then_operator(word_start, name);
  // A hyphen between a number and another that an operator or a power comes before is a minus
  // too, "2^31-1", "2**32-1", "x^2-1", "5*10-3": a range, "1990-2000", follows none.
  for (const auto from : {before_exponent, before_operand, before_any_number}) {
    network.Add(from, Concatenate({numbers.plain, MinusToken()}), before_operand);
  }
  // A minus after a name of its own, after a mark, a space or an operator: straight after a
  // number, "2023c-1", "1.1.1g-1", the letter is part of a version or a code.
  for (const auto from : {after_hyphen, number_space, before_operand}) {
    network.Add(from, Copy(""), name_start);
  }
  network.Add(name_start, Concatenate({lower_name, minus}), before_number);
  network.Add(after_opening, Concatenate({upper_name, minus}), before_closing_number);
  add_marked(before_closing_number,
             ReadingOnly(Concatenate({any_text, CopyAnyOf(kDigitBytes), Copy(")"), any_text}),
                         numbers.marked),
             before_word);
  // Two names are a formula inside a bracket, "(n-k", or before a closing bracket or an operator,
  // "n-k)", "n-k+1"; "b-d" and "y-m-d" are abbreviations. A range of letters, "[a-z]", "[a-z:2]",
  // is no formula either, nor are two letters of which the second comes later in the alphabet
  // than the one after the first: "(a-z)" and "(d-i)" are ranges, "(i-j)" and "(n-k)" formulas.
  std::vector<Rule> formula_pairs;
  for (char first = 'a'; first <= 'z'; ++first) {
    for (char second = 'a'; second <= std::min<char>('z', first + 1); ++second) {
      formula_pairs.push_back(Copy(std::string{first, '-', second}));
    }
  }
  const Rule formula_pair_text = Concatenate({Union(formula_pairs), any_text});
  const auto pair_then = [&](const Rule& second) {
    return ReadingOnly(formula_pair_text, Concatenate({lower_name, minus, second}));
  };
  const Rule operators = AfterWord(Concatenate({SymbolToken(), AnyEnd()}));
  const Rule closing = Concatenate({CopyAnyExcept(""), CopyAnyOf(")"), any_text});
  for (const auto from : {name_start, after_opening}) {
    add_marked(from, pair_then(ReadingOnly(closing, Concatenate({lower_name, MarkedEnd()}))),
               after_hyphen);
    add_marked(from, pair_then(Concatenate({lower_name, operators})), before_word);
    add_name_then_operator(from, pair_then(lower_name));
  }
  const Rule not_a_range = Concatenate({CopyAnyExcept(""), CopyAnyExcept("]):"), any_text});
  network.Add(after_opening, pair_then(Concatenate({lower_name, PlainEnd()})), after_word);
  add_marked(after_opening,
             pair_then(ReadingOnly(not_a_range, Concatenate({lower_name, MarkedEnd()}))),
             after_hyphen);
  // A minus between a number and a one-letter name in a formula: before a closing bracket,
  // "(36-g)/39", "(1-x)", or an operator, "1-x^2", "1-x*2", "1-x+y". Elsewhere the two are a label,
  // "section 3-k", "the 1-d case", "2-s intervals", and the hyphen is not read; nor before a
  // hyphen, "5-a-side".
  const Rule number_minus = Concatenate({MinusToken(), lower_name});
  const Rule closing_bracket_next =
      Concatenate({Copy("-"), CopyAnyOf(kLetters), CopyAnyOf(")]"), any_text});
  const ByLastByte number_minus_marked =
      SplitByLastByte(ReadingOnly(closing_bracket_next, Concatenate({number_minus, MarkedEnd()})));
  network.Add(after_number, number_minus_marked.other, after_mark);
  network.Add(after_number, number_minus_marked.closing, after_closing);
  add_marked(after_number, Concatenate({number_minus, operators}), before_word);
  add_name_then_operator(after_number, number_minus);

  // A minus between spaces in a formula, "5 - 3 = 2", "x = n - 1", "(n - 1) * 2": between two
  // operands, numbers or one-letter names, where an operator comes before the first or after the
  // second, or a bracket closes after them and one of them is a name. Elsewhere a spaced hyphen is
  // a dash, "pages 10 - 20", "(1995 - 2003)", "Chapter 5 - A new start".
  const Rule spaced_minus =
      Concatenate({spaces, Out("tokens { "), Drop("-"), NamedToken("minus"), PlainEnd(), spaces});
  const Rule one_letter_name = Union({lower_name, upper_name});
  const Rule name_operand = Concatenate({one_letter_name, PlainEnd()});
  const Rule number_operand = Union({numbers.plain, signed_numbers.plain});
  // An operator, after a space or not; after a name, only after a space, as what follows a word
  // directly reads that word's last byte (see AfterWord()).
  const Rule operator_symbol =
      Concatenate({ReadingOnly(Union(OperatorTexts()), SymbolToken()), PlainEnd()});
  const Rule operator_token = Concatenate({Closure(Space()), operator_symbol});
  const Rule spaced_operator_token = Concatenate({spaces, operator_symbol});
  const auto closed_by_bracket = [&](const Rule& tokens) {
    return ReadingOnly(Concatenate({any_text, CopyAnyOf(")]"), any_text}), tokens);
  };
  // The states: after an operator, where the first operand of a minus may follow; after that
  // operand; after a minus that needs an operator after its second operand, that operand being a
  // number or a name, "5 - " or "n - " (which a closing bracket may end too, "(n - 1)"); after that
  // second operand, a number or a name.
  const auto after_operator = network.AddState();
  const auto before_minus = network.AddState();
  const auto after_unchecked_minus = network.AddState();
  const auto after_unchecked_name_minus = network.AddState();
  const auto before_operator = network.AddState();
  const auto before_spaced_operator = network.AddState();
  network.Add(mark_start, operator_token, after_operator);
  // An equals sign straight after a one-letter name, "p=", is an operator too: after a word it
  // is as often an option's, "tag=u-a", and a plus sign after a name a code point's, "U+2032".
  const Rule equals_after_name = AfterWord(Concatenate(
      {ReadingOnly(Union({Copy("="), Copy("<="), Copy(">="), Copy("!=")}), SymbolToken()),
       PlainEnd()}));
  network.Add(word_start, Concatenate({one_letter_name, equals_after_name}), after_operator);
  network.Add(after_operator, Copy(""), after_mark);
  // After an operator, a hyphen between a number and a name, or between two names, is a minus
  // whatever follows: "p=24-n", "y = 1-x", "a=a-b".
  for (const Rule& difference :
       {Concatenate({number_operand, number_minus}), pair_then(lower_name)}) {
    const Rule operand = Concatenate({Closure(Space()), difference});
    network.Add(after_operator, Concatenate({operand, PlainEnd()}), after_word);
    add_marked(after_operator, Concatenate({operand, MarkedEnd()}), after_hyphen);
  }
  // After a name and an asterisk, "a*b", what may follow any other operator but a bracket, which
  // is as often a pattern's, "/Z*(|d*)/".
  add_numbers(before_factor, numbers);
  add_numbers(before_factor, signed_numbers);
  network.Add(before_factor, Copy(""), word_start);
  network.Add(before_factor, Copy(""), name_start);
  for (const auto from :
       {after_operator, before_operand, before_any_number, before_exponent, before_factor}) {
    network.Add(from, Concatenate({Closure(Space()), Union({number_operand, name_operand})}),
                before_minus);
  }
  network.Add(after_opening, name_operand, before_minus);
  network.Add(before_minus, spaced_minus, before_operand);
  network.Add(after_number, spaced_minus, after_unchecked_minus);
  network.Add(word_start, Concatenate({name_operand, spaced_minus}), after_unchecked_name_minus);
  network.Add(after_unchecked_name_minus, Copy(""), after_unchecked_minus);
  network.Add(after_unchecked_minus, number_operand, before_operator);
  network.Add(after_unchecked_minus, name_operand, before_spaced_operator);
  add_name_then_operator(after_unchecked_minus, one_letter_name);
  add_marked(after_unchecked_minus,
             closed_by_bracket(ReadingOnly(Concatenate({CopyAnyOf(kLetters), any_text}),
                                           Concatenate({one_letter_name, MarkedEnd()}))),
             before_word);
  add_marked(after_unchecked_name_minus,
             closed_by_bracket(ReadingOnly(
                 Concatenate({any_text, CopyAnyOf(kDigitBytes), CopyAnyOf(")]"), any_text}),
                 numbers.marked)),
             before_word);
  network.Add(before_operator, Concatenate({CaretToken(), PlainEnd()}), before_any_number);
  // A number that a bracket closes, "(15 - 1) * 4", with an operator after the bracket.
  const auto before_bracket_operator = network.AddState();
  network.Add(
      after_unchecked_minus,
      ReadingOnly(Concatenate({any_text, CopyAnyOf(kDigitBytes), Copy(")")}), numbers.marked),
      before_bracket_operator);
  for (const auto from : {before_operator, before_bracket_operator}) {
    network.Add(from, operator_symbol, after_operator);
    network.Add(from, Concatenate({times, Closure(Space())}), before_operand);
    network.Add(from, Copy(""), before_spaced_operator);
  }
  network.Add(before_spaced_operator, spaced_operator_token, after_operator);
  network.Add(before_spaced_operator, spaced_minus, before_operand);
  network.Add(before_spaced_operator, Concatenate({spaces, times, Closure(Space())}),
              before_operand);
  // After a closing bracket, a number or a name, "exp(x) - 1", "(2^53+4) - 1"; a date there is
  // one of a heading, "[2.0](...) - 2018-11-05".
  const auto after_bracket_minus = network.AddState();
  const Tokens plain_numbers =
      Closed(Optimized(Union({CardinalToken(), DecimalToken(Sign::kNone, false)})));
  network.Add(after_closing, spaced_minus, after_bracket_minus);
  network.Add(after_bracket_minus, plain_numbers.plain, after_number);
  add_marked(after_bracket_minus, plain_numbers.marked, before_word);
  network.Add(after_bracket_minus, name_operand, after_word);
  add_marked(after_bracket_minus, Concatenate({one_letter_name, MarkedEnd()}), after_hyphen);
  add_name_then_operator(after_bracket_minus, one_letter_name);
  // And a minus between a number and a name that a spaced operator follows, "255-x = ~x".
  network.Add(after_number, Concatenate({number_minus, PlainEnd(), spaced_operator_token}),
              after_operator);

  const Rule boundary = Optional(Concatenate({Drop(kBoundary), Closure(Space())}));
  // A byte-order mark that opens the text says only how it is encoded.
  return Optimized(
      Concatenate({boundary, Optional(Drop(kByteOrderMark)), network.Release(), boundary}));
}

}  // namespace

nlp_fst::StdVectorFst EnglishTokenizeRule() {
  static const auto* rule = new Rule(BuildTokenizeRule());
  return *rule;
}

}  // namespace samples
