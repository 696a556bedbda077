// The members of a chain that produce a word's lexical entry, or the pronunciation of one part of
// its spelling: from lexicons, by grapheme-to-phoneme conversion, character by character, or by
// splitting the word and joining the pronunciations of its parts.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "re2/re2.h"
#include "vocalis/lexicon/checker/lexicon_checker.h"
#include "vocalis/pronounce/chain/pronounce_algorithm.h"
#include "vocalis/pronounce/lexicon_lookup.h"
#include "vocalis/schemas/config/engine_config.pb.h"

namespace speech::tts {

// Asks its members in order and takes the first that succeeds.
template <typename Interface>
class PrecedencePronounce : public PronounceAlgorithm<Interface> {
 public:
  bool Init(bool diagnostics, std::vector<std::unique_ptr<Interface>> members,
            Utterance* utterance) {
    if (!PronounceAlgorithm<Interface>::Init(diagnostics, utterance)) return false;
    members_ = std::move(members);
    return true;
  }

  bool PronounceWord(Word* word, LexicalWord* entry) override {
    RecursiveDiagnostics scope = this->Scope();
    for (const auto& member : members_) {
      if (member->PronounceWord(word, entry)) return true;
    }
    return false;
  }

 protected:
  explicit PrecedencePronounce(std::string name) : PronounceAlgorithm<Interface>(std::move(name)) {}

  const std::vector<std::unique_ptr<Interface>>& members() const { return members_; }

 private:
  std::vector<std::unique_ptr<Interface>> members_;
};

class PrecedenceWordPronounce : public PrecedencePronounce<WordPronounce> {
 public:
  PrecedenceWordPronounce() : PrecedencePronounce("PrecedenceWordPronounce") {}
};

class PrecedenceComponentPronounce : public PrecedencePronounce<ComponentPronounce> {
 public:
  PrecedenceComponentPronounce() : PrecedencePronounce("PrecedenceComponentPronounce") {}

  bool PronounceComponent(const Word& word, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override;
};

// The entry of a whole word from the sentence's lexicon, a cross-lingual lexicon or the voice's
// lexicon; a function word then gets the variant that its syntax asks for.
class LexiconWordPronounce : public PronounceAlgorithm<WordPronounce> {
 public:
  LexiconWordPronounce() : PronounceAlgorithm("LexiconWordPronounce") {}

  // The cross-lingual lexicons may be null.
  bool Init(bool diagnostics, const Phonology* phonology, const Lexicon* lexicon,
            const MultiLexicon* cross_lingual, Utterance* utterance);

  bool PronounceWord(Word* word, LexicalWord* entry) override;

 private:
  LexiconLookup lookup_;
};

// The pronunciation of a spelling from the voice's lexicon: a homograph's default reading first,
// then the first entry of that spelling, made again by the fallback member when the lexicon has
// the spelling but no usable entry.
class LexiconComponentPronounce : public PronounceAlgorithm<ComponentPronounce> {
 public:
  LexiconComponentPronounce() : PronounceAlgorithm("LexiconComponentPronounce") {}

  // The homograph defaults (spelling to word id) may be null.
  bool Init(bool diagnostics, const Lexicon* lexicon,
            const std::map<std::string, std::string>* homograph_defaults,
            const EngineConfig& config, std::unique_ptr<WordPronounce> word_pronounce,
            std::unique_ptr<ComponentPronounce> fallback, Utterance* utterance);

  bool PronounceWord(Word* word, LexicalWord* entry) override;
  bool PronounceComponent(const Word& word, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override;

 private:
  std::unique_ptr<ComponentPronounce> fallback_;
  std::unique_ptr<WordPronounce> word_pronounce_;
  const Lexicon* lexicon_ = nullptr;
  const std::map<std::string, std::string>* homograph_defaults_ = nullptr;
  bool disallow_foreign_ = false;
  bool require_explicit_default_ = false;
};

// Pronunciations by grapheme-to-phoneme conversion: mapped, syllabified, legalised when the
// phonology refuses them, checked and stressed.
class ExlComponentPronounce : public PronounceAlgorithm<ComponentPronounce> {
 public:
  ExlComponentPronounce() : PronounceAlgorithm("ExlComponentPronounce") {}

