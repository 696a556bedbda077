#include "vocalis/morphology/analyzer/russian_corrections.h"

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

#include "base/map_lookup.h"
#include "base/strings.h"
#include "vocalis/engine/text/utf8.h"

namespace nlp::morphology {
namespace {

struct CorrectionTables {
  std::mutex mutex;
  bool filled = false;
  std::map<std::string, std::string> suppletive_stems;  // Lemma to its plural stem.
  std::set<std::string> numeral_governing_cases;
  std::set<std::string> address_words;
};

// Never destroyed, so that no thread finds it gone at exit.
CorrectionTables& Tables() {
  static auto* const tables = new CorrectionTables;
  return *tables;
}

std::string Lower(const std::string& text) { return speech::tts::Utf8ToLower(text); }

std::string Value(const Analysis& analysis, const std::string& key) {
  return base::LookupOrDefault(analysis, key, std::string());
}

bool ContainsDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), base::IsAsciiDigit);
}

}  // namespace

void InitRussianCorrectionTables() {
  CorrectionTables& tables = Tables();
  const std::lock_guard<std::mutex> lock(tables.mutex);
  if (tables.filled) return;
  tables.suppletive_stems = {{"человек", "люд"}, {"год", "лет"}, {"ребенок", "дет"}};
  tables.numeral_governing_cases = {"dative", "instrumental", "prepositional"};
  tables.address_words = {"д.",     "дом",  "вл.",      "владение", "к.",
                          "корпус", "стр.", "строение", "/",        "дробь"};
  tables.filled = true;
}

void AddTenseOfBe(const std::string& surface, Analysis* analysis) {
  const bool be_in_present_future =
      base::LookupRequired(*analysis, "POS") == "verb_present_future" &&
      Lower(base::LookupRequired(*analysis, "BASE_FORM")) == "быть";
  if (!be_in_present_future) return;
  analysis->emplace("tense", Lower(surface) == "есть" ? "present" : "future");
}

void AddSuppletiveFlag(const std::string& surface, Analysis* analysis) {
  const std::string stem =
      base::LookupOrDefault(Tables().suppletive_stems,
                            Lower(base::LookupRequired(*analysis, "BASE_FORM")), std::string());
  if (stem.empty()) return;
  analysis->emplace("suppletive", base::StartsWith(Lower(surface), stem) ? "true" : "false");
}

void PropagateCaseToNumerals(const std::vector<std::string>& surfaces,
                             std::vector<Analysis>* analyses) {
  // The case of the token after the current one, as it was before this step: it never chains.
  std::string next_case;
  for (size_t i = surfaces.size(); i-- > 0;) {
    Analysis& analysis = (*analyses)[i];
    const std::string own_case = Value(analysis, "case");
    if (ContainsDigit(surfaces[i]) && Tables().numeral_governing_cases.count(next_case) > 0) {
      analysis["case"] = next_case;
    }
    next_case = own_case;
  }
}

void SetNominativeAfterAddressWords(const std::vector<std::string>& surfaces,
                                    std::vector<Analysis>* analyses) {
  for (size_t i = 1; i < surfaces.size(); ++i) {
    const std::string& previous = base::LookupRequired((*analyses)[i - 1], "BASE_FORM");
    if (Tables().address_words.count(previous) > 0 && ContainsDigit(surfaces[i])) {
      (*analyses)[i]["case"] = "nominative";
    }
  }
}

void FixAnimateAccusative(std::vector<Analysis>* analyses) {
  for (Analysis& analysis : *analyses) {
    if (Value(analysis, "animacy") != "animate" || Value(analysis, "case") != "accusative") {
      continue;
    }
    const std::string gender_number = Value(analysis, "gender-number");
    const bool genitive =
        !gender_number.empty()
            ? gender_number == "masculine-singular" || gender_number == "undefined-plural"
            : Value(analysis, "gender") == "masculine" || Value(analysis, "number") == "plural";
    if (genitive) analysis["case"] = "genitive";
  }
}

}  // namespace nlp::morphology
