#include "vocalis/pronounce/chain/word_pronounce.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/lexicon/stress/spelling_stress.h"

namespace speech::tts {
namespace {

// The pronunciation under the entry's first variant, or the empty one.
LexicalPronunciation FirstPronunciation(const LexicalWord& entry) {
  const LexicalPronunciation* found = entry.GetPronunciation(kDefaultVariant);
  return found != nullptr ? *found : LexicalPronunciation();
}

std::string Join(const std::vector<std::string>& texts, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) joined += (i > 0 ? separator : "") + texts[i];
  return joined;
}

}  // namespace

bool PrecedenceComponentPronounce::PronounceComponent(const Word& word, const std::string& spelling,
                                                      LexicalPronunciation* pronunciation) {
  RecursiveDiagnostics scope = Scope();
  for (const auto& member : members()) {
    if (member->PronounceComponent(word, spelling, pronunciation)) return true;
  }
  return false;
}

bool LexiconWordPronounce::Init(bool diagnostics, const Phonology* phonology,
                                const Lexicon* lexicon, const MultiLexicon* cross_lingual,
                                Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  lookup_.Init(phonology, lexicon, cross_lingual);
  return true;
}

bool LexiconWordPronounce::PronounceWord(Word* word, LexicalWord* entry) {
  if (!lookup_.FindEntry(*utterance(), word, entry, name(), diagnostics())) return false;
  lookup_.ChooseVariant(*entry, LexiconLookup::MissingVariant::kFirstVariant, word, name(),
                        diagnostics());
  return true;
}

bool LexiconComponentPronounce::Init(bool diagnostics, const Lexicon* lexicon,
                                     const std::map<std::string, std::string>* homograph_defaults,
                                     const EngineConfig& config,
                                     std::unique_ptr<WordPronounce> word_pronounce,
                                     std::unique_ptr<ComponentPronounce> fallback,
                                     Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  lexicon_ = lexicon;
  homograph_defaults_ = homograph_defaults;
  disallow_foreign_ = config.textnorm().disallow_foreign_base_words();
  require_explicit_default_ =
      config.textnorm().lexicon_component_require_explicit_default_homographs();
  word_pronounce_ = std::move(word_pronounce);
  fallback_ = std::move(fallback);
  return true;
}

bool LexiconComponentPronounce::PronounceWord(Word* word, LexicalWord* entry) {
  LOG(WARNING) << "Creating lexical word for [" << ProtoToTextString(*word)
               << "] via LexiconComponentPronounce";
  RecursiveDiagnostics scope = Scope();
  return word_pronounce_->PronounceWord(word, entry);
}

bool LexiconComponentPronounce::PronounceComponent(const Word&, const std::string& spelling,
                                                   LexicalPronunciation* pronunciation) {
  Word fresh;
  fresh.set_spelling(spelling);
  LexicalWord entry;
  if (homograph_defaults_ != nullptr) {
    if (const auto found = homograph_defaults_->find(spelling);
        found != homograph_defaults_->end()) {
      fresh.set_id(found->second);
      bool pronounced;
      {
        RecursiveDiagnostics scope = Scope();
        pronounced = word_pronounce_->PronounceWord(&fresh, &entry);
      }
      if (pronounced) {
        *pronunciation = FirstPronunciation(entry);
        Line() << "Found for homograph spelling '" << spelling << "' the pron '"
               << pronunciation->ToString() << "'.";
        return true;
      }
    }
  }
  if (!lexicon_->HasSpelling(spelling)) return false;
  std::vector<LexicalWord> entries;
  if (lexicon_->GetWordsFromSpelling(spelling, &entries) && !entries.empty() &&
      !entries.front().pronunciations().empty()) {
    if (disallow_foreign_ && entries.front().IsForeign()) return false;
    if (require_explicit_default_ && entries.size() >= 2) {
      Line() << "Found for spelling '" << spelling
             << "' multiple LexicalWords without explicit default disambiguation.";
      return false;
    }
    *pronunciation = FirstPronunciation(entries.front());
    Line() << "Found for spelling '" << spelling << "' the pron '" << pronunciation->ToString()
           << "' in the lexicon.";
    return true;
  }
  bool pronounced;
  {
    RecursiveDiagnostics scope = Scope();
    pronounced = fallback_->PronounceWord(&fresh, &entry);
  }
  if (!pronounced) return false;
  *pronunciation = FirstPronunciation(entry);
  Line() << "Rematerialized for lexical spelling '" << spelling << "' the pron '"
         << pronunciation->ToString() << "'.";
  return true;
}

bool ExlComponentPronounce::Init(bool diagnostics, std::unique_ptr<G2pMapper> mapper,
                                 std::unique_ptr<Syllabifier> syllabifier,
                                 std::unique_ptr<Stresser> stresser, const Phonology* phonology,
                                 Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  mapper_ = std::move(mapper);
  syllabifier_ = std::move(syllabifier);
  stresser_ = std::move(stresser);
  phonology_ = phonology;
  if (!checker_.Init(phonology->GetDefinitions())) {
    LOG(ERROR) << "Failed to initialize lexicon checker";
    return false;
  }
  // Generated consonants are syllabified as the language likes them, and may double.
  checker_.SetCheckMaxOnset(false);
  checker_.SetCheckGeminates(false);
  checker_.checks().foreign = false;
  return true;
}

