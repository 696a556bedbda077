#include "tests/support/lexicon/utterance_builder.h"

#include <google/protobuf/text_format.h>

#include "base/logging.h"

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

Utterance WordsWithTokens(const std::string& words) {
  Utterance utterance;
  LinguisticStructure* structure = utterance.mutable_linguistic();
  CHECK(google::protobuf::TextFormat::ParseFromString(words, structure)) << words;
  for (int i = 0; i < structure->words_size(); ++i) {
    structure->mutable_words(i)->mutable_links()->set_own_index(i);
    structure->mutable_words(i)->mutable_links()->set_parent(i);
    Token* token = structure->add_tokens();
    token->mutable_links()->set_own_index(i);
    token->mutable_links()->set_first_child(i);
    token->mutable_links()->set_last_child(i);
  }
  return utterance;
}

}  // namespace test_support
