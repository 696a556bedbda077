#include "vocalis/morphology/stages/analyze_morphology.h"

#include <google/protobuf/stubs/common.h>

#include <algorithm>

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/lexicon/stress/spelling_stress.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

// The message library's test, which also refuses encoded surrogates and code points beyond
// U+10FFFF: no valid UTF-8 holds them.
bool IsValidUtf8(const std::string& text) {
  return google::protobuf::internal::IsStructurallyValidUTF8(text.data(),
                                                             static_cast<int>(text.size()));
}

// A word of a token's name, and the token it belongs to.
struct TokenWord {
  int token;
  std::string text;
};

}  // namespace

void AnalyzeMorphology::Init(std::shared_ptr<const nlp::morphology::BaseSequenceAnalyzer> analyzer,
                             const MorphosyntacticFeatureMap* feature_map, std::string stress_mark,
                             std::string secondary_stress_mark) {
  analyzer_ = std::move(analyzer);
  feature_map_ = feature_map;
  stress_mark_ = std::move(stress_mark);
  secondary_stress_mark_ = std::move(secondary_stress_mark);
}

bool AnalyzeMorphology::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();

  std::vector<TokenWord> words;
  for (int i = 0; i < structure->tokens_size(); ++i) {
    Token* token = structure->mutable_tokens(i);
    if (token->has_name()) {
      if (!IsValidUtf8(token->name())) {
        LOG(ERROR) << "Token name is not valid UTF8: [" << token->name() << "].";
        return false;
      }
      for (const std::string& piece :
           base::Split(token->name(), base::ByChar{' '}, base::kSkipEmpty)) {
        words.push_back(
            {i, RemoveSpellingStressMarks(piece, stress_mark_, secondary_stress_mark_)});
      }
    } else if (token->type() == Token::SEMIOTIC_CLASS) {
      SetMorphosyntacticFeatures(feature_map_->default_features(), token, false);
    }
  }

  std::vector<std::string> texts;
  for (const TokenWord& word : words) texts.push_back(word.text);
  std::vector<nlp::morphology::Analysis> analyses;
  analyzer_->Analyze(texts, &analyses);
  // A sentence that the analyzer could not finish keeps what it gave, and the words after it
  // count as analysed to nothing.
  analyses.resize(words.size());

  for (size_t p = 0; p < words.size(); ++p) {
    Token* token = structure->mutable_tokens(words[p].token);
    if (token->name().empty()) continue;
    // A word without an analysis adds no feature text: an empty one in the token's syntax would
    // reach the homograph resolver's feature parser, which reads only category-value pairs. Its
    // number still takes the features that the map gives an empty analysis.
    if (!analyses[p].empty()) {
      const std::string features = ::nlp::morphology::FormatAnalysis(analyses[p]);
      CodeDiagnostic(name(), record)
          << "Setting in token [" << *token << "] the features [" << features << "]";
      token->mutable_syntax()->add_mirelo_analyzer_features(features);
    }
    const bool first_of_token = p == 0 || words[p - 1].token != words[p].token;
    if (token->type() == Token::SEMIOTIC_CLASS && first_of_token) {
      ApplyFeaturesForSemioticToken(analyses[p], *feature_map_, token);
      std::string updated;
      GetMorphosyntacticFeatures(*token, &updated);
      CodeDiagnostic(name(), record)
          << "Updated token [" << *token << "] with features [" << updated << "]";
    }
  }
  return true;
}

void AnalyzeMorphology::ApplyFeaturesForSemioticToken(const nlp::morphology::Analysis& analysis,
                                                      const MorphosyntacticFeatureMap& feature_map,
                                                      Token* token) {
  std::string current;
  GetMorphosyntacticFeatures(*token, &current);
  current.erase(std::remove(current.begin(), current.end(), '_'), current.end());
  const std::vector<std::string> tags = base::Split(current, base::ByChar{','}, base::kSkipEmpty);
  std::string composed = feature_map.Compose(analysis, tags);
  if (composed.empty()) composed = feature_map.default_features();
  SetMorphosyntacticFeatures(composed, token, true);
}

}  // namespace speech::tts
