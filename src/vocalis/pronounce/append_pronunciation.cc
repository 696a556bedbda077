#include "vocalis/pronounce/append_pronunciation.h"

#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"

namespace speech::tts {

void AppendWordPronunciation(const LexicalPronunciation& pronunciation, Utterance* utterance,
                             Word* word) {
  LinguisticStructureHelper helper(utterance);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  const bool silence = word->id() == kSilence;
  SetFirstChild(word, structure->syllables_size());
  for (const LexicalSyllable& lexical : pronunciation.syllables()) {
    const int syllable_index = structure->syllables_size();
    Syllable* syllable = helper.AppendSyllableWithoutLinks();
    SetFirstChild(syllable, structure->phonemes_size());
    SetParent(syllable, OwnIndex(*word));
    syllable->set_stress(silence ? UNSPECIFIED_STRESS : static_cast<Stress>(lexical.GetStress()));
    for (const std::string& name : lexical.AllPhonemes()) {
      Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
      SetParent(phoneme, syllable_index);
      phoneme->set_name(name);
      if (name != kSilence && name == lexical.GetNucleus()) phoneme->set_vowel(true);
    }
    SetLastChild(syllable, structure->phonemes_size() - 1);
  }
  SetLastChild(word, structure->syllables_size() - 1);
}

}  // namespace speech::tts