LexicalPronunciation ExlComponentPronounce::Syllables(const std::vector<std::string>& phonemes) {
  LexicalPronunciation pronunciation(&phonology_->GetLegalVowels());
  // A syllable without a vowel is for the checker to find.
  syllabifier_->Syllabify(phonemes, /*allow_foreign=*/true, &pronunciation);
  return pronunciation;
}

bool ExlComponentPronounce::Generate(const std::string& spelling, const std::string& stress_marked,
                                     LexicalPronunciation* pronunciation,
                                     std::string* used_spelling) {
  RecursiveDiagnostics scope = Scope();
  if (mapper_ == nullptr) {
    LOG(ERROR) << "Tried to call unitialized ExlComponentPronounce";
    return false;
  }
  const PhonologyDefinitions& definitions = phonology_->GetDefinitions();
  *used_spelling = RemoveSpellingStressMarks(spelling.substr(0, spelling.find('_')),
                                             definitions.spelling_stress_mark(), "");
  std::vector<std::string> phonemes;
  if (!mapper_->Map(*used_spelling, &phonemes)) {
    LOG(WARNING) << "G2P call failed for spelling: " << *used_spelling;
    return false;
  }
  if (phonemes.empty()) {
    LOG(ERROR) << "G2P failed to generate any phonemes for spelling: " << *used_spelling;
    return false;
  }
  LexicalPronunciation result(&phonology_->GetLegalVowels());
  if (mapper_->ProducesSyllables()) {
    if (!result.Parse(Join(phonemes, " "))) return false;
  } else {
    result = Syllables(phonemes);
    LexiconReports reports = checker_.CheckPhonotactics(result, nullptr, true);
    if (!reports.empty()) {
      result = Syllables(syllabifier_->Legalize(phonemes, /*allow_foreign=*/true));
      reports = checker_.CheckPhonotactics(result, nullptr, true);
    }
    if (!reports.empty()) {
      LOG(ERROR) << "G2P produced an illegal pronunciation!";
      for (const LexiconReport& report : reports) {
        LOG(ERROR) << base::FormatToString("\tpronunciation error: %s [%s] found in /%s/\n",
                                           report.description().c_str(), report.part().c_str(),
                                           result.ToString().c_str());
      }
      return false;
    }
  }
  if (mapper_->ProducesStress()) {
    for (int i = 0; i < result.NumSyllables(); ++i) {
      if (result.GetSyllable(i).GetStress() == -1) result.GetSyllable(i).SetStress(0);
    }
  } else if (!ApplySpellingStress(definitions, stress_marked, &result) &&
             !stresser_->Stress(result, *used_spelling, &result)) {
    LOG(WARNING) << "Failed to add stress to \"" << result.ToString() << "])";
  }
  *pronunciation = std::move(result);
  return true;
}

bool ExlComponentPronounce::PronounceWord(Word* word, LexicalWord* entry) {
  LexicalPronunciation pronunciation(&phonology_->GetLegalVowels());
  std::string spelling;
  if (!Generate(word->spelling(), word->spelling_with_stress(), &pronunciation, &spelling)) {
    return false;
  }
  entry->SetId(spelling + "_g2p");
  entry->AddSpelling(phonology_->GetDefinitions().language() + ".0", spelling);
  entry->AddPronunciation(phonology_->GetLocale() + ".0", std::move(pronunciation));
  entry->SetC("G2P generated");
  Line() << "Found for EXL word [" << *word << "] lexical word [" << entry->ToString() << "].";
  return true;
}

bool ExlComponentPronounce::PronounceComponent(const Word& word, const std::string& spelling,
                                               LexicalPronunciation* pronunciation) {
  std::string used;
  if (!Generate(spelling, "", pronunciation, &used)) return false;
  Line() << "Found for EXL spelling [" << spelling << "] for word [" << word
         << "] the pronunciation [" << pronunciation->ToString() << "].";
  return true;
}

bool CharacterwiseComponentPronounce::Init(bool diagnostics, const EngineConfig& config,
                                           const Phonology* phonology,
                                           std::unique_ptr<ComponentPronounce> inner,
                                           Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  phonology_ = phonology;
  inner_ = std::move(inner);
  const PhonologyDefinitions& definitions = phonology->GetDefinitions();
  generated_variant_ = definitions.language() + "-" + definitions.region() + ".0";
  const TextnormParams& params = config.textnorm();
  character_ = std::make_unique<RE2>(params.characterwise_component_pronounce_character_re());
  if (!character_->ok()) {
    LOG(ERROR) << "Failed to initialize regexp for character_.";
    return false;
  }
  word_ = std::make_unique<RE2>(params.characterwise_component_pronounce_word_re());
  if (!word_->ok()) {
    LOG(ERROR) << "Failed to initialize regexp for word_.";
    return false;
  }
  return true;
}

