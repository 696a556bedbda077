#include "vocalis/textnorm/tokens/number_factorizer.h"

#include <re2/re2.h>

#include <array>

#include "base/strings.h"

namespace speech::tts {
namespace {

constexpr int kMaxDigits = 31;

// The exponent written after a digit, by the digit's place counted from the right; 0 is none.
using MarkerTable = std::array<int, 32>;

constexpr MarkerTable kShort = {0, 1, 2,  3, 1, 2,  6, 1, 2,  9, 1, 2,  12, 1, 2,  15,
                                1, 2, 18, 1, 2, 21, 1, 2, 24, 1, 2, 27, 1,  2, 30, 0};
constexpr MarkerTable kLong = {0, 1, 2, 3, 1, 2, 6, 1, 2, 3, 1, 2, 12, 1, 2, 3, 1, 2, 18};
constexpr MarkerTable kMilliard = {0, 1, 2, 3, 1, 2, 6, 1, 2, 9, 1, 2, 12, 1, 2, 3, 1, 2, 18};
constexpr MarkerTable kMyriad = {0,  1, 2, 3, 4,  1, 2, 3, 8,  1, 2, 3,
                                 12, 1, 2, 3, 16, 1, 2, 3, 20, 1, 2};
constexpr MarkerTable kSouthAsian = {0, 1, 2, 3, 1, 5, 1, 7, 1, 9, 1, 11, 1, 13, 1, 15, 1, 17, 1};
constexpr MarkerTable kSouthEastAsian = {0, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6, 1, 2, 3, 4, 5, 6};

struct Scheme {
  const char* name;
  unsigned bit;
  const MarkerTable* markers;
  bool speaks_zeros;
  bool germanic;  // Units before tens.
  bool ordinal;
};

constexpr Scheme kSchemes[] = {
    {"WShort", 1, &kShort, false, false, false},
    {"WLong", 2, &kLong, false, false, false},
    {"WShortGermanic", 4, &kShort, false, true, false},
    {"WLongGermanic", 8, &kLong, false, true, false},
    {"EAsia", 16, &kMyriad, false, false, false},
    {"SAsia", 32, &kSouthAsian, false, false, false},
    {"SEAsia", 64, &kSouthEastAsian, false, false, false},
    {"Chinese", 128, &kMyriad, true, false, false},
    {"ArabicOrdinals", 256, &kShort, false, true, true},
    {"MLong", 512, &kMilliard, false, false, false},
};

std::string Marker(int exponent) { return "[E" + std::to_string(exponent) + "]"; }

// The digits, each followed by the marker of its place where it has one. A zero writes its place's
// marker only when it opens a group none of whose digits were written before it.
std::string MarkDigits(const std::string& digits, const Scheme& scheme) {
  const int n = digits.size();
  std::string marked;
  int last_marker = -1;
  for (int k = 0; k < n; ++k) {
    const int marker = (*scheme.markers)[n - 1 - k];
    if (digits[k] != '0') {
      marked += digits[k];
      if (marker != 0) marked += Marker(marker);
      last_marker = marker;
    } else if (last_marker > marker) {
      if (scheme.speaks_zeros) marked += "[ZERO]";
    } else {
      if (marker != 0) marked += Marker(marker);
      last_marker = marker;
    }
  }
  return marked;
}

void MergeZeros(std::string* marked) {
  static const re2::RE2 run("(\\[ZERO\\])+");
  static const re2::RE2 at_end("\\[ZERO\\]$");
  static const re2::RE2 between_markers("\\]\\[ZERO\\]\\[");
  re2::RE2::GlobalReplace(marked, run, "[ZERO]");
  re2::RE2::GlobalReplace(marked, at_end, "");
  re2::RE2::GlobalReplace(marked, between_markers, "][");
}

// Moves the tens and units to the front, where an ordinal is read from.
void ArrangeOrdinal(std::string* marked) {
  static const re2::RE2 with_tens("(.*)(\\d\\[E1\\])(\\d?)");
  static const re2::RE2 last_digit("(.+)(\\d)");
  std::string head;
  std::string tens;
  std::string units;
  // A number of tens and units alone (23) matches with an empty head and stays as it is: its
  // units then come first by the Germanic order, with nothing read after them.
  if (re2::RE2::FullMatch(*marked, with_tens, &head, &tens, &units)) {
    if (!head.empty()) *marked = tens + units + "[AFTER]" + head;
  } else if (re2::RE2::FullMatch(*marked, last_digit, &head, &units)) {
    *marked = units + "[AFTER]" + head;
  }
}

void SwapTensAndUnits(std::string* marked) {
  static const re2::RE2 tens_then_units("(\\d\\[E1\\])(\\d)");
  re2::RE2::GlobalReplace(marked, tens_then_units, "\\2\\1");
}

// A four-digit year read as hundreds: 1984 as 91[E1][E2]48[E1].
std::string HundredsReading(const std::string& digits) {
  std::string reading = {digits[1], digits[0]};
  reading += "[E1][E2]";
  if (digits[3] != '0') reading += digits[3];
  if (digits[2] != '0') reading += std::string(1, digits[2]) + "[E1]";
  return reading;
}

}  // namespace

unsigned ParseFactorizationScheme(std::string_view name) {
  for (const Scheme& scheme : kSchemes) {
    if (name == scheme.name) return scheme.bit;
  }
  return 0;
}

NumberFactorizer::NumberFactorizer(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && !base::IsAsciiDigit(text[i])) prefix_ += text[i++];
  while (i + 1 < text.size() && text[i] == '0' && base::IsAsciiDigit(text[i + 1])) {
    prefix_ += text[i++];
  }
  while (i < text.size() && base::IsAsciiDigit(text[i])) digits_ += text[i++];
  while (i < text.size() && !base::IsAsciiDigit(text[i])) suffix_ += text[i++];
  invalid_ = digits_.empty() || i < text.size();
}

bool NumberFactorizer::Factorize(unsigned scheme_mask, std::vector<std::string>* forms) const {
  if (invalid_ || digits_.size() > kMaxDigits || (digits_.size() > 1 && digits_[0] == '0')) {
    return false;
  }
  for (const Scheme& scheme : kSchemes) {
    if ((scheme_mask & scheme.bit) == 0) continue;
    if (digits_ == "0") {
      forms->push_back(prefix_ + scheme.name + ":0" + suffix_);
      continue;
    }
    std::string marked = MarkDigits(digits_, scheme);
    if (scheme.speaks_zeros) MergeZeros(&marked);
    if (scheme.ordinal) ArrangeOrdinal(&marked);
    if (scheme.germanic) SwapTensAndUnits(&marked);
    forms->push_back(prefix_ + scheme.name + ":" + marked + suffix_);
    if (scheme.germanic && digits_.size() == 4 && digits_[1] != '0') {
      forms->push_back(prefix_ + scheme.name + "Hundreds:" + HundredsReading(digits_) + suffix_);
    }
  }
  return !forms->empty();
}

}  // namespace speech::tts
