#include "vocalis/textnorm/homographs/resolve_homographs.h"

#include <google/protobuf/text_format.h>

#include <algorithm>
#include <functional>

#include "base/logging.h"
#include "base/numbers.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/lexicon/phonology/lexical_pronunciation.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

using Readings = std::vector<HomographDefinition>;

const char* const kDefaultPrecedence[] = {"POS",       "gender",  "number", "gender-number", "case",
                                          "BASE_FORM", "animacy", "person", "suppletive"};

bool Contains(const google::protobuf::RepeatedPtrField<std::string>& list,
              const std::string& text) {
  return std::find(list.begin(), list.end(), text) != list.end();
}

const Say* SayOf(const Utterance& utterance, const Token& token) {
  const int index = ParentIndex(token);
  return IsIndexOf(utterance.sentence().say(), index) ? &utterance.sentence().say(index) : nullptr;
}

// The reading of the lowest accessibility level at or above the say's, first of equals.
const HomographDefinition* ByAccessibility(const Say* say, const Readings& readings,
                                           const std::string& spelling) {
  if (say == nullptr || !say->has_textnorm_level()) return nullptr;
  const HomographDefinition* best = nullptr;
  for (const HomographDefinition& reading : readings) {
    if (reading.textnorm_level() < say->textnorm_level()) continue;
    if (best == nullptr || reading.textnorm_level() < best->textnorm_level()) {
      best = &reading;
    } else if (reading.textnorm_level() == best->textnorm_level()) {
      LOG(WARNING) << "Warning : More than one definition found at the same a11y level ["
                   << TextnormLevel_Name(reading.textnorm_level()) << "] for [" << spelling << "].";
    }
  }
  return best;
}

std::string IndexText(int index) { return base::FloatToString(static_cast<float>(index)); }

}  // namespace

bool IsProperWord(const Token& token) {
  if (token.type() != Token::WORD && token.type() != Token::HOMOGRAPH &&
      token.type() != Token::EXL) {
    return false;
  }
  const std::string& name = token.name();
  if (name.size() < 2 || !base::IsAsciiUpper(name[0])) return false;
  return std::none_of(name.begin() + 1, name.end(), [](char c) { return base::IsAsciiUpper(c); });
}

void ResolveHomographsSimple::Init(const HomographIndex& index, const TextnormParams& params) {
  index_ = index;
  precedence_.assign(params.homograph_morphosyntactic_precedence().begin(),
                     params.homograph_morphosyntactic_precedence().end());
  if (precedence_.empty())
    precedence_.assign(std::begin(kDefaultPrecedence), std::end(kDefaultPrecedence));
}

bool ResolveHomographsSimple::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  for (int i = 0; i < utterance->linguistic().words_size(); ++i) {
    const Word& word = utterance->linguistic().words(i);
    if (word.type() != Word::HOMOGRAPH || word.has_id()) continue;
    if (!Resolve(i, utterance, record)) {
      LOG(WARNING) << "Failed to resolve homograph [" << word.spelling() << "].";
      CodeDiagnostic(name(), record) << "Failed to resolve homograph of word [" << word << "].";
    }
  }
  return true;
}

const HomographDefinition* ResolveHomographsSimple::ByFeatures(const Token& token,
                                                               const Readings& readings,
                                                               std::string* features) const {
  const Syntax& syntax = token.syntax();
  if (syntax.mirelo_analyzer_features_size() > 0) {
    *features = syntax.mirelo_analyzer_features(0);
  } else if (syntax.dovan_analyzer_features_size() > 0) {
    *features = syntax.dovan_analyzer_features(0);
  } else {
    return nullptr;
  }
  const std::map<std::string, std::string> analysed = ParseMorphosyntacticFeatures(*features);
  struct Candidate {
    const HomographDefinition* reading;
    std::map<std::string, std::string> features;
  };
  std::vector<Candidate> candidates;
  for (const HomographDefinition& reading : readings) {
    for (const std::string& entry : reading.morphosyntactic_features()) {
      candidates.push_back({&reading, ParseMorphosyntacticFeatures(entry)});
    }
  }
  for (const std::string& category : precedence_) {
    const auto value = analysed.find(category);
    if (value == analysed.end()) continue;
    const std::string lowered = Utf8ToLower(value->second);
    candidates.erase(std::remove_if(candidates.begin(), candidates.end(),
                                    [&](const Candidate& candidate) {
                                      const auto own = candidate.features.find(category);
                                      if (own == candidate.features.end()) return true;
                                      return own->second != value->second &&
                                             !(category == "BASE_FORM" && own->second == lowered);
                                    }),
                     candidates.end());
  }
  return candidates.empty() ? nullptr : candidates.front().reading;
}