bool CharacterwiseComponentPronounce::Generate(const Word& word, const std::string& spelling,
                                               LexicalPronunciation* pronunciation) {
  if (!RE2::FullMatch(spelling, *word_)) return false;
  std::vector<std::string> texts;
  re2::StringPiece rest(spelling);
  std::string character;
  // A pattern that matches the empty text would never get further.
  while (!rest.empty()) {
    const char* before = rest.data();
    if (!RE2::Consume(&rest, *character_, &character) || rest.data() == before) break;
    LexicalPronunciation found(&phonology_->GetLegalVowels());
    bool pronounced;
    {
      RecursiveDiagnostics scope = Scope();
      pronounced = inner_->PronounceComponent(word, character, &found);
    }
    if (pronounced) {
      texts.push_back(found.ToString());
    } else {
      texts.push_back(kSilence);
      Line() << "Cannot pronounce [" << character << "]; filling with sil";
    }
  }
  if (!rest.empty()) {
    Line() << "Could not process entire spelling [" << spelling << "]: ["
           << std::string(rest.data(), rest.size()) << "] remains unprocessed.";
  }
  LexicalPronunciation joined(&phonology_->GetLegalVowels());
  std::string error;
  const bool parsed = joined.FromString(Join(texts, " . "), &error);
  *pronunciation = std::move(joined);
  return parsed;
}

bool CharacterwiseComponentPronounce::PronounceComponent(const Word& word,
                                                         const std::string& spelling,
                                                         LexicalPronunciation* pronunciation) {
  if (!Generate(word, spelling, pronunciation)) return false;
  Line() << "Generating for spelling [" << spelling << "] within word [" << word
         << "] the pronunciation [" << pronunciation->ToString() << "].";
  return true;
}

bool CharacterwiseComponentPronounce::PronounceWord(Word* word, LexicalWord* entry) {
  LexicalPronunciation pronunciation(&phonology_->GetLegalVowels());
  if (!Generate(*word, word->spelling(), &pronunciation)) return false;
  entry->AddPronunciation(generated_variant_, std::move(pronunciation));
  entry->SetC("CharacterwiseComponentPronounce generated");
  entry->SetId(word->spelling());
  word->set_id(word->spelling());
  Line() << "Generating lexical word [" << entry->ToString() << "] for word [" << *word << "].";
  return true;
}

bool SplittingComponentPronounce::Init(bool diagnostics, std::unique_ptr<WordSplitter> splitter,
                                       std::unique_ptr<WordSandhi> sandhi,
                                       const Phonology* phonology, Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  splitter_ = std::move(splitter);
  sandhi_ = std::move(sandhi);
  phonology_ = phonology;
  return true;
}

bool SplittingComponentPronounce::SplitAndJoin(const Word& word, const std::string& spelling,
                                               std::vector<std::string>* spellings,
                                               std::vector<std::string>* pronunciations,
                                               LexicalPronunciation* joined) {
  RecursiveDiagnostics scope = Scope();
  if (!splitter_->Split(word, spelling, spellings, pronunciations)) return false;
  if (!sandhi_->Apply(word, spellings, pronunciations)) return false;
  // Parts that do not join into a pronunciation (two vowels in one syllable, say) pronounce
  // nothing, so that the next member of the chain can try: reporting success would hand on the
  // half-parsed pronunciation as the word's.
  LexicalPronunciation parsed(&phonology_->GetLegalVowels());
  if (!parsed.Parse(Join(*pronunciations, " . "))) return false;
  *joined = std::move(parsed);
  return true;
}

bool SplittingComponentPronounce::PronounceWord(Word* word, LexicalWord* entry) {
  std::vector<std::string> spellings;
  std::vector<std::string> pronunciations;
  LexicalPronunciation joined(&phonology_->GetLegalVowels());
  if (!SplitAndJoin(*word, word->spelling(), &spellings, &pronunciations, &joined)) return false;
  entry->AddPronunciation(word->variant(), std::move(joined));
  entry->SetId(word->id().empty() ? word->spelling() + "_splitting_wp" : word->id());
  entry->AddSpelling(word->variant(), word->spelling());
  Line() << "Found for word [" << *word << "] via split spellings [" << Join(spellings, ", ")
         << "] and split prons [" << Join(pronunciations, ", ") << "] the lexical word ["
         << entry->ToString() << "].";
  return true;
}

bool SplittingComponentPronounce::PronounceComponent(const Word& word, const std::string& spelling,
                                                     LexicalPronunciation* pronunciation) {
  std::vector<std::string> spellings;
  std::vector<std::string> pronunciations;
  if (!SplitAndJoin(word, spelling, &spellings, &pronunciations, pronunciation)) return false;
  Line() << "Found for spelling [" << spelling << "] within word [" << word
         << "] via split spellings [" << Join(spellings, ", ") << "] and split prons ["
         << Join(pronunciations, ", ") << "] the lexical pron [" << pronunciation->ToString()
         << "].";
  return true;
}

}  // namespace speech::tts
