#include "vocalis/pronounce/pronounce.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {

bool Pronounce::Init(const Phonology* phonology, const Lexicon* lexicon,
                     const PronunciationGenerator* generator, const MultiLexicon* cross_lingual) {
  phonology_ = phonology;
  lexicon_ = lexicon;
  generator_ = generator;
  cross_lingual_ = cross_lingual;
  first_function_variant_ = phonology->GetLocale() + ".0";
  second_function_variant_ = phonology->GetLocale() + ".1";
  return true;
}

bool Pronounce::Process(Utterance* utterance, bool collect_diagnostics) const {
  if (utterance->linguistic().phonemes_size() > 0) {
    LOG(WARNING) << "Utterance already has phonemes, skipping pronounce module";
    return true;
  }
  TextnormDiagnostics* record = GetTextnormDiagnostics(utterance, collect_diagnostics);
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
      if (lexicon_->GetWord(next_word.id(), &next_entry)) {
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
  if (word->has_id() && FindUserEntryById(utterance, word->id(), entry)) {
    CodeDiagnostic(name(), record)
        << "Found [" << *word << "] in user lexicon: [" << entry->ToString() << "].";
    return true;
  }
  std::vector<LexicalWord> by_spelling = FindUserEntriesBySpelling(utterance, word->spelling());
  if (!by_spelling.empty()) {
    *entry = by_spelling.front();
    CodeDiagnostic(name(), record)
        << "Found EXL [" << *word << "] in user lexicon: [" << entry->ToString() << "].";
    return true;
  }
  const Say* say = FindSay(utterance, *word);
  const bool has_hints = say != nullptr && say->has_cross_lingual();
  if (has_hints && say->cross_lingual().foreign_language_override() &&
      LookupCrossLingual(*word, say->cross_lingual(), entry)) {
    SetCrossLingualId(word);
    CodeDiagnostic(name(), record) << "Found [" << *word << "] in forced cross-lingual "
                                   << "lexicon [" << entry->ToString() << "].";
    return true;
  }
  if (word->type() != Word::EXL && word->has_id() && lexicon_->GetWord(word->id(), entry)) {
    CodeDiagnostic(name(), record)
        << "Found [" << *word << "] in standard lexicon [" << entry->ToString() << "].";
    return true;
  }
  if (has_hints && !say->cross_lingual().foreign_language_override() &&
      LookupCrossLingual(*word, say->cross_lingual(), entry)) {
    SetCrossLingualId(word);
    CodeDiagnostic(name(), record)
        << "Found [" << *word << "] in cross-lingual lexicon [" << entry->ToString() << "].";
    return true;
  }
  if (!allow_fallback) return false;
  CodeDiagnostic(name(), record) << "Using FallbackPopulateEntry() to pronounce [" << *word << "]";
  FallbackPopulateEntry(utterance, word, entry, record);
  return true;
}

void Pronounce::FallbackPopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                                      TextnormDiagnostics* record) const {
  if (generator_ == nullptr) {
    lexicon_->GetWord(kSilence, entry);
    CodeDiagnostic(name(), record) << "Pronouncation failed for word [" << *word
                                   << "], since no G2pFst is present, thus creating "
                                   << "silent entry [sil].";
    return;
  }
  if (generator_->Generate(word->spelling(), word->spelling_with_stress(), entry)) {
    const std::string id =
        lexicon_->HasWord(word->spelling()) ? word->spelling() + "_exl" : word->spelling();
    CodeDiagnostic(name(), record)
        << "Lexical word [" << entry->ToString() << "] via G2P for  word [" << *word << "].";
    word->set_id(id);
    return;
  }
  LOG(WARNING) << "G2P failed for [" << word->spelling() << "]";
  lexicon_->GetWord(kSilence, entry);
  CodeDiagnostic(name(), record) << "G2P failed for word [" << *word
                                 << "], thus creating silent entry [" << entry->ToString() << "].";
}

bool Pronounce::AddPronunciation(Utterance* utterance, Word* word,
                                 const LexicalPronunciation& pronunciation,
                                 const LexicalPronunciation* next) const {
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
  return true;
}

bool Pronounce::FindUserEntryById(const Utterance& utterance, const std::string& id,
                                  LexicalWord* entry) const {
  for (const LexiconProto::Entry& candidate : utterance.sentence().entry()) {
    if (candidate.id() != id) continue;
    LexicalWord word = NewEntry();
    if (word.FromProto(candidate)) {
      *entry = word;
      return true;
    }
  }
  return false;
}

std::vector<LexicalWord> Pronounce::FindUserEntriesBySpelling(const Utterance& utterance,
                                                              const std::string& spelling) const {
  std::vector<LexicalWord> entries;
  for (const LexiconProto::Entry& candidate : utterance.sentence().entry()) {
    bool spelled = false;
    for (const LexiconProto::Spelling& s : candidate.s()) spelled = spelled || s.v() == spelling;
    if (!spelled) continue;
    LexicalWord word = NewEntry();
    if (word.FromProto(candidate)) entries.push_back(word);
  }
  return entries;
}

const Say* Pronounce::FindSay(const Utterance& utterance, const Word& word) {
  const auto& tokens = utterance.linguistic().tokens();
  const int token_index = ParentIndex(word);
  if (!IsIndexOf(tokens, token_index)) return nullptr;
  const int say_index = ParentIndex(tokens[token_index]);
  if (!IsIndexOf(utterance.sentence().say(), say_index)) return nullptr;
  return &utterance.sentence().say(say_index);
}

bool Pronounce::LookupCrossLingual(const Word& word, const CrossLingual& hints,
                                   LexicalWord* entry) const {
  if (cross_lingual_ == nullptr) return false;
  const auto first_of = [&](const std::string& language) {
    std::vector<LexicalWord> found =
        cross_lingual_->GetWordsFromSpelling(word.spelling(), language);
    if (found.empty()) return false;
    *entry = found.front();
    return true;
  };
  if (word.has_detected_language() &&
      word.detected_language() != phonology_->GetDefinitions().language() &&
      first_of(word.detected_language())) {
    return true;
  }
  for (const std::string& hint : hints.foreign_language_hint()) {
    if (first_of(hint)) return true;
  }
  return false;
}

void Pronounce::SetCrossLingualId(Word* word) const {
  if (word->has_id()) return;
  word->set_id(lexicon_->HasSpelling(word->spelling()) ? word->spelling() + "_cl"
                                                       : word->spelling());
}

void Pronounce::SelectFunctionWordVariant(const LexicalWord& entry, Word* word) const {
  if (word->variant_forced()) return;
  switch (entry.GetSyntax()) {
    case LexiconProto::Entry::FUNCTION_NR:
      if (entry.HasPronunciation(first_function_variant_)) {
        word->set_variant(first_function_variant_);
      } else {
        LOG(ERROR) << "No " << first_function_variant_ << " pronunciation for LexicalWord "
                   << entry.ToString();
      }
      return;
    case LexiconProto::Entry::FUNCTION_AR:
    case LexiconProto::Entry::FOREIGN_FUNCTION_AR:
      word->set_variant(entry.HasPronunciation(second_function_variant_) ? second_function_variant_
                                                                         : first_function_variant_);
      return;
    default:
      return;
  }
}

bool Pronounce::LookupWord(const Utterance& utterance, const std::string& id,
                           LexicalWord* entry) const {
  return FindUserEntryById(utterance, id, entry) || lexicon_->GetWord(id, entry);
}

}  // namespace speech::tts
