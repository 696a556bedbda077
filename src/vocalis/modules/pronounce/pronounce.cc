#include "vocalis/modules/pronounce/pronounce.h"

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {
namespace {

constexpr char kSilence[] = "sil";
// The stress of a silence's syllables.
constexpr int kUnspecifiedStress = -1;

}  // namespace

void Pronounce::Setup(const tts::Phonology* phonology, const tts::Lexicon* lexicon,
                      std::unique_ptr<const tts::PronunciationGenerator> generator) {
  phonology_ = phonology;
  lexicon_ = lexicon;
  generator_ = generator.get();
  owned_generator_ = std::move(generator);
}

void Pronounce::Setup(const tts::Phonology* phonology, const tts::Lexicon* lexicon,
                      const tts::PronunciationGenerator* borrowed_generator) {
  phonology_ = phonology;
  lexicon_ = lexicon;
  if (borrowed_generator == owned_generator_.get()) {
    // The caller takes back the generator that it lends again; the algorithm only borrows it now.
    [[maybe_unused]] const tts::PronunciationGenerator* const taken_back =
        owned_generator_.release();
  }
  owned_generator_.reset();
  generator_ = borrowed_generator;
}

bool Pronounce::Process(ModuleUtterance* utterance) const {
  UtteranceP& message = utterance->message();
  if (message.phonemes_size() > 0) {
    FENRA_LOG_WARNING("Utterance already has phonemes, skipping pronounce module");
    return true;
  }
  for (int i = 0; i < message.words_size(); ++i) {
    Word* word = message.mutable_words(i);
    tts::LexicalWord entry(&phonology_->GetLegalVowels());
    LookupWord(*utterance, word, &entry);

    const tts::LexicalPronunciation* next = nullptr;
    tts::LexicalWord next_entry;
    if (i + 1 < message.words_size()) {
      const Word& next_word = message.words(i + 1);
      if (lexicon_->GetWord(next_word.id(), &next_entry)) {
        next = next_entry.GetPronunciation(next_word.variant());
        if (next == nullptr) {
          FENRA_LOG_WARNING("Requested variant %s not found in word %s",
                            next_word.variant().c_str(), next_entry.GetId().c_str());
        }
      }
    }
    const tts::LexicalPronunciation* pronunciation = entry.GetPronunciation(word->variant());
    if (pronunciation == nullptr) {
      FENRA_LOG_ERROR("Requested variant %s not found in word %s", word->variant().c_str(),
                      entry.GetId().c_str());
      return false;
    }
    AddPronunciation(utterance, i, *pronunciation, next);
    word->set_lexical_syntax(entry.GetSyntax());
  }
  return true;
}

bool Pronounce::LookupWord(const ModuleUtterance& utterance, Word* word,
                           tts::LexicalWord* entry) const {
  const tts::FlexibleLexicon& user_lexicon = utterance.user_lexicon();
  const bool exl = word->type() == Word::EXL;
  if (!exl && word->has_id() &&
      (user_lexicon.GetWord(word->id(), entry) || lexicon_->GetWord(word->id(), entry))) {
    return true;
  }
  if ((exl || !lexicon_->HasWord(word->id())) && !user_lexicon.HasSpelling(word->spelling())) {
    GeneratePronunciation(utterance, word, entry);
    return true;
  }
  if (exl) {
    std::vector<tts::LexicalWord> entries;
    user_lexicon.GetWordsFromSpelling(word->spelling(), &entries);
    if (entries.empty()) {
      lexicon_->GetWord(kSilence, entry);
    } else {
      *entry = entries.front();
    }
    return true;
  }
  if (!user_lexicon.GetWord(word->id(), entry)) lexicon_->GetWord(word->id(), entry);
  return true;
}

void Pronounce::GeneratePronunciation(const ModuleUtterance&, Word* word,
                                      tts::LexicalWord* entry) const {
  const std::string& spelling = word->spelling();
  if (generator_ == nullptr) {
    lexicon_->GetWord(kSilence, entry);
    return;
  }
  if (generator_->Generate(spelling, word->spelling_with_stress(), entry)) {
    word->set_id(lexicon_->HasWord(spelling) ? spelling + "_exl" : spelling);
    return;
  }
  FENRA_LOG_WARNING("G2P failed for [%s]", spelling.c_str());
  lexicon_->GetWord(kSilence, entry);
}

bool Pronounce::AddPronunciation(ModuleUtterance* utterance, int word_index,
                                 const tts::LexicalPronunciation& pronunciation,
                                 const tts::LexicalPronunciation*) const {
  UtteranceP& message = utterance->message();
  Word* word = utterance->word(word_index);
  const bool silence = word->id() == kSilence;
  word->set_first_daughter(message.syllables_size());
  for (const tts::LexicalSyllable& lexical : pronunciation.syllables()) {
    const int syllable_index = message.syllables_size();
    Syllable* syllable = utterance->AddSyllable();
    syllable->set_first_daughter(message.phonemes_size());
    syllable->set_parent(word_index);
    syllable->set_stress(silence ? kUnspecifiedStress : lexical.GetStress());
    for (const std::string& name : lexical.AllPhonemes()) {
      Phoneme* phoneme = utterance->AddPhoneme();
      phoneme->set_parent(syllable_index);
      phoneme->set_name(name);
      if (name != kSilence && name == lexical.GetNucleus()) phoneme->set_vowel(true);
    }
    syllable->set_last_daughter(message.phonemes_size() - 1);
  }
  word->set_last_daughter(message.syllables_size() - 1);
  return true;
}

}  // namespace speech::fenra
