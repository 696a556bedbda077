// Gives every token of a sentence one morphological analysis. The lexicon proposes candidates; the
// analyzer turns the sentence into sparse features, scores the candidates with the pack's models,
// and keeps the best one with the values the models agree with, or, when the models disagree with
// every candidate's part of speech, builds an analysis from the models alone. Russian replaces a
// lone "-" before and corrects agreement after.
//
//   std::unique_ptr<BaseSequenceAnalyzer> analyzer;
//   CreateSequenceAnalyzer(&analyzer, "ru", pack);
//   std::vector<Analysis> analyses;
//   analyzer->Analyze({"к", "5", "домам"}, &analyses);
#pragma once

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "vocalis/morphology/analyzer/feature_attribute_creator.h"
#include "vocalis/morphology/grad_boost/model.h"
#include "vocalis/morphology/lexicon/morphology_pack.h"

namespace speech::tts::nlp::morphology {

using ::nlp::morphology::FeatureAttributeCreator;
using ::nlp::morphology::FeaturesMaker;

// The creators of the two languages, over the lexicon of a pack.
class PolishFeatureAttributeCreator : public ::nlp::morphology::PolishFeatureAttributeCreator {
 public:
  explicit PolishFeatureAttributeCreator(const MorphologyPack& pack)
      : ::nlp::morphology::PolishFeatureAttributeCreator(pack.lexicon()) {}
};

class RussianFeatureAttributeCreator : public ::nlp::morphology::RussianFeatureAttributeCreator {
 public:
  explicit RussianFeatureAttributeCreator(const MorphologyPack& pack)
      : ::nlp::morphology::RussianFeatureAttributeCreator(pack.lexicon()) {}
};

class BaseSequenceAnalyzer : public ::nlp::morphology::Analyzer {
 public:
  // Replaces `analyses` with one per token. False, with an ERROR line, when a token has no
  // candidate or the pack lacks a model or part of speech that the sentence needs; the analyses
  // made before stay. Threads may share an analyzer. Russian is a subclass of the analyzer itself
  // rather than a wrapper around one, which answers the same.
  virtual bool Analyze(const std::vector<std::string>& tokens,
                       std::vector<Analysis>* analyses) const = 0;

  // The same; no analyzer reads the context, and callers pass null.
  bool Analyze(const std::vector<std::string>& tokens, std::vector<Analysis>* analyses,
               const void* context) const {
    return Analyze(tokens, analyses);
  }
};

class SequenceAnalyzer : public BaseSequenceAnalyzer {
 public:
  // Takes the creator; the pack must outlive the analyzer. False for a pack that is not loaded.
  bool Init(std::unique_ptr<FeatureAttributeCreator> creator, const MorphologyPack& pack);

  using BaseSequenceAnalyzer::Analyze;
  bool Analyze(const std::vector<std::string>& tokens,
               std::vector<Analysis>* analyses) const override;

 protected:
  // What a language changes once every token has its analysis.
  virtual void PostProcess(const std::vector<std::string>& tokens,
                           std::vector<Analysis>* analyses) const {}

 private:
  class Sentence;

  std::unique_ptr<FeatureAttributeCreator> creator_;
  std::unique_ptr<FeaturesMaker> features_maker_;
  std::map<std::string, const grad_boost::GradBoostModel*> models_;
  const ::nlp::morphology::Config* config_ = nullptr;
  const speech::fenra::MarisaDictionary* feature_ids_ = nullptr;
  // How much more probable than a value the lexicon allows the model's own best may be, and the
  // allowed value still be kept.
  double attribute_threshold_ = 1.0;
  double pos_threshold_ = 1.0;
};

class RussianSequenceAnalyzer : public SequenceAnalyzer {
 public:
  using SequenceAnalyzer::Analyze;
  // Analyses a lone "-" as "--".
  bool Analyze(const std::vector<std::string>& tokens,
               std::vector<Analysis>* analyses) const override;

 protected:
  void PostProcess(const std::vector<std::string>& tokens,
                   std::vector<Analysis>* analyses) const override;
};

// An analyzer for "ru" or "pl" over the pack, which must outlive it. False, with an ERROR line, for
// any other language.
bool CreateSequenceAnalyzer(std::unique_ptr<BaseSequenceAnalyzer>* out, const std::string& language,
                            const MorphologyPack& pack);

}  // namespace speech::tts::nlp::morphology
