// The text form of one value:
//
//   12   1.5   "text"   true   ()   { 1 2 }   { 0.5 1.5 }   { "a" "b" }   { 1 "mixed" }
//
// "()" is an empty map and the empty text an unset value. A number in a list needs a blank after
// it. Escapes are undone in the strings of a list, but a string on its own keeps its backslashes.
#pragma once

#include <string>

#include "vocalis/synthesis/common/val.h"

namespace speech::fenra {

// A value of TYPE_INVALID when the text is none of the above.
Val ParseVal(const std::string& text);

// Floats get six decimals. An unset value, a pointer and a map have no text: they give a
// placeholder and a warning.
std::string ValToString(const Val& value);

}  // namespace speech::fenra
