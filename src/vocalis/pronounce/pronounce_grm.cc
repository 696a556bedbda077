#include "vocalis/pronounce/pronounce_grm.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/pronounce/grm_markup.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

constexpr char kLexiconRule[] = "LEXICON";

std::string OneLine(const google::protobuf::Message& message) { return MessageText(message); }

}  // namespace

bool PronounceGrm::Init(const Phonology* phonology, const Lexicon* lexicon,
                        const PronunciationGenerator* generator, GrmManager* manager,
                        bool lexical_precedence, const MultiLexicon* cross_lingual) {
  if (!Pronounce::Init(phonology, lexicon, generator, cross_lingual)) return false;
  locale_prefix_ = phonology->GetLocale() + ".";
  lexical_precedence_ = lexical_precedence;
  SetGrmManager(manager);
  if (!GrmAlgorithm::Init()) return false;
  return PrepareRule(manager, kParserMarkup) && PrepareRule(manager, kPostlexicalMarkup);
}

bool PronounceGrm::PrepareRule(GrmManager* manager, const std::string& rule) {
  return PrepareMarkupRule(manager, rule);
}

bool PronounceGrm::ApplyMessageRule(const std::string& rule, const google::protobuf::Message& input,
                                    google::protobuf::Message* output,
                                    TextnormDiagnostics* record) const {
  if (!IsInitialized()) {
    LOG(ERROR) << "Grammar failed because of bad Fst";
    return false;
  }
  const auto apply = [&](const nlp_fst::StdFst& acceptor, nlp_fst::StdVectorFst* applied) {
    return ApplyRule(rule, GrmCore::Relabel::kIfPossible, acceptor, applied, record);
  };
  return speech::tts::ApplyMessageRule(rule, apply, input, output);
}

std::string PronounceGrm::DistinctId(const std::string& id, const char* suffix) const {
  return lexicon()->HasWord(id) ? id + suffix : id;
}

bool PronounceGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  if (utterance == nullptr) {
    LOG(ERROR) << "utterance pointer must not be null";
    return false;
  }
  if (utterance->linguistic().phonemes_size() > 0) {
    LOG(WARNING) << "Utterance already has phonemes, skipping pronounce module";
    return true;
  }
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  PronUtterance pron;
  std::vector<LexicalWord> entries;
  for (Word& word : *structure->mutable_words()) {
    PronWord::Component* component = pron.add_word()->add_component();
    LexicalWord entry = NewEntry();
    if (PopulateEntry(*utterance, &word, &entry, record, false)) {
      SelectFunctionWordVariant(entry, &word);
      if (word.type() == Word::EXL || !word.has_id()) {
        word.set_id(DistinctId(word.spelling(), "_exl"));
      }
      component->set_id(word.id());
      if (entry.GetSyntax() != 0) word.set_lexical_syntax(entry.GetSyntax());
      entries.push_back(entry);
    } else {
      const bool silence = word.id() == kSilence || word.spelling() == kSilence;
      word.set_lexical_syntax(silence ? LexiconProto::Entry::SILENCE
                                      : LexiconProto::Entry::UNSPECIFIED);
      component->set_id(silence ? "sil_exl" : word.spelling());
      entries.push_back(NewEntry());
    }
  }

  if (IsInitialized() && HasRule(kParserMarkup)) {
    if (lexical_precedence_) {
      for (int i = 0; i < pron.word_size(); ++i) {
        if (!entries[i].GetId().empty()) {
          CodeDiagnostic(name(), record) << "Keeping pronunciation in word ["
                                         << OneLine(pron.word(i)) << "] as found in lexicon and "
                                         << "unaffected from parsing grammar.";
          continue;
        }
        PronWord result;
        if (ApplyMessageRule(kParserMarkup, pron.word(i), &result, record)) {
          *pron.mutable_word(i) = result;
        }
      }
    } else {
      for (int i = 0; i < pron.word_size(); ++i) {
        if (entries[i].GetId().empty())
          pron.mutable_word(i)->mutable_component(0)->set_rule(kLexiconRule);
      }
      PronUtterance result;
      if (ApplyMessageRule(kParserMarkup, pron, &result, record)) {
        pron = result;
      } else {
        CodeDiagnostic(name(), record) << "Keeping pronunciation in utterance [" << OneLine(pron)
                                       << "] as found in lexicon and unaffected"
                                       << "by the parse grammar.";
      }
    }
    if (pron.word_size() != structure->words_size()) {
      LOG(ERROR) << "Parse grammar outputs a different number of words than the utterance";
      return false;
    }
  }
  ResolveComponents(entries, utterance, &pron, record);
  if (IsInitialized() && HasRule(kPostlexicalMarkup)) {
    PronUtterance result;
    if (ApplyMessageRule(kPostlexicalMarkup, pron, &result, record)) {
      pron = result;
    } else {
      LOG(WARNING) << "Failed post lexical treatment on: " << OneLine(pron);
    }
  }
  return FillUtterance(pron, utterance);
}

