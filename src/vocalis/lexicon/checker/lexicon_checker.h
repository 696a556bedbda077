// Checks lexicon entries and pronunciations against a language's phonology: its phonemes, syllable
// structure, stress, the characters of ids and spellings, duplicates, and the two forms that a
// function word needs. It changes nothing, and says what it finds as a list of reports.
#pragma once

#include <string>
#include <vector>

#include "vocalis/lexicon/phonology/lexical_word.h"
#include "vocalis/lexicon/phonology/phonology.h"
#include "vocalis/schemas/phonology/report.pb.h"

namespace speech::tts {

using LexiconReports = std::vector<LexiconReport>;

class LexiconChecker {
 public:
  // The checks that run, each on its own.
  struct Checks {
    bool phonotactics = true;
    bool stress = true;
    bool single_primary_stress = true;      // Init takes it from the definitions.
    bool allow_unstressed_letters = false;  // Init takes it from the definitions.
    bool function_words = true;
    bool word_ids = true;
    bool duplicates = true;
    bool spellings = true;
    bool default_pronunciation = true;
    bool foreign = false;  // Whether a foreign word would pass as a native one.
    bool geminates = true;
    bool max_onset = true;
  };

  // A checker of another kind may check words, spellings or reports its own way.
  virtual ~LexiconChecker() = default;

  // False when the phonology does not initialise; it logs why.
  virtual bool Init(const PhonologyDefinitions& definitions);

  Checks& checks() { return checks_; }
  void SetCheckGeminates(bool check) { checks_.geminates = check; }
  void SetCheckMaxOnset(bool check) { checks_.max_onset = check; }

  // Replaces `reports` by what the checks find in the word; true when they find nothing.
  virtual bool Check(const LexicalWord& word, LexiconReports* reports) const;

  // The reports name the word's text when a word is given.
  virtual LexiconReports CheckSpelling(const std::string& spelling, const LexicalWord* word) const;
  LexiconReports CheckPhonotactics(const LexicalPronunciation& pronunciation,
                                   const LexicalWord* word, bool foreign) const;
  LexiconReports CheckStress(const LexicalPronunciation& pronunciation,
                             const LexicalWord* word) const;

  // "description [part] found in full", without the parts that are not set.
  virtual std::string ReportText(const LexiconReport& report) const;

 private:
  void CheckSyllableBoundaries(const LexicalPronunciation& pronunciation, bool foreign,
                               const std::string& full, LexiconReports* reports) const;
  void CheckDuplicates(const LexicalWord& word, LexiconReports* reports) const;
  void CheckFunctionWord(const LexicalWord& word, const std::string& full,
                         LexiconReports* reports) const;
  int CountPrimaryStresses(const LexicalPronunciation& pronunciation) const;

  Phonology phonology_;
  Checks checks_;
  std::string default_pronunciation_id_;
};

}  // namespace speech::tts
