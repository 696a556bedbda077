// A small voice's params for the tests of the linguistic layer: the phones of "the cat lie strong"
// and their classes, one function word, and the stress marks 0, 1 and 2.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"

namespace test_support {

inline constexpr char kTestVoicePhoneDefs[] = R"(
phone_defs.all { "sil" "dh" "@" "k" "a" "t" "l" "ai" "n" "s" "r" "o" "N" } ;
phone_defs.vowel { "@" "a" "ai" "o" } ;
phone_defs.consonant { "dh" "k" "t" "l" "n" "s" "r" "N" } ;
phone_defs.voiced { "dh" "@" "a" "ai" "l" "n" "r" "o" "N" } ;
phone_defs.unvoiced { "k" "t" "s" } ;
phone_defs.diphthong { "ai" } ;
phone_defs.mid { "@" } ;
phone_defs.open { "a" "ai" } ;
phone_defs.target_close { "ai" } ;
phone_defs.front { "a" "ai" } ;
phone_defs.target_front { "ai" } ;
phone_defs.dental { "dh" } ;
phone_defs.velar { "k" "N" } ;
phone_defs.alveolar { "t" "l" "n" "s" "r" } ;
phone_defs.stop { "k" "t" } ;
phone_defs.fricative { "dh" "s" } ;
phone_defs.lateral { "l" } ;
phone_defs.nasal { "n" "N" } ;
phone_defs.approximant { } ;
phone_defs.labial { } ;
phone_defs.postalveolar { } ;
phone_defs.palatal { } ;
phone_defs.glottal { } ;
phone_defs.retroflex { } ;
phone_defs.trill { "r" } ;
phone_defs.affricate { } ;
phone_defs.word_type { "the" } ;
phone_defs.coronal { "t" "l" "n" } ;
phone_defs.rank 3 ;
word_type.function { "the" } ;
features.stress { "0" "1" "2" } ;
features.poa { "labial" "dental" "alveolar" "velar" } ;
features.word_type { "the" } ;
language "en-us" ;
)";

// Parses params text, one definition or more to a line.
speech::fenra::TreeMap ParseParams(const std::string& text);

}  // namespace test_support