void PronounceGrm::ResolveComponents(const std::vector<LexicalWord>& entries, Utterance* utterance,
                                     PronUtterance* pron, TextnormDiagnostics* record) const {
  for (int i = 0; i < pron->word_size(); ++i) {
    PronWord* pron_word = pron->mutable_word(i);
    Word* word = utterance->mutable_linguistic()->mutable_words(i);
    // A component may clear the list, so its size is read again each time.
    for (int j = 0; j < pron_word->component_size(); ++j) {
      const bool populated = PopulateComponent(entries[i], *utterance, word, pron_word, j, record);
      if (populated && j > 0 && j + 1 == pron_word->component_size()) {
        word->set_id(DistinctId(word->spelling(), "_grm"));
      }
      // The list collapsed into one fresh component for the whole word, which has no id.
      if (j >= pron_word->component_size()) break;
      PronWord::Component* component = pron_word->mutable_component(j);
      component->clear_id();
      if (component->rule() == kLexiconRule) component->clear_rule();
    }
  }
}

bool PronounceGrm::PopulateComponent(const LexicalWord& entry, const Utterance& utterance,
                                     Word* word, PronWord* pron_word, int index,
                                     TextnormDiagnostics* record) const {
  PronWord::Component* component = pron_word->mutable_component(index);
  if (component->has_phonemes()) return true;
  const bool single = pron_word->component_size() == 1;
  const auto set_phonemes = [&](const std::string& phonemes, const char* via) {
    component->set_phonemes(phonemes);
    CodeDiagnostic(name(), record) << "Setting phonemes [" << phonemes << "] in component ["
                                   << OneLine(*component) << "] via " << via << ".";
  };
  const bool same_id = component->id() == word->id();
  if (single && !entry.GetId().empty() && same_id) {
    const LexicalPronunciation* pronunciation = entry.GetPronunciation(word->variant());
    set_phonemes(pronunciation != nullptr ? pronunciation->ToString() : "", "lexicon entry");
    return true;
  }
  if (!same_id) {
    const std::string& id = component->id();
    const size_t bar = id.find('|');
    const std::string word_id = id.substr(0, bar);
    std::string variant = bar == std::string::npos ? kDefaultVariant : id.substr(bar + 1);
    if (bar != std::string::npos && !variant.empty() && base::IsAsciiDigit(variant[0])) {
      variant = locale_prefix_ + variant;
    }
    LexicalWord found = NewEntry();
    if (LookupWord(utterance, word_id, &found)) {
      if (single) {
        word->set_id(word_id);
        word->set_variant(variant);
      }
      const LexicalPronunciation* pronunciation = found.GetPronunciation(variant);
      if (pronunciation == nullptr) pronunciation = found.GetPronunciation(kDefaultVariant);
      set_phonemes(pronunciation != nullptr ? pronunciation->ToString() : "", "user lexicon");
      return true;
    }
    if (!single) {
      pron_word->clear_component();
      component = pron_word->add_component();
    }
  }
  LexicalWord generated = NewEntry();
  if (generator() != nullptr && generator()->Generate(word->spelling(), "", &generated)) {
    word->set_id(DistinctId(word->spelling(), "_exl"));
  } else {
    lexicon()->GetWord(kSilence, &generated);
  }
  const LexicalPronunciation* pronunciation = generated.GetPronunciation(kDefaultVariant);
  set_phonemes(pronunciation != nullptr ? pronunciation->ToString() : "", "g2p");
  return false;
}

bool PronounceGrm::FillUtterance(const PronUtterance& pron, Utterance* utterance) const {
  return speech::tts::FillUtterance(
      pron, *phonology(),
      [this](const std::string& id, const char* suffix) { return DistinctId(id, suffix); },
      [&](const LexicalPronunciation& pronunciation, Word* word) {
        AddPronunciation(utterance, word, pronunciation, nullptr);
      },
      utterance);
}

}  // namespace speech::tts
