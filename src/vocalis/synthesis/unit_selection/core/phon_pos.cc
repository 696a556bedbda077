#include "vocalis/synthesis/unit_selection/core/phon_pos.h"

#include <algorithm>
#include <cstdlib>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

// The pair "ab" (a <= b, both 1 to 4) has the code b(b-1)/2 + a.
constexpr const char* kPairTexts[] = {"**", "11", "12", "22", "13", "23",
                                      "33", "14", "24", "34", "44"};

uint8_t MarkerOf(char c) {
  return c == '#' ? PhonPos::kBoundary : c == '*' ? PhonPos::kAnyBoundary : PhonPos::kNoMarker;
}

bool IsMarker(char c) { return c == '#' || c == '*' || c == '~'; }

const char* MarkerText(uint8_t marker) {
  return marker == PhonPos::kBoundary ? "#" : marker == PhonPos::kAnyBoundary ? "*" : "";
}

bool TakesPairCode(char c) { return c == 'i' || c == 'f' || c == 'c'; }

// The pair's decimal number, read as far as it goes; 0 when there is none, and a number too long
// for the pair codes is clamped, which makes it invalid too.
int PairNumber(std::string_view rest) {
  const std::string text(rest);
  const long number = std::strtol(text.c_str(), nullptr, 10);
  return static_cast<int>(std::clamp<long>(number, -1, 100));
}

bool Invalid(std::string_view rest) {
  FENRA_LOG_ERROR("Invalid phone pos data '%.*s'", static_cast<int>(rest.size()), rest.data());
  return false;
}

}  // namespace

bool PhonPos::Parse(std::string_view text) {
  left_marker = kNoMarker;
  if (!text.empty() && IsMarker(text.front())) {
    left_marker = MarkerOf(text.front());
    text.remove_prefix(1);
  }
  right_marker = kNoMarker;
  // The code "**" ends in what would read as a "*" marker: "i**" has none, "i***" has one. Only
  // the consonant classes take a code.
  const bool bare_wildcard_code =
      text.size() == 3 && TakesPairCode(text.front()) && text.substr(1) == "**";
  if (!text.empty() && IsMarker(text.back()) && !bare_wildcard_code) {
    right_marker = MarkerOf(text.back());
    text.remove_suffix(1);
  }
  if (text == "sil") {
    position_class = kSilence;
    position_code = 0;
    left_marker = right_marker = kBoundary;
    return true;
  }
  if (text.empty()) return Invalid(text);
  position_code = 0;
  switch (text.front()) {
    case 'v':
      position_class = kVowel;
      return true;
    case 'i':
      position_class = kInitial;
      break;
    case 'f':
      position_class = kFinal;
      break;
    case 'c':
      position_class = kCoda;
      break;
    default:
      break;  // The class stays as it was.
  }
  const std::string_view rest = text.substr(1);
  if (rest == "**") return true;
  const int pair = PairNumber(rest);
  const int a = pair / 10;
  const int b = pair % 10;
  if (a < 1 || b > 4 || a > b) return Invalid(rest);
  position_code = static_cast<uint8_t>(b * (b - 1) / 2 + a);
  return true;
}

std::string PhonPos::ToString() const {
  static constexpr const char* kClassTexts[] = {"sil", "v", "i", "f", "c"};
  std::string text = MarkerText(left_marker);
  if (position_class <= kCoda) text += kClassTexts[position_class];
  if (position_class >= kInitial && position_class <= kCoda && position_code <= 10) {
    text += kPairTexts[position_code];
  }
  return text + MarkerText(right_marker);
}

float PhonPosDistance(const PhonPos& actual, const PhonPos& pattern) {
  if (actual.position_class != pattern.position_class) {
    const bool initial_or_final =
        actual.position_class == PhonPos::kInitial || actual.position_class == PhonPos::kFinal;
    return initial_or_final && pattern.position_class == PhonPos::kCoda ? 1.0f : 20.0f;
  }
  const auto marker_cost = [](uint8_t actual, uint8_t pattern) {
    return actual == pattern ? 0.0f : pattern == PhonPos::kAnyBoundary ? 1.0f : 5.0f;
  };
  const float code = actual.position_code == pattern.position_code ? 0.0f
                     : pattern.position_code == 0                  ? 1.0f
                                                                   : 5.0f;
  return marker_cost(actual.left_marker, pattern.left_marker) +
         marker_cost(actual.right_marker, pattern.right_marker) + code;
}

void ReadPhonPos(const TreeMap& features, bool joint, PhonPosPair* pair) {
  const Val* value = features.Find(kPhonPosKey);
  if (value == nullptr) return;
  const std::string& text = value->AsString();
  if (!joint) {
    pair->left_pos.Parse(text);
    return;
  }
  const size_t dash = text.find('-');
  pair->left_pos.Parse(std::string_view(text).substr(0, dash));
  if (dash != std::string::npos) pair->right_pos.Parse(std::string_view(text).substr(dash + 1));
}

void WritePhonPos(const PhonPosPair& pair, bool joint, TreeMap* features) {
  std::string text = pair.left_pos.ToString();
  if (joint) text += "-" + pair.right_pos.ToString();
  features->SetString(kPhonPosKey, std::move(text));
}

}  // namespace speech::fenra
