// The text labels that HMM voices choose their models by, and what their two builders share.
//
// A label starts with the phone context, "^" left "-" centre "+" right "=", optionally wrapped as
// "<" left-left ... right-right ">", and goes on with one element "/" name ":" value ":" per
// feature, such as ^h-e+l=/sA:1:/p1sA:0:. The decision trees ask glob patterns of it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace speech::fenra {

// The phones of a unit name: its pieces between "-", empty ones dropped.
std::vector<std::string> SplitUnitName(std::string_view unit_name);

// The phone of a neighbouring unit that borders on this one: the first phone of a diphone name
// ("a-b") before it, the last one after it. A name without "-" is the phone itself.
std::string LeftPhoneOf(std::string_view unit_name);
std::string RightPhoneOf(std::string_view unit_name);

// "^" left "-" centre "+" right "=", with each "-" of the centre written "__".
std::string TriphoneContext(std::string_view left, std::string_view centre, std::string_view right);

// The quinphone form of a head: "<" outer_left, the head, outer_right ">".
std::string QuinphoneLabelHead(std::string_view outer_left, std::string_view head,
                               std::string_view outer_right);

// A name or feature value made safe inside a label: "#" by "|", "-" by "_", "'" by "~", and "*"
// and "?" removed. Both label builders pass every value they append through it.
std::string SanitizeLabelValue(std::string_view value);

// Appends "/" name ":" the sanitized value ":".
void AppendLabelElement(std::string_view name, std::string_view value, std::string* label);

// The letter that names a feature's level in an element: "s" syllable, "w" word, "p" phrase,
// "u" utterance; none for the others.
std::string_view StreamLetter(std::string_view stream);

}  // namespace speech::fenra
