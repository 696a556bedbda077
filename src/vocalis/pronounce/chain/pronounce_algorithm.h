// The second generation of pronunciation is a chain of small objects, each behind one narrow
// interface: a phrase pronouncer walks over the words of one utterance, asks word pronouncers for
// each word's lexical entry, and these in turn ask component pronouncers, word splitters,
// grapheme-to-phoneme mappers, syllabifiers, stressers and sandhi rules. A chain is built, set up
// and run for one utterance, then destroyed; each member owns the members that it calls, while
// lexicons, the phonology and grammars are shared and only read.
//
// Pronunciations pass between members as LexicalPronunciations or as their text, such as
// "k a1 . t o0": phonemes separated by blanks, syllables by " . ", and each nucleus followed by its
// stress digit.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/logging.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/lexicon/phonology/lexical_word.h"
#include "vocalis/schemas/utterance/utterance.pb.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/base/grm_algorithm.h"

namespace speech::tts {

// Spelling to phonemes, with stress digits and "." between syllables when the mapper makes them.
class G2pMapper {
 public:
  virtual ~G2pMapper() = default;
  virtual bool Map(const std::string& spelling, std::vector<std::string>* phonemes) = 0;
  virtual bool ProducesSyllables() const = 0;
  virtual bool ProducesStress() const = 0;
};

// Changes the pronunciations of a phrase's words across their boundaries.
class PhraseSandhi {
 public:
  virtual ~PhraseSandhi() = default;
  virtual bool Apply(const std::vector<Word>& words, std::vector<std::string>* pronunciations) = 0;
};

// Changes the pronunciations of a word's components where they meet.
class WordSandhi {
 public:
  virtual ~WordSandhi() = default;
  virtual bool Apply(const Word& word, std::vector<std::string>* spellings,
                     std::vector<std::string>* pronunciations) = 0;
};

// Gives every word of the utterance that it was set up with its syllables and phonemes.
class PhrasePronounce {
 public:
  virtual ~PhrasePronounce() = default;
  virtual bool Pronounce() = 0;
};

// Changes the pronunciations that are already in the utterance.
class PhrasePronounceModifier {
 public:
  virtual ~PhrasePronounceModifier() = default;
  virtual bool Modify() = 0;
};

// Fills the lexical entry of a word, which it may change (its id or variant, say).
class WordPronounce {
 public:
  virtual ~WordPronounce() = default;
  virtual bool PronounceWord(Word* word, LexicalWord* entry) = 0;
};

// Also pronounces one part of a word's spelling.
class ComponentPronounce : public WordPronounce {
 public:
  virtual bool PronounceComponent(const Word& word, const std::string& spelling,
                                  LexicalPronunciation* pronunciation) = 0;
};

// Splits a spelling into parts with their pronunciation texts; both lists are cleared first.
class WordSplitter {
 public:
  virtual ~WordSplitter() = default;
  virtual bool Split(const Word& word, const std::string& spelling,
                     std::vector<std::string>* spellings,
                     std::vector<std::string>* pronunciations) = 0;
};

class Stresser {
 public:
  virtual ~Stresser() = default;
  virtual bool Stress(const LexicalPronunciation& input, const std::string& spelling,
                      LexicalPronunciation* output) = 0;
};

class Syllabifier {
 public:
  virtual ~Syllabifier() = default;
  virtual bool Syllabify(const std::vector<std::string>& phonemes, bool allow_foreign,
                         LexicalPronunciation* pronunciation) = 0;
  // The phonemes with a vowel inserted where clusters cannot be split into legal syllables.
  virtual std::vector<std::string> Legalize(const std::vector<std::string>& phonemes,
                                            bool allow_foreign) = 0;
};

// What the members of a chain share: a name, the utterance, a view of its linguistic structure and
// its diagnostics record, which is null unless diagnostics were asked for.
template <typename Interface>
class PronounceAlgorithm : public Interface {
 public:
  const std::string& name() const { return name_; }

  // With `diagnostics` and an utterance, the utterance's textnorm record is created when absent.
  bool Init(bool diagnostics, Utterance* utterance) {
    diagnostics_ =
        utterance != nullptr ? GetTextnormDiagnostics(nullptr, utterance, diagnostics) : nullptr;
    utterance_ = utterance;
    structure_.reset();
    if (utterance != nullptr) {
      utterance->mutable_linguistic();
      structure_ = std::make_unique<LinguisticStructureHelper>(utterance);
    }
    return true;
  }

  TextnormDiagnostics* diagnostics() const { return diagnostics_; }

 protected:
  explicit PronounceAlgorithm(std::string name) : name_(std::move(name)) {}

  Utterance* utterance() const { return utterance_; }
  LinguisticStructure* linguistic() const { return utterance_->mutable_linguistic(); }
  LinguisticStructureHelper* structure() const { return structure_.get(); }

  // One diagnostics line under this member's name; nothing without diagnostics.
  CodeDiagnostic Line() const { return CodeDiagnostic(name_, diagnostics_); }
  // A nested record under this member's name, for the lines of the members that it calls.
  RecursiveDiagnostics Scope() const { return RecursiveDiagnostics(name_, diagnostics_); }

 private:
  TextnormDiagnostics* diagnostics_ = nullptr;
  Utterance* utterance_ = nullptr;
  std::unique_ptr<LinguisticStructureHelper> structure_;
  const std::string name_;
};

// A member that applies named rules of a grammar.
template <typename Interface>
class GrmPronounceAlgorithm : public PronounceAlgorithm<Interface> {
 protected:
  explicit GrmPronounceAlgorithm(std::string name)
      : PronounceAlgorithm<Interface>(name), core_(std::move(name)) {}

  GrmCore& core() { return core_; }
  const GrmCore& core() const { return core_; }

  // Hands the manager to the core; with a required rule, false when the manager or the rule is
  // missing.
  bool InitGrammar(const GrmManager* manager, const std::string& required_rule = "") {
    core_.SetGrmManager(manager);
    if (required_rule.empty()) return true;
    if (manager == nullptr) {
      LOG(ERROR) << "No grammar manager supplied!";
      return false;
    }
    if (!core_.HasRule(required_rule)) {
      LOG(ERROR) << "Grammar must contain FST \"" << required_rule << "\"";
      return false;
    }
    return true;
  }

 private:
  GrmCore core_;
};

}  // namespace speech::tts
