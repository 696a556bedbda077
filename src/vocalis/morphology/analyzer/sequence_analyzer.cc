#include "vocalis/morphology/analyzer/sequence_analyzer.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/morphology/analyzer/russian_corrections.h"

namespace speech::tts::nlp::morphology {
namespace {

using Probabilities = std::map<std::string, double>;
using Attributes = std::map<std::string, std::string>;

constexpr char kNone[] = "NONE";
constexpr char kPos[] = "POS";
constexpr char kBaseForm[] = "BASE_FORM";
constexpr char kPrefix[] = "PRE_";
constexpr char kSuffix[] = "SUF_";

bool IsPrefix(const std::string& key) { return base::StartsWith(key, kPrefix); }
bool IsAffix(const std::string& key) { return IsPrefix(key) || base::StartsWith(key, kSuffix); }

std::string ValueOrNone(const Analysis& analysis, const std::string& key) {
  const auto it = analysis.find(key);
  return it != analysis.end() ? it->second : kNone;
}

std::string ValueOrEmpty(const Analysis& analysis, const std::string& key) {
  const auto it = analysis.find(key);
  return it != analysis.end() ? it->second : "";
}

double ProbabilityOf(const Probabilities& probabilities, const std::string& label) {
  const auto it = probabilities.find(label);
  return it != probabilities.end() ? it->second : 0.0;
}

struct Best {
  double probability = 0.0;
  std::string label;
};

// The most probable of `labels`; a label needs a probability above 0, and the first of equals wins.
Best MaxProbability(const Probabilities& probabilities, const std::set<std::string>& labels) {
  Best best;
  for (const std::string& label : labels) {
    const double probability = ProbabilityOf(probabilities, label);
    if (probability > best.probability) best = {probability, label};
  }
  return best;
}

// What remains of the token once the analysis's prefixes are taken off its front, longest first,
// and whether every prefix was used.
struct Stripped {
  std::string text;
  bool all_used;
};

Stripped StripPrefixes(const std::string& token, const Analysis& analysis) {
  std::vector<std::string> prefixes;
  for (const auto& [key, value] : analysis) {
    if (IsPrefix(key)) prefixes.push_back(value);
  }
  std::string text = token;
  while (!prefixes.empty()) {
    int longest = -1;
    for (size_t i = 0; i < prefixes.size(); ++i) {
      const bool begins = base::StartsWith(text, prefixes[i]);
      if (begins && (longest < 0 || prefixes[i].size() > prefixes[longest].size())) longest = i;
    }
    if (longest < 0) break;
    text.erase(0, prefixes[longest].size());
    prefixes[longest] = prefixes.back();
    prefixes.pop_back();
  }
  return {text, prefixes.empty()};
}

std::string Join(const std::vector<std::string>& tokens) {
  std::string joined;
  for (const std::string& token : tokens) {
    if (!joined.empty()) joined += ' ';
    joined += token;
  }
  return joined;
}

}  // namespace

// The analysis of one sentence. A model or part of speech that the pack lacks fails it.
class SequenceAnalyzer::Sentence {
 public:
  Sentence(const SequenceAnalyzer& analyzer, const std::vector<std::string>& tokens)
      : analyzer_(analyzer), tokens_(tokens) {}

  bool Analyze(std::vector<Analysis>* analyses) {
    const size_t n = tokens_.size();
    ::nlp::morphology::TokenAnalyses candidates(n);
    for (size_t i = 0; i < n; ++i) {
      analyzer_.creator_->LookupAnalyses(SentenceInitial(i), tokens_[i], &candidates[i]);
    }
    std::vector<::nlp::morphology::FeatureSet> features;
    analyzer_.features_maker_->MakeFeatures(candidates, tokens_, 0, &features);
    analyses->resize(n);
    for (size_t i = 0; i < n; ++i) {
      const grad_boost::FeatureValues pairs = ModelFeatures(features[i]);
      if (candidates[i].empty()) {
        LOG(ERROR) << "No analyses for word: " << tokens_[i]
                   << " as part of sentence: " << Join(tokens_);
        return false;
      }
      if (!HasRequiredKeys(candidates[i])) return false;
      const int best = ChooseAnalysis(candidates[i], pairs);
      (*analyses)[i] = NeedsPrediction(candidates[i], pairs, best)
                           ? PredictAnalysis(pairs, tokens_[i])
                           : AnalysisFromLexicon(candidates[i][best], pairs);
      if (failed_) {
        (*analyses)[i].clear();
        return false;
      }
    }
    return true;
  }

 private:
  // The first token, and the second after one that opens with a punctuation mark.
  bool SentenceInitial(size_t i) const {
    if (i == 0) return true;
    return i == 1 && !tokens_[0].empty() && base::IsAsciiPunct(tokens_[0][0]);
  }

  grad_boost::FeatureValues ModelFeatures(const ::nlp::morphology::FeatureSet& features) const {
    grad_boost::FeatureValues pairs;
    for (const std::string& feature : features) {
      uint32_t id;
      if (analyzer_.feature_ids_->Find(feature, &id)) pairs.emplace_back(id, 1.0f);
    }
    return pairs;
  }

