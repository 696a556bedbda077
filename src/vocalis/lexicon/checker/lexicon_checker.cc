#include "vocalis/lexicon/checker/lexicon_checker.h"

#include <algorithm>
#include <set>

#include "base/strings.h"

namespace speech::tts {
namespace {

void Report(const std::string& description, const std::string& part, const std::string& full,
            LexiconReports* reports, LexiconReport::ReportLevel level = LexiconReport::ERROR) {
  LexiconReport& report = reports->emplace_back();
  report.set_description(description);
  if (!part.empty()) report.set_part(part);
  if (!full.empty()) report.set_full(full);
  report.set_level(level);
}

std::string TextOf(const LexicalWord* word) { return word ? word->ToString() : ""; }

void Append(LexiconReports more, LexiconReports* reports) {
  std::move(more.begin(), more.end(), std::back_inserter(*reports));
}

bool Contains(const std::set<std::string>& seen, const std::string& text) {
  return seen.count(text) > 0;
}

}  // namespace

bool LexiconChecker::Init(const PhonologyDefinitions& definitions) {
  phonology_.Clear();
  if (!phonology_.Init(definitions)) return false;
  default_pronunciation_id_ = phonology_.GetLocale() + ".0";
  checks_.single_primary_stress = definitions.single_primary_stress_required();
  checks_.allow_unstressed_letters = definitions.allow_unstressed_letters();
  return true;
}

bool LexiconChecker::Check(const LexicalWord& word, LexiconReports* reports) const {
  reports->clear();
  const std::string full = word.ToString();
  if (word.pronunciations().empty()) {
    Report("All entries must have at least one pronunciation", "", full, reports);
  }
  if (word.GetId() != kSilence) {
    if (word.spellings().empty()) {
      Report("All entries must have at least one spelling", "", full, reports);
    }
    for (const auto& [variant, pronunciation] : word.pronunciations()) {
      if (checks_.phonotactics) {
        Append(CheckPhonotactics(pronunciation, &word, word.IsForeign()), reports);
      }
      if (checks_.stress) Append(CheckStress(pronunciation, &word), reports);
    }
    if (checks_.default_pronunciation && !word.pronunciations().empty() &&
        !word.HasPronunciation(default_pronunciation_id_)) {
      Report("Word is missing a default pronunciation", "", full, reports);
    }
  }
  // A spelling exception may be spelled and named as it likes.
  const bool checks_characters = word.GetSyntax() != LexiconProto::Entry::SPELLING_EXCEPTION;
  if (checks_.spellings && checks_characters) {
    for (const auto& [id, spelling] : word.spellings()) {
      Append(CheckSpelling(spelling, &word), reports);
    }
  }
  if (checks_.word_ids && checks_characters && !phonology_.GetWordIdRegex().Matches(word.GetId())) {
    Report("Illegal characters in wordid definition", word.GetId(), full, reports);
  }
  if (checks_.word_ids && !word.IsLetter() && word.GetId().find("_letter") != std::string::npos) {
    Report("_letter in wordid of non-LETTER word", word.GetId(), full, reports);
  }
  if (checks_.duplicates) CheckDuplicates(word, reports);
  if (word.GetSyntax() == LexiconProto::Entry::FUNCTION && checks_.function_words) {
    CheckFunctionWord(word, full, reports);
  }
  return reports->empty();
}

LexiconReports LexiconChecker::CheckSpelling(const std::string& spelling,
                                             const LexicalWord* word) const {
  LexiconReports reports;
  if (!phonology_.GetSpellingRegex().Matches(spelling)) {
    Report("Illegal characters in spelling definition", spelling, TextOf(word), &reports);
  }
  return reports;
}

LexiconReports LexiconChecker::CheckPhonotactics(const LexicalPronunciation& pronunciation,
                                                 const LexicalWord* word, bool foreign) const {
  LexiconReports reports;
  const std::string full = TextOf(word);
  for (const std::string& phoneme : pronunciation.GetPhonemes()) {
    // An empty nucleus is reported as the syllable's missing vowel below; taken as a nameless
    // illegal phoneme here, it would hide that report and every syllable check after it.
    if (phoneme.empty()) continue;
    if (!phonology_.IsPhoneme(phoneme) && !(foreign && phonology_.IsForeignPhoneme(phoneme))) {
      Report("illegal phoneme", phoneme, full, &reports);
    }
  }
  if (!reports.empty()) return reports;

  const auto& syllables = pronunciation.syllables();
  for (size_t j = 0; j < syllables.size(); ++j) {
    const LexicalSyllable& syllable = syllables[j];
    const LexicalSyllable* next = j + 1 < syllables.size() ? &syllables[j + 1] : nullptr;
    const std::string& nucleus = syllable.GetNucleus();
    if (nucleus.empty()) {
      Report("Syllable is missing its vowel", "", full, &reports);
      return reports;
    }
    if (!phonology_.IsVowel(nucleus)) {
      Report("illegal vowel", nucleus, full, &reports);
      return reports;
    }
    if (!phonology_.IsLegalOnset(syllable.GetOnset(), foreign)) {
      Report("illegal onset", JoinPhonemes(syllable.GetOnset(), ","), full, &reports);
    }
    if (!phonology_.IsLegalCoda(syllable.GetCoda(), foreign)) {
      Report("illegal coda", JoinPhonemes(syllable.GetCoda(), ","), full, &reports);
    }
    const bool ends_open =
        syllable.GetCoda().empty() && (next == nullptr || next->GetOnset().empty());
    if (ends_open && phonology_.IsClosedSyllableVowel(nucleus)) {
      Report("Closed syllable vowel at end of syllable", nucleus, full, &reports);
    }
    if (!phonology_.IsLegalSyllableRhyme(syllable, next)) {
      const Phonemes& context =
          !syllable.GetCoda().empty() || next == nullptr ? syllable.GetCoda() : next->GetOnset();
      Report("Illegal post-vocalic context", nucleus + JoinPhonemes(context), full, &reports);
    }
  }

  CheckSyllableBoundaries(pronunciation, foreign, full, &reports);
  if (checks_.foreign && foreign && CheckPhonotactics(pronunciation, word, false).empty()) {
    Report("Word is marked as foreign but passes native phonotactics", "", full, &reports);
  }
  return reports;
}

// Whether consonants could move from a coda to the next onset, and whether a consonant doubles.
void LexiconChecker::CheckSyllableBoundaries(const LexicalPronunciation& pronunciation,
                                             bool foreign, const std::string& full,
                                             LexiconReports* reports) const {
  const auto& syllables = pronunciation.syllables();
  LexiconReports max_onset;  // Only the last violation counts.
  for (size_t i = 1; i < syllables.size() && checks_.max_onset; ++i) {
    const LexicalSyllable& before = syllables[i - 1];
    const LexicalSyllable& after = syllables[i];
    Phonemes coda = before.GetCoda();
    Phonemes onset = after.GetOnset();
    while (!coda.empty()) {
      onset.insert(onset.begin(), coda.back());
      coda.pop_back();
      if (!phonology_.IsLegalCoda(coda, foreign) || !phonology_.IsLegalOnset(onset, foreign)) {
        break;
      }
      max_onset.clear();
      const auto format = [&](const Phonemes& left, const Phonemes& right) {
        return base::StrCat(before.GetNucleus(), " ", JoinPhonemes(left), " . ",
                            JoinPhonemes(right), " ", after.GetNucleus());
      };
      Report("Max-onset violation; prefer /" + format(coda, onset) + "/",
             format(before.GetCoda(), after.GetOnset()), full, &max_onset, LexiconReport::WARNING);
    }
  }
  Append(std::move(max_onset), reports);

  for (size_t i = 1; i < syllables.size() && checks_.geminates; ++i) {
    const Phonemes& coda = syllables[i - 1].GetCoda();
    const Phonemes& onset = syllables[i].GetOnset();
    if (coda.empty() || onset.empty() || coda.back() != onset.front()) continue;
    const auto& legal = phonology_.GetDefinitions().legal_geminate();
    if (std::find(legal.begin(), legal.end(), onset.front()) != legal.end()) continue;
    Report("Illegal geminate consonant", onset.front() + " . " + onset.front(), full, reports,
           LexiconReport::WARNING);
  }
}

int LexiconChecker::CountPrimaryStresses(const LexicalPronunciation& pronunciation) const {
  const auto& primary = phonology_.GetDefinitions().primary_stress();
  const auto is_primary = [&](const LexicalSyllable& syllable) {
    const int stress = syllable.GetStress();
    return primary.empty() ? stress == kPrimaryStress
                           : std::find(primary.begin(), primary.end(), stress) != primary.end();
  };
  const auto& syllables = pronunciation.syllables();
  return std::count_if(syllables.begin(), syllables.end(), is_primary);
}

LexiconReports LexiconChecker::CheckStress(const LexicalPronunciation& pronunciation,
                                           const LexicalWord* word) const {
  LexiconReports reports;
  const std::string full = TextOf(word);
  for (const LexicalSyllable& syllable : pronunciation.syllables()) {
    // The two rules are independent: a missing stress is allowed on no vowel, so it gets both.
    if (syllable.GetStress() == kNoStress) {
      Report("Missing or illegal stress value", std::to_string(kNoStress), full, &reports);
    }
    if (!phonology_.IsVowelWithStress(syllable.GetStress(), syllable.GetNucleus())) {
      Report("Illegal stress value found on vowel", syllable.GetNucleus(), full, &reports);
    }
  }
  if (!checks_.single_primary_stress) return reports;
  const int primaries = CountPrimaryStresses(pronunciation);
  const bool may_lack_primary =
      word != nullptr &&
      (word->IsFunctionWord() || (word->IsLetter() && checks_.allow_unstressed_letters));
  if (primaries > 1) {
    Report("Only one primary stress allowed in each pronunciation", "", full, &reports);
  } else if (primaries == 0 && !may_lack_primary) {
    Report("Missing primary stress syllable", "", full, &reports);
  }
  return reports;
}

void LexiconChecker::CheckDuplicates(const LexicalWord& word, LexiconReports* reports) const {
  if (word.pronunciations().size() > 1) {
    std::set<std::string> texts;
    std::set<std::string> unsyllabified;
    for (const auto& [variant, pronunciation] : word.pronunciations()) {
      const std::string text = pronunciation.ToString();
      const std::string plain = base::ReplaceSubstrings(text, " . ", " ", /*replace_all=*/true);
      if (Contains(texts, text)) {
        Report(word.GetId() + " contains a duplicate pronunciation", text, "", reports);
      } else if (Contains(unsyllabified, plain)) {
        Report(word.GetId() + " contains a syllabification-only variant", plain, "", reports);
      }
      texts.insert(text);
      unsyllabified.insert(plain);
    }
  }
  if (word.spellings().size() > 1) {
    std::set<std::string> seen;
    for (const auto& [id, spelling] : word.spellings()) {
      if (!seen.insert(spelling).second) Report("Duplicate spelling", "", spelling, reports);
    }
  }
}

void LexiconChecker::CheckFunctionWord(const LexicalWord& word, const std::string& full,
                                       LexiconReports* reports) const {
  bool has_full_form = false;
  bool has_reduced_form = false;
  for (const auto& [variant, pronunciation] : word.pronunciations()) {
    has_full_form |= CountPrimaryStresses(pronunciation) > 0;
    const std::vector<int> stresses = pronunciation.GetSyllableStresses();
    has_reduced_form |= std::all_of(stresses.begin(), stresses.end(),
                                    [](int stress) { return stress == kUnstressed; });
  }
  if (!has_full_form) Report("Function word missing full form", "", full, reports);
  if (!has_reduced_form) Report("Function word missing reduced form", "", full, reports);
}

std::string LexiconChecker::ReportText(const LexiconReport& report) const {
  std::string text = report.description();
  if (report.has_part()) base::StrAppend(&text, " [", report.part(), "]");
  if (report.has_full()) base::StrAppend(&text, " found in ", report.full());
  return text;
}

}  // namespace speech::tts
