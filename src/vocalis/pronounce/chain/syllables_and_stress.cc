#include "vocalis/pronounce/chain/syllables_and_stress.h"

namespace speech::tts {

bool MaxOnsetSyllabifier::Init(bool, const Phonology* phonology) {
  return syllabify_.InitFromDefinitions(phonology->GetDefinitions());
}

bool MaxOnsetSyllabifier::Syllabify(const std::vector<std::string>& phonemes, bool allow_foreign,
                                    LexicalPronunciation* pronunciation) {
  return syllabify_.SyllabifyPhonemes(phonemes, allow_foreign, pronunciation);
}

std::vector<std::string> MaxOnsetSyllabifier::Legalize(const std::vector<std::string>& phonemes,
                                                       bool allow_foreign) {
  return syllabify_.LegalizePhonemes(phonemes, allow_foreign);
}

bool DefaultStresser::Init(bool, const Phonology* phonology, Utterance*) {
  return assigner_.Init(phonology->GetDefinitions());
}

bool DefaultStresser::Stress(const LexicalPronunciation& input, const std::string& spelling,
                             LexicalPronunciation* output) {
  return assigner_.AssignStress(input, spelling, output);
}

}  // namespace speech::tts
