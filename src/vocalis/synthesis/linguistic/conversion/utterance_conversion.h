// From the text front end's UtteranceP, whose lists are linked by index, to the LinguisticUtterance
// that the synthesizers work on. Both conversions build one phrase, and a token for every word.
// Links that are unset or point outside their list count as absent.
#pragma once

#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/fenra2/item.pb.h"
#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra {

// Tokens and words with their pronunciation strings ("pron": phonemes, a vowel followed by its
// syllable's stress, syllables separated by "."), ready for LinguisticBuilder::AddWord. With
// `set_prons` the utterance says that every word brings its pronunciation; with `build_lower` the
// message's syllables, phonemes and specifications become items too, without features but for
// the specifications' names. The utterance is cleared first. False after an error line.
bool ConvertUtteranceWithProns(const UtteranceP& message, const tts::Phonology& phonology,
                               bool set_prons, bool build_lower, bool allow_advanced_voicemod,
                               LinguisticUtterance* utterance);

// The whole structure down to the specification items, with the phonemes' times and the
// specifications' names and models. For diphone voices the utterance's first phoneme has no
// specification item, and message specification k belongs to phoneme k + 1.
bool ConvertUtterance(bool diphone, const UtteranceP& message, bool allow_advanced_voicemod,
                      LinguisticUtterance* utterance);

// The names of the phones beyond diphone `k`: "right+segment+next+name" and
// "left+segment+prev+name", "sil" where there is none.
void SetDiphoneContextNames(const UtteranceP& message, int k, TreeMap* model_features);

}  // namespace speech::fenra
