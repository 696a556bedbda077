#include "vocalis/textnorm/roman/classify_roman_numerals.h"

#include <algorithm>

#include "base/logging.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/homographs/resolve_homographs.h"

namespace speech::tts {
namespace {

constexpr char kRomanNumeral[] = "ROMAN_NUMERAL";
constexpr char kFeatures[] = "MORPHOSYNTACTIC_FEATURES";

// Appends to a message's feature text, after a comma when it has one already.
template <typename Message>
void AddFeatures(const std::string& text, Message* message) {
  if (text.empty()) return;
  message->set_morphosyntactic_features(message->has_morphosyntactic_features()
                                            ? message->morphosyntactic_features() + "," + text
                                            : text);
}

}  // namespace

bool ClassifyRomanNumerals::Init(const RomanNumeralContextWords& context_words,
                                 const GrmManager* manager) {
  SetGrmManager(manager);
  SetRequiredRule(kRomanNumeral);
  if (!GrmAlgorithm::Init()) return false;
  if (!HasRule(kFeatures)) {
    LOG(ERROR) << "No morphosyntactic features found!";
    return false;
  }
  context_words_ = context_words;
  for (const RomanNumeralContextWord& word : context_words_.context()) {
    for (const std::string& spelling : word.spelling()) by_spelling_[spelling].push_back(&word);
    for (const std::string& text : word.text()) by_text_[text].push_back(&word);
    max_distance_before_ = std::max(max_distance_before_, word.max_distance_before());
    max_distance_after_ = std::max(max_distance_after_, word.max_distance_after());
  }
  return true;
}

std::string ClassifyRomanNumerals::NumeralValue(const Token& token,
                                                TextnormDiagnostics* record) const {
  std::string value;
  if (!token.has_name() || !RewriteString(kRomanNumeral, token.name(), &value, record)) return "";
  return value;
}

bool ClassifyRomanNumerals::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  const int n = tokens->size();
  for (int i = 0; i < n; ++i) {
    if (NumeralValue((*tokens)[i], record).empty()) continue;
    bool all_proper = true;
    bool matched = false;
    for (int d = 1; !matched && d <= std::min(i, max_distance_before_); ++d) {
      matched = MatchContext((*tokens)[i - d], d, true, all_proper, &(*tokens)[i], record);
      all_proper = all_proper && IsProperWord((*tokens)[i - d]);
    }
    all_proper = true;
    for (int d = 1; !matched && d <= std::min(n - 1 - i, max_distance_after_); ++d) {
      matched = MatchContext((*tokens)[i + d], d, false, all_proper, &(*tokens)[i], record);
      all_proper = all_proper && IsProperWord((*tokens)[i + d]);
    }
  }
  return true;
}

bool ClassifyRomanNumerals::MatchContext(const Token& candidate, int distance, bool before,
                                         bool all_proper, Token* numeral,
                                         TextnormDiagnostics* record) const {
  std::vector<const RomanNumeralContextWord*> candidates;
  for (const auto& [index, key] :
       {std::pair(&by_spelling_, &candidate.spelling()), std::pair(&by_text_, &candidate.name())}) {
    const auto found = index->find(*key);
    if (found == index->end()) continue;
    candidates.insert(candidates.end(), found->second.begin(), found->second.end());
  }
  for (const RomanNumeralContextWord* context : candidates) {
    if (context->all_proper() && !all_proper) continue;
    const int nearest = before ? context->min_distance_before() : context->min_distance_after();
    const int farthest = before ? context->max_distance_before() : context->max_distance_after();
    if (distance < nearest || distance > farthest) continue;
    Apply(*context, numeral, record);
    return true;
  }
  return false;
}

void ClassifyRomanNumerals::Apply(const RomanNumeralContextWord& context, Token* numeral,
                                  TextnormDiagnostics* record) const {
  const std::string value = NumeralValue(*numeral, record);
  numeral->clear_letters();
  numeral->clear_digit();
  numeral->clear_ordinal();
  numeral->clear_spelling();
  numeral->clear_wordid();
  numeral->clear_cardinal();
  numeral->clear_verbatim();
  numeral->set_type(Token::SEMIOTIC_CLASS);
  std::string features;
  if (!RewriteString(kFeatures, numeral->name(), &features, record)) features.clear();
  const std::string& own = context.morphosyntactic_features();
  switch (context.semclass()) {
    case RomanNumeralContextWord::ORDINAL:
    case RomanNumeralContextWord::DEFINITE_ORDINAL:
    case RomanNumeralContextWord::ORDINAL_MAS:
    case RomanNumeralContextWord::ORDINAL_FEM: {
      Ordinal* ordinal = numeral->mutable_ordinal();
      ordinal->set_integer(value);
      AddFeatures(features, ordinal);
      const auto semclass = context.semclass();
      AddFeatures(semclass == RomanNumeralContextWord::DEFINITE_ORDINAL ? "__DEF"
                  : semclass == RomanNumeralContextWord::ORDINAL_MAS    ? "__MAS"
                  : semclass == RomanNumeralContextWord::ORDINAL_FEM    ? "__FEM"
                                                                        : own,
                  ordinal);
      return;
    }
    case RomanNumeralContextWord::YEAR: {
      Date* date = numeral->mutable_date();
      date->set_year(value);
      AddFeatures(features, date);
      AddFeatures(own, date);
      return;
    }
    case RomanNumeralContextWord::DIGIT:
      numeral->set_digit(value);
      return;
    default: {
      Cardinal* cardinal = numeral->mutable_cardinal();
      cardinal->set_integer(value);
      AddFeatures(features, cardinal);
      AddFeatures(context.semclass() == RomanNumeralContextWord::CARDINAL_FEM ? "__FEM" : own,
                  cardinal);
      return;
    }
  }
}

}  // namespace speech::tts