  bool HasRequiredKeys(const std::vector<Analysis>& candidates) {
    for (const Analysis& candidate : candidates) {
      for (const char* key : {kPos, kBaseForm}) {
        if (candidate.count(key) == 0) return Fail(key);
      }
    }
    return true;
  }

  // The candidate that the models find most probable; the first of equals.
  int ChooseAnalysis(const std::vector<Analysis>& candidates,
                     const grad_boost::FeatureValues& pairs) {
    if (candidates.size() == 1) return 0;
    std::vector<double> scores(candidates.size(), 1.0);
    for (const auto& [name, model] : analyzer_.models_) {
      std::vector<std::string> values;
      for (const Analysis& candidate : candidates) values.push_back(ValueOrNone(candidate, name));
      if (std::all_of(values.begin(), values.end(), [&](auto& v) { return v == values[0]; })) {
        continue;
      }
      Probabilities probabilities;
      model->Predict(pairs, &probabilities);
      std::vector<double> factors;
      bool any = false;
      for (const std::string& value : values) {
        factors.push_back(MaxProbability(probabilities, Compatible(name, value)).probability);
        any = any || factors.back() > 0;
      }
      if (!any) continue;
      for (size_t m = 0; m < candidates.size(); ++m) scores[m] *= factors[m];
    }
    int best = 0;
    for (size_t m = 1; m < scores.size(); ++m) {
      if (scores[m] > scores[best]) best = m;
    }
    return best;
  }

  // Whether the models contradict the lexicon: a prefix that the best candidate lacks, or a part
  // of speech that no candidate allows.
  bool NeedsPrediction(const std::vector<Analysis>& candidates,
                       const grad_boost::FeatureValues& pairs, int best) {
    const Analysis& chosen = candidates[best];
    if (analyzer_.creator_->PredictsUnlistedWords() && ValueOrEmpty(chosen, "id").empty()) {
      const std::string& pos = chosen.at(kPos);
      return pos != "PNCT" && pos != "NUM";
    }
    for (const auto& [name, model] : analyzer_.models_) {
      if (IsPrefix(name) && model->Predict(pairs, nullptr) != ValueOrNone(chosen, name)) {
        return true;
      }
    }
    const std::string predicted_pos = Predict(kPos, pairs, nullptr);
    for (const Analysis& candidate : candidates) {
      if (Compatible(kPos, candidate.at(kPos)).count(predicted_pos) > 0) return false;
    }
    return true;
  }

  // The value of `name` that the model chooses among those `default_value` stands for, unless its
  // own best is more than `threshold` times as probable; then its best other than "NONE".
  std::string ChooseValue(const std::string& name, const grad_boost::FeatureValues& pairs,
                          double threshold, const std::string& default_value) {
    const std::set<std::string> allowed =
        default_value != kNone ? Compatible(name, default_value) : std::set<std::string>();
    Probabilities probabilities;
    const std::string predicted = Predict(name, pairs, &probabilities);
    if (!allowed.empty()) {
      const Best chosen = MaxProbability(probabilities, allowed);
      if (!chosen.label.empty() && chosen.probability != 0 &&
          ProbabilityOf(probabilities, predicted) / chosen.probability <= threshold) {
        return chosen.label;
      }
    }
    std::set<std::string> labels;
    for (const auto& [label, probability] : probabilities) {
      if (label != kNone) labels.insert(label);
    }
    return MaxProbability(probabilities, labels).label;
  }

  Analysis AnalysisFromLexicon(const Analysis& candidate, const grad_boost::FeatureValues& pairs) {
    Analysis analysis;
    const std::string pos = ChooseValue(kPos, pairs, analyzer_.pos_threshold_, candidate.at(kPos));
    analysis[kPos] = pos;
    for (const auto& [key, value] : candidate) {
      if (IsAffix(key)) analysis[key] = value;
    }
    for (const auto& [name, default_value] : AttributesOf(pos)) {
      if (name == kPos || IsAffix(name)) continue;
      analysis[name] =
          ChooseValue(name, pairs, analyzer_.attribute_threshold_, ValueOrNone(candidate, name));
    }
    const std::string& base_form = candidate.at(kBaseForm);
    analysis[kBaseForm] = base_form;
    const std::string id = ValueOrEmpty(candidate, "id");
    if (!id.empty()) analysis["id"] = id;
    const std::string alternative = ValueOrEmpty(candidate, "ALT_BASE_FORM");
    if (!alternative.empty() && alternative != base_form) analysis["ALT_BASE_FORM"] = alternative;
    return analysis;
  }

