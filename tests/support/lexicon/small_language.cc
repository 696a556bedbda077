#include "tests/support/lexicon/small_language.h"

#include <google/protobuf/text_format.h>

namespace test_support {

using speech::tts::LexicalPronunciation;
using speech::tts::Phonology;
using speech::tts::PhonologyDefinitions;

namespace {

constexpr char kDefinitions[] = R"(
  language: "xx" region: "YY"
  wordid_definition: "[a-z_]+" spelling_definition: "[a-z]+" legalizing_vowel: "@"
  phoneme_def { name: "a" vowel: true height: OPEN position: CENTRAL length: LONG }
  phoneme_def { name: "e" vowel: true }
  phoneme_def { name: "i" vowel: true }
  phoneme_def { name: "o" vowel: true rounded: true }
  phoneme_def { name: "I" vowel: true closed_syllable: true }
  phoneme_def { name: "@" vowel: true schwa: true }
  phoneme_def { name: "p" poa: LABIAL manner: STOP }
  phoneme_def { name: "t" poa: ALVEOLAR manner: STOP }
  phoneme_def { name: "k" poa: VELAR manner: STOP }
  phoneme_def { name: "s" poa: ALVEOLAR manner: FRICATIVE }
  phoneme_def { name: "n" poa: ALVEOLAR manner: NASAL voiced: true }
  phoneme_def { name: "N" poa: VELAR manner: NASAL voiced: true }
  phoneme_def { name: "l" manner: LATERAL voiced: true }
  phoneme_def { name: "r" manner: APPROXIMANT voiced: true }
  foreign_phoneme_def { name: "x" }
  onset { group: "p t k s n l r" }
  onset { group: ["p t k", " l  r "] }
  onset { group: ["s", "p t k"] }
  onset { group: ["s", "p t k", "r"] }
  foreign_onset { group: "x" }
  foreign_onset { group: ["p", "s"] }
  coda { group: "p t k s n l N" }
  coda { group: ["n l", "t s"] }
  permitted_rhyme { vowel: "i" coda: ["n", ""] }
  banned_rhyme { vowel: "o" coda: "k" }
  stress_def { stress: 1 vowels: "o e a i I" }
  stress_def { stress: 2 vowels: "a e i o I" }
  stress_def { stress: 0 vowels: "@ I" }
  primary_stress: PRIMARY secondary_stress: SECONDARY
  spelling_stress_mark: "'" spelling_secondary_stress_mark: "`" vowel_letters: "a e i o"
)";

}  // namespace

PhonologyDefinitions SmallDefinitions(const std::string& more) {
  PhonologyDefinitions definitions;
  CHECK(google::protobuf::TextFormat::ParseFromString(kDefinitions, &definitions));
  CHECK(google::protobuf::TextFormat::MergeFromString(more, &definitions)) << more;
  return definitions;
}

const Phonology& SmallPhonology() {
  static Phonology phonology;
  static const bool initialized = phonology.Init(SmallDefinitions());
  CHECK(initialized);
  return phonology;
}

LexicalPronunciation SmallPronunciation(const std::string& text) {
  LexicalPronunciation pronunciation(&SmallPhonology().GetLegalVowels());
  CHECK(pronunciation.Parse(text));
  return pronunciation;
}

sarno::Res BuildPhonology(VoiceFolder* voice, const PhonologyDefinitions& definitions,
                          const std::string& name) {
  voice->Write(name, definitions.SerializeAsString());
  return voice->Build("Phonology", "[speech.tts.DataSourceParams.id] { path: '" + name + "' }",
                      name);
}

}  // namespace test_support