bool ResolveHomographsSimple::Resolve(int i, Utterance* utterance,
                                      TextnormDiagnostics* record) const {
  const LinguisticStructure& structure = utterance->linguistic();
  Word* word = utterance->mutable_linguistic()->mutable_words(i);
  const std::string spelling = word->spelling();
  const auto found = index_.find(spelling);
  if (found == index_.end()) {
    LOG(ERROR) << "No homograph resolution rules found for [" << spelling << "]";
    return false;
  }
  const Readings& readings = found->second;
  const auto choose = [&](const HomographDefinition& reading, const std::string& ending) {
    word->set_id(reading.wordid());
    CodeDiagnostic(name(), record)
        << "Resolving homograph [" << spelling << "] to [" << reading.wordid() << ending;
    return true;
  };
  if (readings.size() == 1) return choose(readings[0], "] because of [only one rule given].");

  const int n = structure.words_size();
  const Word* prev =
      i > 0 && structure.words(i - 1).id() != kSilence ? &structure.words(i - 1) : nullptr;
  const Word* next =
      i + 1 < n && structure.words(i + 1).id() != kSilence ? &structure.words(i + 1) : nullptr;
  // A word whose token link is missing or stale has no token to read; it reads as an empty one.
  static const Token kNoToken;
  const auto token_of = [&structure](const Word& w) -> const Token& {
    const int index = ParentIndex(w);
    return IsIndexOf(structure.tokens(), index) ? structure.tokens(index) : kNoToken;
  };
  const Token& token = token_of(*word);

  if (const HomographDefinition* reading =
          ByAccessibility(SayOf(*utterance, token), readings, spelling)) {
    return choose(*reading, "] based on a11y level.");
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.sentence_initial() && prev == nullptr) {
      return choose(reading, "] because of [sentence initial].");
    }
    if (reading.sentence_final() && next == nullptr) {
      return choose(reading, "] because of [sentence final].");
    }
  }
  // A reading without a text names no spelling; read as "" it would match every word whose token
  // has no name (or that has no token) ahead of every context rule below.
  for (const HomographDefinition& reading : readings) {
    if (reading.has_text() && reading.text() == token.name()) {
      return choose(reading, "] by case-sensitive text.");
    }
  }
  const std::string& category = token.syntax().category();
  if (!category.empty()) {
    for (const HomographDefinition& reading : readings) {
      if (Contains(reading.pos_category(), category)) {
        return choose(reading, "] based on POS category [" + category + "]");
      }
    }
  }
  std::string features;
  if (const HomographDefinition* reading = ByFeatures(token, readings, &features)) {
    return choose(*reading, "] because of [morphosyntactic features=[" + features + "]].");
  }
  for (const HomographDefinition& reading : readings) {
    for (const std::string& semclass : reading.follow_semclass()) {
      if (prev != nullptr && SemioticClassName(token_of(*prev)) == semclass) {
        return choose(reading, "] because of [follow_semclass=[" + semclass + "]].");
      }
    }
    for (const std::string& semclass : reading.before_semclass()) {
      if (next != nullptr && SemioticClassName(token_of(*next)) == semclass) {
        return choose(reading, "] because of [before_semclass=[" + semclass + "]].");
      }
      if (next == nullptr && i + 2 < n &&
          SemioticClassName(token_of(structure.words(i + 2))) == semclass) {
        return choose(reading,
                      "] because of [before_semclass=[" + semclass + "] (skipping one token)].");
      }
    }
  }
  for (const HomographDefinition& reading : readings) {
    for (const HomographContext& context : reading.context()) {
      const std::vector<std::string> pattern =
          base::Split(context.pattern(), base::ByChar{' '}, base::kSkipEmpty);
      if (pattern.empty()) continue;
      int index;
      if (context.has_index()) {
        index = context.index();
      } else {
        const auto at = std::find(pattern.begin(), pattern.end(), spelling);
        if (at == pattern.end()) {
          LOG(WARNING) << "Could not find homograph [" << spelling << "] in phrase";
          continue;
        }
        index = at - pattern.begin();
      }
      // In 64 bits: an index near the ends of its range would wrap the start into the utterance.
      const int64_t start = int64_t{i} - index;
      bool matches = start >= 0 && start + static_cast<int64_t>(pattern.size()) <= n;
      for (size_t k = 0; matches && k < pattern.size(); ++k) {
        const Word& other = structure.words(start + k);
        matches = other.has_spelling() && other.spelling() == pattern[k];
      }
      for (int k = 0; matches && context.full_match_only() && k < n; ++k) {
        const bool outside = k < start || k >= start + static_cast<int64_t>(pattern.size());
        matches = !outside || structure.words(k).id() == kSilence;
      }
      if (matches) {
        return choose(reading, "] because of [matching pattern [" + context.pattern() +
                                   (context.full_match_only() ? "] (full match)]." : "]]."));
      }
    }
  }
  for (const HomographDefinition& reading : readings) {
    const auto nearest = [&](int step) -> const Word* {
      for (int k = i + step; k >= 0 && k < n; k += step) {
        const Word& other = structure.words(k);
        if (other.has_spelling() && !Contains(reading.stop_word(), other.spelling())) return &other;
      }
      return nullptr;
    };
    const Word* before = nearest(-1);
    const Word* after = nearest(1);
    if (before != nullptr && Contains(reading.follow_word(), before->spelling())) {
      return choose(reading, "] because of [follow_word [" + before->spelling() + "]].");
    }
    if (after != nullptr && Contains(reading.before_word(), after->spelling())) {
      return choose(reading, "] because of [before_word [" + after->spelling() + "]].");
    }
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.follow_proper() && prev != nullptr && IsProperWord(token_of(*prev))) {
      return choose(reading, "] because of [follow_proper [ word with id=[" + prev->id() +
                                 "], spelling=[" + prev->spelling() + "]]].");
    }
    if (reading.before_proper() && next != nullptr && IsProperWord(token_of(*next))) {
      return choose(reading, "] because of [before_proper [ word with id=[" + next->id() +
                                 "], spelling=[" + next->spelling() + "]]].");
    }
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.is_default()) return choose(reading, "] because of [default choice].");
  }
  LOG(WARNING) << "No default set for homograph [" << spelling << "]";
  return choose(readings[0], "] because of [choosing the first rule as tie break].");
}