  // An analysis from the models alone: part of speech, affixes that the token bears, attributes,
  // and the token without its prefixes as base form.
  Analysis PredictAnalysis(const grad_boost::FeatureValues& pairs, const std::string& token) {
    Analysis analysis;
    const std::string pos = Predict(kPos, pairs, nullptr);
    analysis[kPos] = pos;
    for (const auto& [name, model] : analyzer_.models_) {
      if (!IsAffix(name)) continue;
      const std::string label = model->Predict(pairs, nullptr);
      if (label == kNone) continue;
      analysis[name] = label;
      if (StripPrefixes(token, analysis).text.empty()) analysis.erase(name);
    }
    if (!StripPrefixes(token, analysis).all_used) {
      for (auto it = analysis.begin(); it != analysis.end();) {
        it = IsPrefix(it->first) ? analysis.erase(it) : std::next(it);
      }
    }
    for (const auto& [name, default_value] : AttributesOf(pos)) {
      if (name == kPos || IsAffix(name)) continue;
      analysis[name] = ChooseValue(name, pairs, 1.0, kNone);
    }
    analysis[kBaseForm] = StripPrefixes(token, analysis).text;
    return analysis;
  }

  std::set<std::string> Compatible(const std::string& name, const std::string& value) const {
    std::set<std::string> values;
    analyzer_.creator_->CompatibleValues(name, value, &values);
    return values;
  }

  std::string Predict(const std::string& name, const grad_boost::FeatureValues& pairs,
                      Probabilities* probabilities) {
    const auto model = analyzer_.models_.find(name);
    if (model == analyzer_.models_.end()) {
      Fail(name);
      return "";
    }
    return model->second->Predict(pairs, probabilities);
  }

  const Attributes& AttributesOf(const std::string& pos) {
    static const Attributes* const kNoAttributes = new Attributes;
    const auto attributes = analyzer_.config_->pos_attributes_.find(pos);
    if (attributes != analyzer_.config_->pos_attributes_.end()) return attributes->second;
    Fail(pos);
    return *kNoAttributes;
  }

  // The pack lacks what the sentence needs.
  bool Fail(const std::string& key) {
    if (!failed_) LOG(ERROR) << "Map key not found: " << key;
    failed_ = true;
    return false;
  }

  const SequenceAnalyzer& analyzer_;
  const std::vector<std::string>& tokens_;
  bool failed_ = false;
};

bool SequenceAnalyzer::Init(std::unique_ptr<FeatureAttributeCreator> creator,
                            const MorphologyPack& pack) {
  // A pack whose load failed lacks some of its parts.
  if (pack.config() == nullptr || pack.lexicon() == nullptr || pack.models() == nullptr) {
    return false;
  }
  creator_ = std::move(creator);
  attribute_threshold_ = 1.0;
  pos_threshold_ = 1.0;
  features_maker_ = creator_->CreateFeaturesMaker();
  config_ = pack.config();
  feature_ids_ = &pack.models()->feature_ids();
  models_.clear();
  for (const auto& [name, model] : pack.models()->models()) models_[name] = model.get();
  return true;
}

bool SequenceAnalyzer::Analyze(const std::vector<std::string>& tokens,
                               std::vector<Analysis>* analyses) const {
  analyses->clear();
  if (tokens.empty()) return true;
  if (!Sentence(*this, tokens).Analyze(analyses)) return false;
  PostProcess(tokens, analyses);
  return true;
}

bool RussianSequenceAnalyzer::Analyze(const std::vector<std::string>& tokens,
                                      std::vector<Analysis>* analyses) const {
  std::vector<std::string> substituted = tokens;
  for (std::string& token : substituted) {
    if (token == "-") token = "--";
  }
  return SequenceAnalyzer::Analyze(substituted, analyses);
}

void RussianSequenceAnalyzer::PostProcess(const std::vector<std::string>& tokens,
                                          std::vector<Analysis>* analyses) const {
  for (size_t i = 0; i < tokens.size(); ++i) {
    ::nlp::morphology::AddTenseOfBe(tokens[i], &(*analyses)[i]);
    ::nlp::morphology::AddSuppletiveFlag(tokens[i], &(*analyses)[i]);
  }
  ::nlp::morphology::PropagateCaseToNumerals(tokens, analyses);
  ::nlp::morphology::SetNominativeAfterAddressWords(tokens, analyses);
  ::nlp::morphology::FixAnimateAccusative(analyses);
}

bool CreateSequenceAnalyzer(std::unique_ptr<BaseSequenceAnalyzer>* out, const std::string& language,
                            const MorphologyPack& pack) {
  std::unique_ptr<SequenceAnalyzer> analyzer;
  std::unique_ptr<FeatureAttributeCreator> creator;
  if (language == "ru") {
    analyzer = std::make_unique<RussianSequenceAnalyzer>();
    creator = std::make_unique<RussianFeatureAttributeCreator>(pack);
    ::nlp::morphology::InitRussianCorrectionTables();
  } else if (language == "pl") {
    analyzer = std::make_unique<SequenceAnalyzer>();
    creator = std::make_unique<PolishFeatureAttributeCreator>(pack);
  } else {
    LOG(ERROR) << "Language " << language << " is currently unsupported";
    return false;
  }
  if (!analyzer->Init(std::move(creator), pack)) {
    LOG(ERROR) << "Failed to initialize analyzer for language " << language;
    return false;
  }
  *out = std::move(analyzer);
  return true;
}

}  // namespace speech::tts::nlp::morphology
