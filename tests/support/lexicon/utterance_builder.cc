#include "tests/support/lexicon/utterance_builder.h"

namespace test_support {

using namespace speech::tts;

void AddWord(Utterance* utterance, const std::string& id, LexiconProto::Entry::Syntax syntax,
             const std::vector<TestSyllable>& syllables) {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  Word* word = structure->add_words();
  word->set_id(id);
  if (id != "sil") word->set_lexical_syntax(syntax);
  word->mutable_links()->set_own_index(structure->words_size() - 1);
  word->mutable_links()->set_first_child(structure->syllables_size());
  for (const TestSyllable& wanted : syllables) {
    Syllable* syllable = structure->add_syllables();
    if (wanted.stress >= 0) syllable->set_stress(static_cast<Stress>(wanted.stress));
    syllable->mutable_links()->set_own_index(structure->syllables_size() - 1);
    syllable->mutable_links()->set_parent(structure->words_size() - 1);
    syllable->mutable_links()->set_first_child(structure->phonemes_size());
    for (const std::string& name : wanted.phonemes) {
      Phoneme* phoneme = structure->add_phonemes();
      phoneme->set_name(name);
      phoneme->mutable_links()->set_own_index(structure->phonemes_size() - 1);
      phoneme->mutable_links()->set_parent(structure->syllables_size() - 1);
    }
    syllable->mutable_links()->set_last_child(structure->phonemes_size() - 1);
  }
  word->mutable_links()->set_last_child(structure->syllables_size() - 1);
}

void AddSilence(Utterance* utterance) {
  AddWord(utterance, "sil", LexiconProto::Entry::SILENCE, {{-1, {"sil"}}});
}

}  // namespace test_support
