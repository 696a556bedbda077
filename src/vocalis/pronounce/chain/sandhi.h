// Sandhi: the changes that a pronunciation undergoes where words, or the parts of one word, meet.
// All work on pronunciation texts such as "k a1 . t a0", whose digits are stress or tone.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "vocalis/pronounce/chain/pronounce_algorithm.h"
#include "vocalis/schemas/pronounce/finnish_sandhi_rule.pb.h"

namespace speech::tts {

// Third-tone sandhi: a low tone (3) before another low tone becomes a rising one (2), within words
// and across them. A word without tones stops it.
class ChinesePhraseSandhi : public PronounceAlgorithm<PhraseSandhi> {
 public:
  ChinesePhraseSandhi() : PronounceAlgorithm("ChinesePhraseSandhi") {}

  bool Init(bool diagnostics, Utterance* utterance) {
    return PronounceAlgorithm::Init(diagnostics, utterance);
  }

  // Never fails.
  bool Apply(const std::vector<Word>& words, std::vector<std::string>* pronunciations) override;
};

// What Finnish boundary sandhi needs to know of words: those that always glottalise and geminate,
// those that never do, and the endings that make a word do so.
class FinnishSandhiData {
 public:
  // The rules file holds a FinnishSandhiRules message; the word files one spelling a line.
  bool Load(FileResource* rules, FileResource* exception_words, FileResource* glottalizing_words);

  const std::set<std::string>& glottalizing_words() const { return glottalizing_words_; }
  const std::set<std::string>& exception_words() const { return exception_words_; }
  const FinnishSandhiRules& rules() const { return rules_; }

  // For tests and builders.
  void Set(std::set<std::string> glottalizing, std::set<std::string> exceptions,
           FinnishSandhiRules rules) {
    glottalizing_words_ = std::move(glottalizing);
    exception_words_ = std::move(exceptions);
    rules_ = std::move(rules);
  }

 private:
  std::set<std::string> glottalizing_words_;
  std::set<std::string> exception_words_;
  FinnishSandhiRules rules_;
};

// Boundary gemination and glottalisation: a word that triggers them doubles the first consonant
// of the next word, or closes with a glottal stop "gl" before its vowel.
class FinnishSandhiBase {
 public:
  FinnishSandhiBase(const std::string& component, const FinnishSandhiData* data,
                    TextnormDiagnostics* record);

  bool StartsWithConsonant(const std::string& pronunciation) const;
  bool StartsWithVowel(const std::string& pronunciation) const;
  bool IsGeminatingWord(const std::string& spelling, const std::string& pronunciation) const;
  bool IsGlottalizingWord(const std::string& spelling) const;

  // Appends the first phoneme of text k + 1 to text k.
  bool ApplyGemination(int k, std::vector<std::string>* pronunciations) const;

  // Over every pair of neighbours, in order. Never fails.
  bool ApplyBoundarySandhi(const std::vector<std::string>& spellings,
                           std::vector<std::string>* pronunciations, bool glottalize) const;

 private:
  enum class Modifiability { kConsonant, kVowel };
  // The phoneme classes that gemination and glottalisation look at.
  void FillModifiability();
  // The text before its first blank, without a trailing stress digit; empty for an empty text.
  static std::string FirstPhoneme(const std::string& text);
  // Whether the first phoneme of the text is of that class.
  bool StartsWith(const std::string& pronunciation, Modifiability modifiability) const;

  const std::string component_;
  const FinnishSandhiData* data_;
  TextnormDiagnostics* record_;
  std::unordered_map<std::string, Modifiability> modifiability_;
};

// Every part of a compound after the first loses its primary stress.
void UnstressLaterParts(std::vector<std::string>* pronunciations);

// Finnish sandhi across the words of a phrase, with glottalisation.
class FinnishPhraseSandhi : public PronounceAlgorithm<PhraseSandhi> {
 public:
  FinnishPhraseSandhi() : PronounceAlgorithm("FinnishPhraseSandhi") {}

  bool Init(bool diagnostics, const FinnishSandhiData* data, Utterance* utterance);

  bool Apply(const std::vector<Word>& words, std::vector<std::string>* pronunciations) override;

 private:
  std::unique_ptr<FinnishSandhiBase> sandhi_;
};

// Finnish sandhi between the parts of a word, without glottalisation; every part after the first
// loses its primary stress.
class FinnishWordSandhi : public PronounceAlgorithm<WordSandhi> {
 public:
  FinnishWordSandhi() : PronounceAlgorithm("FinnishWordSandhi") {}

  bool Init(bool diagnostics, const FinnishSandhiData* data, Utterance* utterance);

  bool Apply(const Word& word, std::vector<std::string>* spellings,
             std::vector<std::string>* pronunciations) override;

 private:
  std::unique_ptr<FinnishSandhiBase> sandhi_;
};

// The rule "COMPOUND" rewrites the parts' pronunciations, joined by " / ", into syllables, which
// go back to the parts as many as each had; what is left over goes to the last part.
class GrmWordSandhi : public GrmPronounceAlgorithm<WordSandhi> {
 public:
  GrmWordSandhi() : GrmPronounceAlgorithm("GrmWordSandhi") {}

  bool Init(bool diagnostics, const GrmManager* manager, Utterance* utterance);

  bool Apply(const Word& word, std::vector<std::string>* spellings,
             std::vector<std::string>* pronunciations) override;
};

}  // namespace speech::tts
