#include "vocalis/pronounce/chain/grm_phrase_pronounce.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/pronounce/append_pronunciation.h"
#include "vocalis/pronounce/grm_markup.h"

namespace speech::tts {
namespace {

constexpr char kLexiconRule[] = "LEXICON";

std::string PronunciationText(const LexicalWord& entry, const std::string& variant) {
  const LexicalPronunciation* pronunciation = entry.GetPronunciation(variant);
  return pronunciation != nullptr ? pronunciation->ToString() : "";
}

}  // namespace

bool GrmPhrasePronounce::Init(bool diagnostics, std::unique_ptr<WordPronounce> words,
                              std::unique_ptr<ComponentPronounce> generator,
                              const Phonology* phonology, const GrmManager* manager,
                              const EngineConfig& config, Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  // The two markup rules were converted for look-ahead when the stage was set up (the chain's
  // loader), once per grammar, so set-up here cannot fail on them and never writes the shared
  // manager while other chains read it.
  InitGrammar(manager);
  words_ = std::move(words);
  generator_ = std::move(generator);
  phonology_ = phonology;
  const PhonologyDefinitions& definitions = phonology->GetDefinitions();
  variant_prefix_ = definitions.language() + "-" + definitions.region() + ".";
  lexical_precedence_ = config.textnorm().grm_phrase_pronounce_lexical_precedence();
  return true;
}

bool GrmPhrasePronounce::ApplyMessageRule(const std::string& rule,
                                          const google::protobuf::Message& input,
                                          google::protobuf::Message* output) {
  if (core().grm_manager() == nullptr) {
    LOG(ERROR) << "Grammar failed because of bad Fst";
    return false;
  }
  // Composed as the first-generation grammar pronouncer composes, with the input renumbered for a
  // converted look-ahead rule: the manager's plain rewrite would meet that rule's renumbered labels
  // with bare bytes and find no path. For other rules the best path and the record are the same.
  const auto apply = [&](const nlp_fst::StdFst& acceptor, nlp_fst::StdVectorFst* applied) {
    return core().ApplyRule(rule, GrmCore::Relabel::kIfPossible, acceptor, applied, diagnostics());
  };
  return speech::tts::ApplyMessageRule(rule, apply, input, output);
}

bool GrmPhrasePronounce::Pronounce() {
  if (linguistic()->phonemes_size() > 0) {
    LOG(WARNING) << "Utterance already has phonemes, skipping pronounce module";
    return true;
  }
  PronUtterance pron;
  std::vector<LexicalWord> entries;
  BuildPronUtterance(&pron, &entries);
  if (!ParseMarkup(entries, &pron)) return false;
  PronounceComponents(entries, &pron);
  if (core().grm_manager() != nullptr && core().HasRule(kPostlexicalMarkup)) {
    PronUtterance result;
    if (ApplyMessageRule(kPostlexicalMarkup, pron, &result)) {
      pron = result;
    } else {
      LOG(WARNING) << "Failed post lexical treatment on: " << MessageText(pron);
    }
  }
  return FillUtterance(
      pron, *phonology_, [](const std::string& id, const char* suffix) { return id + suffix; },
      [this](const LexicalPronunciation& pronunciation, Word* word) {
        AppendWordPronunciation(pronunciation, utterance(), word);
      },
      utterance());
}

void GrmPhrasePronounce::BuildPronUtterance(PronUtterance* pron,
                                            std::vector<LexicalWord>* entries) {
  for (Word& word : *linguistic()->mutable_words()) {
    PronWord::Component* component = pron->add_word()->add_component();
    LexicalWord entry(&phonology_->GetLegalVowels());
    bool found;
    {
      RecursiveDiagnostics scope = Scope();
      found = words_->PronounceWord(&word, &entry);
    }
    if (found) {
      if (word.type() == Word::EXL || !word.has_id()) word.set_id(word.spelling() + "_exl");
      component->set_id(word.id());
      if (entry.GetSyntax() != 0) word.set_lexical_syntax(entry.GetSyntax());
      entries->push_back(entry);
      continue;
    }
    const bool silence = word.id() == kSilence || word.spelling() == kSilence;
    word.set_lexical_syntax(silence ? LexiconProto::Entry::SILENCE
                                    : LexiconProto::Entry::UNSPECIFIED);
    component->set_id(silence ? "sil_exl" : word.spelling());
    entries->emplace_back(&phonology_->GetLegalVowels());
  }
}

bool GrmPhrasePronounce::ParseMarkup(const std::vector<LexicalWord>& entries, PronUtterance* pron) {
  if (core().grm_manager() == nullptr || !core().HasRule(kParserMarkup)) return true;
  if (lexical_precedence_) {
    for (int i = 0; i < pron->word_size(); ++i) {
      if (!entries[i].GetId().empty()) {
        Line() << "Keeping pronunciation in word [" << MessageText(pron->word(i))
               << "] as it was found in lexicon and unaffected by parsing grammar.";
        continue;
      }
      PronWord result;
      if (ApplyMessageRule(kParserMarkup, pron->word(i), &result)) *pron->mutable_word(i) = result;
    }
  } else {
    for (int i = 0; i < pron->word_size(); ++i) {
      if (entries[i].GetId().empty()) {
        pron->mutable_word(i)->mutable_component(0)->set_rule(kLexiconRule);
      }
    }
    PronUtterance result;
    if (ApplyMessageRule(kParserMarkup, *pron, &result)) *pron = result;
  }
  if (pron->word_size() != linguistic()->words_size()) {
    LOG(ERROR) << "Parse grammar outputs a different number of words than the utterance";
    return false;
  }
  return true;
}

void GrmPhrasePronounce::PronounceComponents(const std::vector<LexicalWord>& entries,
                                             PronUtterance* pron) {
  for (int i = 0; i < pron->word_size(); ++i) {
    PronWord* pron_word = pron->mutable_word(i);
    Word* word = linguistic()->mutable_words(i);
    // A component may collapse the list into one, so its size is read again each time.
    for (int j = 0; j < pron_word->component_size(); ++j) {
      const bool found = PronounceGrmComponent(entries[i], word, pron_word, j);
      if (found && j > 0 && j + 1 == pron_word->component_size()) {
        word->set_id(word->spelling() + "_grm");
      }
      if (j >= pron_word->component_size()) break;
      PronWord::Component* component = pron_word->mutable_component(j);
      component->clear_id();
      if (component->rule() == kLexiconRule) component->clear_rule();
    }
  }
}

bool GrmPhrasePronounce::PronounceGrmComponent(const LexicalWord& entry, Word* word,
                                               PronWord* pron_word, int index) {
  PronWord::Component* component = pron_word->mutable_component(index);
  if (component->has_phonemes()) return true;
  const bool single = pron_word->component_size() == 1;
  // The line shows the component as it was before it took the phonemes.
  const auto set_phonemes = [&](const std::string& phonemes, const char* via) {
    Line() << "Setting phonemes [" << phonemes << "] in component [" << MessageText(*component)
           << "] via " << via << ".";
    component->set_phonemes(phonemes);
  };
  const bool same_id = component->id() == word->id();
  if (single && !entry.GetId().empty() && same_id) {
    set_phonemes(PronunciationText(entry, word->variant()), "lexicon entry");
    return true;
  }
  LexicalWord found(&phonology_->GetLegalVowels());
  if (!same_id) {
    const std::string& id = component->id();
    const size_t bar = id.find('|');
    const std::string word_id = id.substr(0, bar);
    std::string variant = bar == std::string::npos ? kDefaultVariant : id.substr(bar + 1);
    if (!variant.empty() && base::IsAsciiDigit(variant[0])) variant = variant_prefix_ + variant;
    Word lookup;
    lookup.set_id(word_id);
    if (words_->PronounceWord(&lookup, &found)) {
      if (single) {
        word->set_id(word_id);
        word->set_variant(variant);
      }
      set_phonemes(found.HasPronunciation(variant) ? PronunciationText(found, variant)
                                                   : PronunciationText(found, kDefaultVariant),
                   "lexicon");
      return true;
    }
  }
  if (!single) {
    pron_word->clear_component();
    component = pron_word->add_component();
  }
  LexicalWord generated(&phonology_->GetLegalVowels());
  if (generator_->PronounceWord(word, &generated)) word->set_id(word->spelling() + "_exl");
  set_phonemes(PronunciationText(generated, kDefaultVariant), "g2p");
  return false;
}

}  // namespace speech::tts
