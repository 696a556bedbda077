#include "vocalis/morphology/features/features_maker.h"

#include <algorithm>
#include <map>
#include <utility>

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/framework/text/portable_text.h"

namespace nlp::morphology {
namespace {

bool ContainsDigit(const std::string& text) {
  return std::any_of(text.begin(), text.end(), base::IsAsciiDigit);
}

// "Ascii" or "Utf8", then ",Latin" or ",LatinOnly" when the text has Latin letters, then ",Digits"
// or ",DigitsOnly" when it has digits.
std::string CharacterClass(const std::string& text) {
  const auto is_ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
  const auto all = [&](auto test) { return std::all_of(text.begin(), text.end(), test); };
  const auto any = [&](auto test) { return std::any_of(text.begin(), text.end(), test); };
  std::string character_class = all(is_ascii) ? "Ascii" : "Utf8";
  if (any(base::IsAsciiAlpha)) character_class += all(base::IsAsciiAlpha) ? ",LatinOnly" : ",Latin";
  if (any(base::IsAsciiDigit))
    character_class += all(base::IsAsciiDigit) ? ",DigitsOnly" : ",Digits";
  return character_class;
}

}  // namespace

void FeaturesMaker::MakeFeatures(const TokenAnalyses& token_analyses,
                                 const std::vector<std::string>& surface_forms, int context,
                                 std::vector<FeatureSet>* features) const {
  features->clear();
  const size_t num_tokens = token_analyses.size();
  CHECK(num_tokens == surface_forms.size());
  if (num_tokens == 0) return;

  std::vector<FeatureSet> local(num_tokens);
  for (size_t i = 0; i < num_tokens; ++i) {
    MakeTokenFeatures(token_analyses[i], surface_forms[i], &local[i]);
  }
  features->resize(num_tokens);
  const int n = static_cast<int>(num_tokens);
  for (int j = 0; j < n; ++j) {
    FeatureSet& own = (*features)[j];
    if (j + 1 < edge_distance_ || n - j < edge_distance_) {
      own.insert("Offset:" + std::to_string(std::min(j + 1, edge_distance_)) + "," +
                 std::to_string(std::max(j - n, -edge_distance_)));
    }
    for (int k = std::max(j - left_context_, 0); k <= std::min(j + right_context_, n - 1); ++k) {
      const std::string offset = ":" + std::to_string(k - j);
      for (const std::string& feature : local[k]) own.insert(feature + offset);
    }
  }
  AddContextFeatures(token_analyses, surface_forms, context, features);
}

void FeaturesMaker::MakeTokenFeatures(const std::vector<Analysis>& analyses,
                                      const std::string& surface_form, FeatureSet* features) const {
  features->clear();
  AddAnalysisFeatures(analyses, features);
  AddSurfaceFeatures(surface_form, features);
}

// Each attribute with its value, which carries the part of speech; ":ONLY" when every analysis has
// that value, and the bare "key:" when some analysis lacks the attribute.
void FeaturesMaker::AddAnalysisFeatures(const std::vector<Analysis>& analyses,
                                        FeatureSet* features) const {
  std::map<std::string, size_t> key_counts;
  std::map<std::pair<std::string, std::string>, size_t> pair_counts;
  for (const Analysis& analysis : analyses) {
    const auto pos = analysis.find("POS");
    const std::string part_of_speech = pos != analysis.end() ? pos->second : "";
    for (const auto& [key, value] : analysis) {
      const bool plain = part_of_speech.empty() || key == "POS";
      ++key_counts[key];
      ++pair_counts[{key, plain ? value : part_of_speech + ":" + value}];
    }
  }
  const size_t m = analyses.size();
  for (const auto& [pair, count] : pair_counts) {
    features->insert(pair.first + ":" + pair.second + (count == m ? ":ONLY" : ""));
  }
  for (const auto& [key, count] : key_counts) {
    if (count < m) features->insert(key + ":");
  }
}

void FeaturesMaker::AddSurfaceFeatures(const std::string& surface_form,
                                       FeatureSet* features) const {
  features->insert("Lex:" + surface_form);
  const std::string character_class = CharacterClass(surface_form);
  if (character_class != "Utf8") features->insert(character_class);
}

void RussianFeaturesMaker::AddSurfaceFeatures(const std::string& surface_form,
                                              FeatureSet* features) const {
  FeaturesMaker::AddSurfaceFeatures(surface_form, features);
  const char* const begin = surface_form.data();
  const char* start = begin + surface_form.size();
  for (int i = 1; i <= num_suffix_features_ && start != begin; ++i) {
    start = speech::Utf8PreviousCharStart(begin, start);
    const std::string suffix(start, begin + surface_form.size());
    features->insert("Suffix-" + std::to_string(i) + ":" + suffix);
  }
}

void RussianFeaturesMaker::AddContextFeatures(const TokenAnalyses&,
                                              const std::vector<std::string>& surface_forms, int,
                                              std::vector<FeatureSet>* features) const {
  CHECK(surface_forms.size() == features->size());
  for (size_t i = 0; i + 1 < surface_forms.size(); ++i) {
    if (!ContainsDigit(surface_forms[i])) continue;
    // The next token has not had its own added yet, so they never nest.
    for (const std::string& feature : (*features)[i + 1]) {
      (*features)[i].insert("DigitFollowedBy-" + feature);
    }
  }
}

}  // namespace nlp::morphology
