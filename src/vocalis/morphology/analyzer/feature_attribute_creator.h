// The language-specific part of the sequence analyzer: it asks the lexicon for a token's analyses
// and completes them, tells which values a value stands for, and makes the language's features
// maker. Polish and Russian are the languages.
#pragma once

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vocalis/morphology/config/components.h"
#include "vocalis/morphology/features/features_maker.h"

namespace nlp::morphology {

class FeatureAttributeCreator : public RegistrableNLPComponent {
 public:
  // Replaces `analyses` with the token's candidates. The first token of a sentence, and the second
  // after an opening punctuation mark, are sentence-initial.
  virtual bool LookupAnalyses(bool sentence_initial, const std::string& token,
                              std::vector<Analysis>* analyses) const = 0;

  // Replaces `values` with those that `value` of `attribute` stands for; none means any value.
  virtual void CompatibleValues(const std::string& attribute, const std::string& value,
                                std::set<std::string>* values) const = 0;

  // Whether the analyzer may build an analysis for a word the lexicon does not list.
  virtual bool PredictsUnlistedWords() const { return false; }

  virtual std::unique_ptr<FeaturesMaker> CreateFeaturesMaker() const = 0;

 protected:
  // The lexicon must outlive the creator.
  explicit FeatureAttributeCreator(const Lexicon* lexicon) : lexicon_(lexicon) {}

  const Lexicon* lexicon_;
};

// An unknown word is "UNKN"; at the start of a sentence base forms are lower-cased. Lower-casing
// is the same for every language, so the creator keeps no language code to hand it.
class PolishFeatureAttributeCreator : public FeatureAttributeCreator {
 public:
  // Always true: a failed look-up leaves whatever the lexicon gave.
  bool LookupAnalyses(bool sentence_initial, const std::string& token,
                      std::vector<Analysis>* analyses) const override;
  void CompatibleValues(const std::string& attribute, const std::string& value,
                        std::set<std::string>* values) const override;
  std::unique_ptr<FeaturesMaker> CreateFeaturesMaker() const override;

 protected:
  using FeatureAttributeCreator::FeatureAttributeCreator;
};

// An unknown word is "UNK". A locative case stands for the prepositional too and a vocative for the
// nominative; every other case places no restriction.
class RussianFeatureAttributeCreator : public FeatureAttributeCreator {
 public:
  // False, with an ERROR line, when the lexicon fails.
  bool LookupAnalyses(bool sentence_initial, const std::string& token,
                      std::vector<Analysis>* analyses) const override;
  void CompatibleValues(const std::string& attribute, const std::string& value,
                        std::set<std::string>* values) const override;
  std::unique_ptr<FeaturesMaker> CreateFeaturesMaker() const override;

 protected:
  using FeatureAttributeCreator::FeatureAttributeCreator;
};

}  // namespace nlp::morphology
