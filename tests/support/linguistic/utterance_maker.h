// Linguistic utterances written as text, for tests:
//
//   MakeUtterance("sil: sil | the: dh @0, cat: k a1 t | sil: sil")
//
// Phrases are separated by "|", words by ",". A word is its name, a colon and its syllables,
// separated by "."; a syllable is its phonemes separated by blanks. A digit after a phoneme is the
// syllable's stress and is not part of the phoneme's name; a syllable without one gets "0", and
// the word "sil" gets "sil". Phrases made only of "sil" are named "sil", the others "phrase".
// Each token holds one word. Every phoneme gets one specification item, or in the diphone form
// every phoneme but the first.
#pragma once

#include <memory>
#include <string>

#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace test_support {

enum class Units { kNone, kPhones, kDiphones };

std::unique_ptr<speech::fenra::LinguisticUtterance> MakeUtterance(const std::string& text,
                                                                  Units units = Units::kPhones);

}  // namespace test_support
