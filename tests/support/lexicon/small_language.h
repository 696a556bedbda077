// A made-up language "xx-YY" that is small enough to work out by hand.
//
//   vowels      a e i o (always stressed), I (any stress, in closed syllables), @ (never stressed)
//   consonants  p t k s n l r, N (never an onset), and the foreign x
//   onsets      one consonant; p t k before l r; s before p t k; s p|t|k r; foreign: x, p s
//   codas       p t k s n l N; n|l before t|s
//   rhymes      i takes only n or nothing; o never takes k
#pragma once

#include <string>

#include "tests/support/voice_folder/voice_folder.h"
#include "vocalis/lexicon/phonology/phonology.h"

namespace test_support {

// With `more`, in text form, merged in.
speech::tts::PhonologyDefinitions SmallDefinitions(const std::string& more = "");

const speech::tts::Phonology& SmallPhonology();

// The text must parse.
speech::tts::LexicalPronunciation SmallPronunciation(const std::string& text);

// Builds the resource of that name from the definitions.
sarno::Res BuildPhonology(VoiceFolder* voice,
                          const speech::tts::PhonologyDefinitions& definitions = SmallDefinitions(),
                          const std::string& name = "phonology");

}  // namespace test_support
