// Mandarin: a word that the lexicon does not know, written in Han characters only, is pronounced
// character by character from the lexicon's entries of single characters; and after pronunciation
// a low (third) tone before another low tone becomes a rising (second) one. Tones are the
// syllables' stress values.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "re2/re2.h"
#include "vocalis/pronounce/pronounce.h"
#include "vocalis/textnorm/base/textnorm_algorithm.h"

namespace speech::tts {

class ChinesePronounce : public Pronounce {
 public:
  ChinesePronounce();

  // The homograph defaults map a character of several readings to the id of its default one.
  bool Init(const Phonology* phonology, const Lexicon* lexicon,
            const PronunciationGenerator* generator,
            const std::map<std::string, std::string>& homograph_defaults);

  bool PopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                     TextnormDiagnostics* record, bool allow_fallback) const override;

 private:
  bool ResolveHomographDefault(const Word& word, const std::string& character,
                               const std::vector<LexicalWord>& entries,
                               std::vector<std::string>* texts) const;
  bool BuildCharacterWord(const std::vector<std::string>& texts, Word* word, LexicalWord* entry,
                          TextnormDiagnostics* record) const;

  std::map<std::string, std::string> homograph_defaults_;
  RE2 character_;
  RE2 word_;
};

class ChineseSandhi : public TextnormAlgorithm {
 public:
  ChineseSandhi() : TextnormAlgorithm("chinese_sandhi") {}

  // Within words first, then across them; words without child links are skipped. Always true.
  bool Process(Utterance* utterance, bool collect_diagnostics) const;

 private:
  static bool IsThirdTonePair(const LinguisticStructure& structure, int syllable);
};

}  // namespace speech::tts
