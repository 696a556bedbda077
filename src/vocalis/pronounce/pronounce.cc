#include "vocalis/pronounce/pronounce.h"

#include "base/logging.h"
#include "vocalis/pronounce/append_pronunciation.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {

bool Pronounce::Init(const Phonology* phonology, const Lexicon* lexicon,
                     const PronunciationGenerator* generator, const MultiLexicon* cross_lingual) {
  lookup_.Init(phonology, lexicon, cross_lingual);
  generator_ = generator;
  return true;
}

bool Pronounce::Process(Utterance* utterance, bool collect_diagnostics) const {
  if (utterance->linguistic().phonemes_size() > 0) {
    LOG(WARNING) << "Utterance already has phonemes, skipping pronounce module";
    return true;
  }
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->words_size(); ++i) {
    Word* word = structure->mutable_words(i);
    LexicalWord entry = NewEntry();
    PopulateEntry(*utterance, word, &entry, record, true);
    SelectFunctionWordVariant(entry, word);

    const LexicalPronunciation* next = nullptr;
    LexicalWord next_entry = NewEntry();
    if (i + 1 < structure->words_size()) {
      const Word& next_word = structure->words(i + 1);
      if (lexicon()->GetWord(next_word.id(), &next_entry)) {
        next = next_entry.GetPronunciation(next_word.variant());
        if (next == nullptr) {
          LOG(WARNING) << "Requested variant " << next_word.variant() << " not found in word "
                       << next_entry.GetId();
        }
      }
    }
    const LexicalPronunciation* pronunciation = entry.GetPronunciation(word->variant());
    if (pronunciation == nullptr) {
      LOG(ERROR) << "Requested variant " << word->variant() << " not found in word "
                 << entry.GetId();
      return false;
    }
    AddPronunciation(utterance, word, *pronunciation, next);
    word->set_lexical_syntax(entry.GetSyntax());
  }
  return true;
}

bool Pronounce::PopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                              TextnormDiagnostics* record, bool allow_fallback) const {
  if (lookup_.FindEntry(utterance, word, entry, name(), record)) return true;
  if (!allow_fallback) return false;
  CodeDiagnostic(name(), record) << "Using FallbackPopulateEntry() to pronounce [" << *word << "]";
  FallbackPopulateEntry(utterance, word, entry, record);
  return true;
}

void Pronounce::FallbackPopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                                      TextnormDiagnostics* record) const {
  if (generator_ == nullptr) {
    lexicon()->GetWord(kSilence, entry);
    CodeDiagnostic(name(), record) << "Pronouncation failed for word [" << *word
                                   << "], since no G2pFst is present, thus creating "
                                   << "silent entry [sil].";
    return;
  }
  if (generator_->Generate(word->spelling(), word->spelling_with_stress(), entry)) {
    const std::string id =
        lexicon()->HasWord(word->spelling()) ? word->spelling() + "_exl" : word->spelling();
    CodeDiagnostic(name(), record)
        << "Lexical word [" << entry->ToString() << "] via G2P for  word [" << *word << "].";
    word->set_id(id);
    return;
  }
  LOG(WARNING) << "G2P failed for [" << word->spelling() << "]";
  lexicon()->GetWord(kSilence, entry);
  CodeDiagnostic(name(), record) << "G2P failed for word [" << *word
                                 << "], thus creating silent entry [" << entry->ToString() << "].";
}

bool Pronounce::AddPronunciation(Utterance* utterance, Word* word,
                                 const LexicalPronunciation& pronunciation,
                                 const LexicalPronunciation* next) const {
  AppendWordPronunciation(pronunciation, utterance, word);
  return true;
}

bool Pronounce::LookupWord(const Utterance& utterance, const std::string& id,
                           LexicalWord* entry) const {
  return lookup_.FindUserEntryById(utterance, id, entry) || lexicon()->GetWord(id, entry);
}

}  // namespace speech::tts