  bool Init(bool diagnostics, std::unique_ptr<G2pMapper> mapper,
            std::unique_ptr<Syllabifier> syllabifier, std::unique_ptr<Stresser> stresser,
            const Phonology* phonology, Utterance* utterance);

  // The entry's id is the spelling with "_g2p", its variant the locale with ".0".
  bool PronounceWord(Word* word, LexicalWord* entry) override;
  bool PronounceComponent(const Word& word, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override;

 private:
  // The spelling is used up to its first "_", less its first primary stress mark, which the
  // stress-marked spelling may still carry.
  bool Generate(const std::string& spelling, const std::string& stress_marked,
                LexicalPronunciation* pronunciation, std::string* used_spelling);
  LexicalPronunciation Syllables(const std::vector<std::string>& phonemes);

  std::unique_ptr<G2pMapper> mapper_;
  std::unique_ptr<Syllabifier> syllabifier_;
  std::unique_ptr<Stresser> stresser_;
  const Phonology* phonology_ = nullptr;
  LexiconChecker checker_;
};

// Pronounces a spelling that the word pattern matches whole, character by character, each
// character being what the character pattern's first group captures at the start of the rest.
// A character that the inner member cannot pronounce becomes "sil".
class CharacterwiseComponentPronounce : public PronounceAlgorithm<ComponentPronounce> {
 public:
  CharacterwiseComponentPronounce() : PronounceAlgorithm("CharacterwiseComponentPronounce") {}

  bool Init(bool diagnostics, const EngineConfig& config, const Phonology* phonology,
            std::unique_ptr<ComponentPronounce> inner, Utterance* utterance);

  // The word's id becomes its spelling.
  bool PronounceWord(Word* word, LexicalWord* entry) override;
  bool PronounceComponent(const Word& word, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override;

 private:
  bool Generate(const Word& word, const std::string& spelling, LexicalPronunciation* pronunciation);

  std::unique_ptr<ComponentPronounce> inner_;
  const Phonology* phonology_ = nullptr;
  std::string generated_variant_;  // Language, "-", region, ".0".
  std::unique_ptr<RE2> character_;
  std::unique_ptr<RE2> word_;
};

// Splits the word, lets a word sandhi adjust the parts, and joins their pronunciations.
class SplittingComponentPronounce : public PronounceAlgorithm<ComponentPronounce> {
 public:
  SplittingComponentPronounce() : PronounceAlgorithm("SplittingComponentPronounce") {}

  bool Init(bool diagnostics, std::unique_ptr<WordSplitter> splitter,
            std::unique_ptr<WordSandhi> sandhi, const Phonology* phonology, Utterance* utterance);

  bool PronounceWord(Word* word, LexicalWord* entry) override;
  bool PronounceComponent(const Word& word, const std::string& spelling,
                          LexicalPronunciation* pronunciation) override;

 private:
  bool SplitAndJoin(const Word& word, const std::string& spelling,
                    std::vector<std::string>* spellings, std::vector<std::string>* pronunciations,
                    LexicalPronunciation* joined);

  std::unique_ptr<WordSplitter> splitter_;
  std::unique_ptr<WordSandhi> sandhi_;
  const Phonology* phonology_ = nullptr;
};

// Never pronounces anything: it ends a chain that must not fall back to generation.
class NoopComponentPronounce : public PronounceAlgorithm<ComponentPronounce> {
 public:
  NoopComponentPronounce() : PronounceAlgorithm("NoopComponentPronounce") {}

  bool PronounceWord(Word*, LexicalWord*) override { return false; }
  bool PronounceComponent(const Word&, const std::string&, LexicalPronunciation*) override {
    return false;
  }
};

}  // namespace speech::tts