bool ResolveTokenHomographs::Init(const GrmManager* manager, const HomographIndex& index) {
  SetGrmManager(manager);
  index_ = index;
  return GrmAlgorithm::Init();
}

bool ResolveTokenHomographs::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  for (int i = 0; i < utterance->linguistic().tokens_size(); ++i) {
    Token* token = utterance->mutable_linguistic()->mutable_tokens(i);
    if (token->skip() && !token->wordid().empty()) {
      CodeDiagnostic(name(), record) << "Skipping resolution for token [" << *token << "]";
      continue;
    }
    std::string key;
    if (!token->spelling().empty()) {
      key = token->spelling();
    } else if (!token->name().empty() && token->has_verbatim()) {
      key = token->name();
    } else {
      continue;
    }
    if (index_.count(key) > 0) {
      // The resolution reads the spelling, so one that is present but empty counts as none.
      if (token->spelling().empty()) token->set_spelling(key);
      if (!Resolve(i, utterance, record)) {
        LOG(WARNING) << "Failed to resolve homograph [" << key << "].";
      }
    } else if (token->type() == Token::HOMOGRAPH) {
      LOG(WARNING) << "No resolution rule found for known homograph [" << key << "]";
    }
  }
  return true;
}

bool ResolveTokenHomographs::Apply(const HomographDefinition& reading, const std::string& input,
                                   Token* token, TextnormDiagnostics* record) const {
  if (reading.has_translation_rule()) {
    std::string result;
    if (!RewriteString(reading.translation_rule(), input, &result, record)) {
      LOG(ERROR) << "Failed to rewrite homograph [" << token->spelling() << "] with rule "
                 << reading.translation_rule() << ".";
      return false;
    }
    // Merged into a copy: a text that stops parsing halfway leaves the token as it was.
    Token translated = *token;
    if (!google::protobuf::TextFormat::MergeFromString(result, &translated)) {
      LOG(ERROR) << "Failed to merge grammar output [" << result << "]";
      return false;
    }
    translated.set_type(Token::SEMIOTIC_CLASS);
    translated.clear_spelling();
    *token = std::move(translated);
    return true;
  }
  if (!reading.wordid().empty()) {
    token->set_type(Token::HOMOGRAPH);
    token->set_wordid(reading.wordid());
    return true;
  }
  CodeDiagnostic(name(), record) << "Matching context [" << input << "] for token ["
                                 << ProtoToTextString(*token, false) << "] without resolution.";
  return false;
}

