// The sound system of one language and region: its phonemes and their properties, the stresses that
// its vowels can carry, and the consonant clusters and rhymes that it allows.
//
// No query fails: an unknown phoneme or stress gives null, 0, false or nothing. After Init any
// number of threads may ask.
#pragma once

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/engine/text/regexp.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/schemas/phonology/phonology_defs.pb.h"

namespace speech::tts {

using PhonemeSet = std::set<std::string>;

class Phonology {
 public:
  Phonology() = default;
  virtual ~Phonology() = default;

  // Pronunciations point to the legal vowels, so a phonology stays where it is.
  Phonology(const Phonology&) = delete;
  Phonology& operator=(const Phonology&) = delete;

  // For a new or cleared phonology. Logs and returns false when the definitions contradict
  // themselves; it must then be cleared before another try.
  bool Init(const PhonologyDefinitions& definitions);
  void Clear();

  const PhonologyDefinitions& GetDefinitions() const { return definitions_; }
  const std::string& GetLocale() const { return locale_; }  // Such as "en-US".
  const std::string& GetLegalizingVowel() const { return definitions_.legalizing_vowel(); }
  const LegalVowels& GetLegalVowels() const { return legal_vowels_; }
  const std::vector<int>& GetStresses() const { return stresses_; }
  const RegExp& GetSpellingRegex() const { return spelling_regex_; }
  const RegExp& GetWordIdRegex() const { return wordid_regex_; }

  // The native phonemes and "sil", numbered from 0 in the order of their names.
  const std::map<std::string, int>& GetPhoneIds() const { return phone_id_; }

  // Each phoneme with itself and then its fallbacks. Empty when the language has no fallbacks.
  const std::map<std::string, Phonemes>& GetPhonemeAlternatives() const {
    return phoneme_alternatives_;
  }

  // Phonemes

  // Null for a foreign phoneme and for "sil". The properties below all come from here.
  virtual const PhonemeDefinition* GetPhonemeDefinition(std::string_view name) const;

  bool IsPhoneme(std::string_view name) const { return GetPhonemeDefinition(name) != nullptr; }
  bool IsForeignPhoneme(std::string_view name) const;
  bool AreAllPhonemes(const Phonemes& names) const;
  bool AreAllForeignPhonemes(const Phonemes& names) const;

  PhonemeDefinition::PlaceOfArticulation GetPlaceOfArticulation(std::string_view name) const {
    return PropertiesOf(name).poa();
  }
  PhonemeDefinition::Manner GetManner(std::string_view name) const {
    return PropertiesOf(name).manner();
  }
  PhonemeDefinition::Height GetHeight(std::string_view name) const {
    return PropertiesOf(name).height();
  }
  PhonemeDefinition::Position GetPosition(std::string_view name) const {
    return PropertiesOf(name).position();
  }
  PhonemeDefinition::Length GetLength(std::string_view name) const {
    return PropertiesOf(name).length();
  }

  bool IsVowel(std::string_view name) const { return PropertiesOf(name).vowel(); }
  bool IsRounded(std::string_view name) const { return PropertiesOf(name).rounded(); }
  bool IsSchwa(std::string_view name) const { return PropertiesOf(name).schwa(); }
  bool IsArchiphoneme(std::string_view name) const { return PropertiesOf(name).archi(); }
  bool IsClosedSyllableVowel(std::string_view name) const {
    return PropertiesOf(name).closed_syllable();
  }
  bool IsSyllabicConsonant(std::string_view name) const {
    return PropertiesOf(name).syllabic_consonant();
  }

  // A vowel is voiced without saying so, unless it is a syllabic consonant.
  bool IsVoiced(std::string_view name) const;

  PhonemeSet GetVowels() const;

  // Stress

  bool IsPrimaryStress(int stress) const;
  bool IsSecondaryStress(int stress) const;
  bool IsStressed(int stress) const { return IsPrimaryStress(stress) || IsSecondaryStress(stress); }
  bool IsVowelWithStress(int stress, const std::string& vowel) const;
  PhonemeSet GetVowelsWithStress(int stress) const;

  // Takes all digits out of the token. The stress is its last character, or -1 when that is no
  // digit. False for an empty token.
  static bool SplitStress(std::string* token, int* stress);
  static std::string RemoveDigits(std::string token);

  // Phonotactics. In a rhyme, the empty coda stands for an open syllable.

  // Whether the phoneme is one of a cluster position's space-separated alternatives.
  static bool MatchesClusterGroup(std::string_view group, std::string_view phoneme);

  // The empty cluster is always legal.
  bool IsLegalOnset(const Phonemes& cluster, bool allow_foreign) const;
  bool IsLegalCoda(const Phonemes& cluster, bool allow_foreign) const;

  // Whether the consonant may follow the vowel, in its syllable or as the start of the next.
  bool IsLegalRhyme(const std::string& vowel, const std::string& coda, bool across_boundary) const;

  // `next` is null for a word's last syllable.
  bool IsLegalSyllableRhyme(const LexicalSyllable& syllable, const LexicalSyllable* next) const;

  PhonemeSet GetBannedCodasAcrossBoundary(const std::string& vowel) const;
  PhonemeSet GetPermittedCodasAcrossBoundary(const std::string& vowel) const;

  // What colours a phoneme that is open to the next one (a vowel, an approximant, a lateral or
  // none): the name of a following sonorant, or "v" for a vowel. Otherwise "0".
  std::string SonorantContext(std::string_view previous, std::string_view next) const;

 private:
  using PhonemeIndex = std::map<std::string, int, std::less<>>;
  using VowelsByStress = std::map<int, PhonemeSet>;
  using CodasByVowel = std::map<std::string, PhonemeSet>;

  // Each vowel's codas as a set: a rhyme listed twice answers as once, so the tables need not
  // keep the duplicates that the definitions may hold.
  struct Rhymes {
    CodasByVowel banned;
    CodasByVowel permitted;
  };

  // The definition, or one with nothing set.
  const PhonemeDefinition& PropertiesOf(std::string_view name) const;

  // The steps of Init, in phonology_setup.cc.
  bool SetupPhonemeIndex(PhonemeIndex* index) const;
  bool SetupPhoneIds(std::map<std::string, int>* ids) const;
  bool CheckAllClusters() const;
  bool CheckClusters(const google::protobuf::RepeatedPtrField<ConsonantCluster>& clusters,
                     bool foreign) const;
  bool CompileRegexes();
  void SetupRhymes();
  bool SetupVowelsAndStress(std::vector<int>* stresses, LegalVowels* legal_vowels,
                            VowelsByStress* stress_defs) const;
  bool CheckStressedVowels(const PhonemeSet& vowels_in_stress_defs) const;
  bool CheckCompoundMergeRules() const;
  bool SetupPhonemeAlternatives(std::map<std::string, Phonemes>* alternatives) const;

  PhonologyDefinitions definitions_;
  std::string locale_;
  PhonemeIndex phoneme_index_;  // Positions in the definitions' list.
  std::map<std::string, int> phone_id_;
  RegExp spelling_regex_;
  RegExp wordid_regex_;
  VowelsByStress stress_defs_;
  Rhymes rhymes_;
  Rhymes rhymes_across_;  // Those that also hold across a syllable boundary.
  LegalVowels legal_vowels_;
  std::vector<int> stresses_;
  std::map<std::string, Phonemes> phoneme_alternatives_;
};

}  // namespace speech::tts
