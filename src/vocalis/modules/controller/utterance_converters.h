// Operations that modules share on second-generation tokens: a semiotic class from markup, and
// the dump of an utterance's tokens for debug lines.
#pragma once

#include <string>

#include "vocalis/schemas/fenra2/item.pb.h"
#include "vocalis/schemas/markup/tts_markup.pb.h"

namespace speech::fenra {

// Merges the first semiotic class that the say carries into the token's field of that class, in
// the order cardinal, ordinal, time, date, fraction, digit, decimal, measure, verbatim (with
// `concise_emoji` when the say has it), letters, telephone, money (its currency lower-cased in
// ASCII), electronic. A say with none of them logs "Unknown semiotic class in Say proto." and
// returns false, leaving the token alone.
bool ConvertSayToToken(const tts::Say& say, Token* token);

// One line per token: its index, ": " and the token on one line of the text format.
std::string TokensDump(const UtteranceP& utterance);

}  // namespace speech::fenra