bool ResolveTokenHomographs::Resolve(int i, Utterance* utterance,
                                     TextnormDiagnostics* record) const {
  const LinguisticStructure& structure = utterance->linguistic();
  Token* token = utterance->mutable_linguistic()->mutable_tokens(i);
  const Readings& readings = index_.at(token->spelling());
  const int n = structure.tokens_size();
  const Token* prev =
      i > 0 && structure.tokens(i - 1).type() != Token::PUNCT ? &structure.tokens(i - 1) : nullptr;
  const Token* next = i + 1 < n && structure.tokens(i + 1).type() != Token::PUNCT
                          ? &structure.tokens(i + 1)
                          : nullptr;
  // Applies the reading; the line is written only when that succeeds.
  const auto select = [&](const HomographDefinition& reading, const std::string& continuation,
                          const std::string& input) {
    const std::string before = TokenText(*token);
    if (!Apply(reading, input, token, record)) return false;
    CodeDiagnostic(name(), record) << "Resolving [" << before << continuation;
    return true;
  };
  const auto to_id = [](const HomographDefinition& reading, const std::string& rest) {
    return "] to [" + reading.wordid() + rest;
  };
  if (readings.size() == 1) {
    return select(readings[0], to_id(readings[0], "] as there is only one rule."),
                  readings[0].spelling());
  }
  if (const HomographDefinition* reading =
          ByAccessibility(SayOf(*utterance, *token), readings, token->spelling())) {
    const std::string continuation =
        reading->has_translation_rule()
            ? "] using translation rule [" + reading->translation_rule() + "] based on a11y level."
            : to_id(*reading, "] based on a11y level.");
    if (select(*reading, continuation, reading->spelling())) return true;
  }
  const auto text_of = [](const Token& other) {
    return other.spelling().empty() ? other.name() : other.spelling();
  };
  for (const HomographDefinition& reading : readings) {
    for (const HomographContext& context : reading.context()) {
      const std::vector<std::string> pattern =
          base::Split(context.pattern(), base::ByChar{' '}, base::kSkipEmpty);
      int index;
      std::string continuation = to_id(reading, "] based on large context [" + context.pattern());
      if (context.has_index()) {
        index = context.index();
        continuation += "] index [" + IndexText(index) + "]";
      } else {
        const auto at = std::find(pattern.begin(), pattern.end(), token->spelling());
        if (at == pattern.end()) {
          LOG(ERROR) << "Could not find homograph [" << token->spelling() << "] in phrase";
          continue;
        }
        index = at - pattern.begin();
        continuation += "]";
      }
      // Tokens look the spelling up before they test for an empty pattern, so an empty
      // pattern without an index is reported like any other that lacks the spelling.
      if (pattern.empty()) continue;
      // In 64 bits: an index near the ends of its range would wrap the start into the utterance.
      const int64_t start = int64_t{i} - index;
      bool matches = start >= 0 && start + static_cast<int64_t>(pattern.size()) <= n;
      for (size_t k = 0; matches && k < pattern.size(); ++k) {
        matches = text_of(structure.tokens(start + k)) == pattern[k];
      }
      for (int k = 0; matches && context.full_match_only() && k < n; ++k) {
        const bool outside = k < start || k >= start + static_cast<int64_t>(pattern.size());
        matches = !outside || structure.tokens(k).phrase_break();
      }
      if (matches && select(reading, continuation, reading.spelling())) return true;
    }
  }
  for (const HomographDefinition& reading : readings) {
    for (const std::string& semclass : reading.follow_semclass()) {
      if (prev != nullptr && SemioticClassName(*prev) == semclass &&
          select(reading, to_id(reading, "] based on previous semclass [" + semclass + "]"),
                 reading.spelling())) {
        return true;
      }
    }
    for (const std::string& semclass : reading.before_semclass()) {
      if (next != nullptr && SemioticClassName(*next) == semclass &&
          select(reading, to_id(reading, "] based on next semclass [" + semclass + "]"),
                 reading.spelling())) {
        return true;
      }
      if (next == nullptr && i + 2 < n && SemioticClassName(structure.tokens(i + 2)) == semclass &&
          select(reading, to_id(reading, "] based on semclass after sil [" + semclass + "]"),
                 reading.spelling())) {
        return true;
      }
    }
  }
  for (const HomographDefinition& reading : readings) {
    const auto word_of = [&reading](const Token& other) -> std::string {
      if (!other.spelling().empty() && !Contains(reading.stop_word(), other.spelling())) {
        return other.spelling();
      }
      if (other.type() != Token::PUNCT && !other.name().empty() &&
          !Contains(reading.stop_word(), other.name())) {
        return other.name();
      }
      return "";
    };
    const auto nearest = [&](int step) -> const Token* {
      for (int k = i + step; k >= 0 && k < n; k += step) {
        if (!word_of(structure.tokens(k)).empty()) return &structure.tokens(k);
      }
      return nullptr;
    };
    const Token* before = nearest(-1);
    const Token* after = nearest(1);
    const auto named = [](const google::protobuf::RepeatedPtrField<std::string>& words,
                          const Token* other) {
      return other != nullptr &&
             (Contains(words, other->spelling()) || Contains(words, other->name()));
    };
    if (named(reading.follow_word(), before) &&
        select(reading, to_id(reading, "] based on previous word [" + before->name() + "]"),
               reading.spelling())) {
      return true;
    }
    if (named(reading.before_word(), after) &&
        select(reading, to_id(reading, "] based on next word [" + after->name() + "]"),
               reading.spelling())) {
      return true;
    }
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.sentence_initial() && prev == nullptr) {
      if (select(reading, to_id(reading, "] as sentence initial."), reading.spelling()))
        return true;
    } else if (reading.sentence_final() && next == nullptr) {
      if (select(reading, to_id(reading, "] as sentence final."), reading.spelling())) return true;
    }
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.follow_proper() && prev != nullptr && IsProperWord(*prev)) {
      if (select(reading, to_id(reading, "] as previous word is proper."), reading.spelling())) {
        return true;
      }
    } else if (reading.before_proper() && next != nullptr && IsProperWord(*next)) {
      if (select(reading, to_id(reading, "] as next word is proper."), reading.spelling())) {
        return true;
      }
    }
  }
  // As at word level, a reading without a text does not match an empty name.
  for (const HomographDefinition& reading : readings) {
    if (reading.has_text() && reading.text() == token->name() &&
        select(reading, to_id(reading, "] by case-sensitive text."), reading.text())) {
      return true;
    }
  }
  const std::string category = token->syntax().category();
  if (!category.empty()) {
    for (const HomographDefinition& reading : readings) {
      if (Contains(reading.pos_category(), category) &&
          select(reading, to_id(reading, "] based on POS category [" + category + "]"),
                 reading.spelling())) {
        return true;
      }
    }
  }
  for (const HomographDefinition& reading : readings) {
    if (reading.is_default() &&
        select(reading, "] to default: [" + reading.wordid() + "]", reading.spelling())) {
      return true;
    }
  }
  LOG(WARNING) << "No default set for homograph [" << token->spelling() << "]";
  return select(readings[0], to_id(readings[0], "]"), readings[0].spelling());
}

}  // namespace speech::tts
