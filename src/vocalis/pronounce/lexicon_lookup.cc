#include "vocalis/pronounce/lexicon_lookup.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {

void LexiconLookup::Init(const Phonology* phonology, const Lexicon* lexicon,
                         const MultiLexicon* cross_lingual) {
  phonology_ = phonology;
  lexicon_ = lexicon;
  cross_lingual_ = cross_lingual;
  first_function_variant_ = phonology->GetLocale() + ".0";
  second_function_variant_ = phonology->GetLocale() + ".1";
}

bool LexiconLookup::FindEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                              const std::string& component, TextnormDiagnostics* record) const {
  if (word->has_id() && FindUserEntryById(utterance, word->id(), entry)) {
    CodeDiagnostic(component, record)
        << "Found [" << *word << "] in user lexicon: [" << entry->ToString() << "].";
    return true;
  }
  std::vector<LexicalWord> by_spelling = FindUserEntriesBySpelling(utterance, word->spelling());
  if (!by_spelling.empty()) {
    *entry = by_spelling.front();
    CodeDiagnostic(component, record)
        << "Found EXL [" << *word << "] in user lexicon: [" << entry->ToString() << "].";
    return true;
  }
  const Say* say = FindSay(utterance, *word);
  const bool has_hints = say != nullptr && say->has_cross_lingual();
  if (has_hints && say->cross_lingual().foreign_language_override() &&
      LookupCrossLingual(*word, say->cross_lingual(), entry)) {
    SetCrossLingualId(word);
    CodeDiagnostic(component, record) << "Found [" << *word << "] in forced cross-lingual "
                                      << "lexicon [" << entry->ToString() << "].";
    return true;
  }
  if (word->type() != Word::EXL && word->has_id() && lexicon_->GetWord(word->id(), entry)) {
    CodeDiagnostic(component, record)
        << "Found [" << *word << "] in standard lexicon [" << entry->ToString() << "].";
    return true;
  }
  if (has_hints && !say->cross_lingual().foreign_language_override() &&
      LookupCrossLingual(*word, say->cross_lingual(), entry)) {
    SetCrossLingualId(word);
    CodeDiagnostic(component, record)
        << "Found [" << *word << "] in cross-lingual lexicon [" << entry->ToString() << "].";
    return true;
  }
  return false;
}

void LexiconLookup::ChooseVariant(const LexicalWord& entry, MissingVariant missing, Word* word,
                                  const std::string& component, TextnormDiagnostics* record) const {
  if (word->variant_forced()) return;
  const std::string& v0 = first_function_variant_;
  const std::string& v1 = second_function_variant_;
  switch (entry.GetSyntax()) {
    case LexiconProto::Entry::FUNCTION_NR:
      if (entry.HasPronunciation(v0)) {
        CodeDiagnostic(component, record)
            << "Using variant [" << v0 << "] in [" << entry.ToString() << "].";
        word->set_variant(v0);
      } else if (missing == MissingVariant::kKeep) {
        LOG(ERROR) << "No " << v0 << " pronunciation for LexicalWord " << entry.ToString();
      } else if (entry.pronunciations().empty()) {
        LOG(ERROR) << "Lexical word contains no pronunications [" << entry.ToString() << "].";
        CodeDiagnostic(component, record)
            << "Lexical word contains no pronunications [" << entry.ToString() << "].";
      } else {
        word->set_variant(entry.pronunciations().begin()->first);
        LOG(ERROR) << "No variant [" << v0 << "] for LexicalWord [" << entry.ToString()
                   << "] available -- falling back to variant [" << word->variant() << "].";
        CodeDiagnostic(component, record)
            << "No variant [" << v0 << "] for LexicalWord [" << entry.ToString()
            << "] available -- falling back to variant [" << word->variant() << "].";
      }
      return;
    case LexiconProto::Entry::FUNCTION_AR:
    case LexiconProto::Entry::FOREIGN_FUNCTION_AR:
      if (entry.HasPronunciation(v1)) {
        CodeDiagnostic(component, record)
            << "Using variant [" << v1 << "] in [" << entry.ToString() << "].";
        word->set_variant(v1);
      } else {
        CodeDiagnostic(component, record)
            << "Using variant [" << v0 << "] as there is no variant [" << v1
            << "] pronunciation in [" << entry.ToString() << "].";
        word->set_variant(v0);
      }
      return;
    default:
      return;
  }
}

bool LexiconLookup::FindUserEntryById(const Utterance& utterance, const std::string& id,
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

std::vector<LexicalWord> LexiconLookup::FindUserEntriesBySpelling(
    const Utterance& utterance, const std::string& spelling) const {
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

const Say* LexiconLookup::FindSay(const Utterance& utterance, const Word& word) {
  const auto& tokens = utterance.linguistic().tokens();
  const int token_index = ParentIndex(word);
  // A parent index beyond the list, from links that another step left stale, finds no say rather
  // than reading past the end.
  if (!IsIndexOf(tokens, token_index)) return nullptr;
  const int say_index = ParentIndex(tokens[token_index]);
  if (!IsIndexOf(utterance.sentence().say(), say_index)) return nullptr;
  return &utterance.sentence().say(say_index);
}

bool LexiconLookup::LookupCrossLingual(const Word& word, const CrossLingual& hints,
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

void LexiconLookup::SetCrossLingualId(Word* word) const {
  if (word->has_id()) return;
  word->set_id(lexicon_->HasSpelling(word->spelling()) ? word->spelling() + "_cl"
                                                       : word->spelling());
}

}  // namespace speech::tts
