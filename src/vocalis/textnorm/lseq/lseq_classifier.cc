#include "vocalis/textnorm/lseq/lseq_classifier.h"

#include <re2/re2.h>

#include <limits>

#include "base/logging.h"
#include "base/numbers.h"
#include "base/rune.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/framework/text/portable_text.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

constexpr char kAbstractify[] = "ABSTRACTIFY";
constexpr char kHashFunction[] = "TextHash32";
constexpr char kRunPattern[] = "(A+)(L*)|(L+)(A*)";
constexpr int kFeatureWidths[] = {5, 4, 3, 2};

// The characters of a UTF-8 text; a bad byte counts as one character.
std::vector<std::string> Characters(const std::string& text) {
  std::vector<std::string> characters;
  for (size_t i = 0; i < text.size();) {
    Rune rune;
    int length = charntorune(&rune, text.data() + i, static_cast<int>(text.size() - i));
    if (length <= 0) length = 1;
    characters.push_back(text.substr(i, length));
    i += length;
  }
  return characters;
}

std::string Join(const std::vector<std::string>& characters, size_t start, size_t width) {
  std::string text;
  for (size_t i = start; i < start + width; ++i) text += characters[i];
  return text;
}

// All A, all L, then L^i A^(n-i) and A^i L^(n-i) for i from 1.
std::vector<std::string> CandidateTaggings(size_t n) {
  std::vector<std::string> taggings;
  for (size_t i = 0; i < n; ++i) {
    taggings.push_back(std::string(i, 'L') + std::string(n - i, 'A'));
    taggings.push_back(std::string(i, 'A') + std::string(n - i, 'L'));
  }
  return taggings;
}

bool HasAsciiDigit(const std::string& text) {
  for (const char c : text) {
    if (base::IsAsciiDigit(c)) return true;
  }
  return false;
}

}  // namespace

void LseqFeatureExtractor::Init(const GrmAlgorithm* algorithm, const Lexicon* lexicon) {
  algorithm_ = algorithm;
  lexicon_ = lexicon;
}

bool LseqFeatureExtractor::Extract(const std::string& word, const std::string& tagging,
                                   std::vector<std::string>* features) const {
  features->clear();
  const std::vector<std::string> padded_word = Characters("#" + word + "#");
  const std::vector<std::string> padded_tagging = Characters("#" + tagging + "#");
  const size_t m = padded_word.size();
  if (padded_tagging.size() != m) {
    LOG(ERROR) << "Size mismatch between utf8_word [" << m << "] and utf8_tagging ["
               << padded_tagging.size() << "].";
    return false;
  }
  std::string abstraction;
  if (!algorithm_->RewriteString(kAbstractify, word, &abstraction, nullptr)) return false;
  const std::vector<std::string> padded_abstraction = Characters("#" + abstraction + "#");
  if (padded_abstraction.size() != m) {
    LOG(ERROR) << "Size mismatch between utf8_word [" << m << "] and utf8_abstract ["
               << padded_abstraction.size() << "].";
    return false;
  }
  for (size_t i = 0; i < m; ++i) {
    for (const int width : kFeatureWidths) {
      if (i + width > m) continue;
      const std::string tags = Join(padded_tagging, i, width);
      features->push_back(Join(padded_word, i, width) + ":" + tags);
      features->push_back(Join(padded_abstraction, i, width) + ":" + tags);
    }
  }
  features->push_back("len:" + std::to_string(m - 2));
  std::string word_part;
  const std::vector<std::string> characters = Characters(word);
  for (size_t i = 0; i < characters.size(); ++i) {
    if (tagging[i] == 'A') word_part += characters[i];
  }
  if (!word_part.empty() && word_part != word) {
    features->push_back(lexicon_ && lexicon_->HasSpelling(word_part) ? "aswdindict:1"
                                                                     : "aswdindict:0");
  }
  return true;
}

bool LinearLseqRanker::Setup(const GrmAlgorithm* algorithm, const Lexicon* lexicon) {
  if (!algorithm || !lexicon) return false;
  extractor_.Init(algorithm, lexicon);
  return true;
}

bool LinearLseqRanker::LoadModel(const CompactRankerModel& model) {
  weights_.assign(model.weight().begin(), model.weight().end());
  if (model.hash_function() != kHashFunction) {
    LOG(ERROR) << "Unknown hash function: " << model.hash_function();
    return false;
  }
  return true;
}

float LinearLseqRanker::Score(const std::vector<std::string>& features) const {
  // A model without weights scores every tagging 0 rather than take a remainder by zero.
  if (weights_.empty()) return 0;
  float score = 0;
  for (const std::string& feature : features) {
    score += weights_[TextHash32(feature.data(), feature.size()) % weights_.size()];
  }
  return score;
}

std::string LinearLseqRanker::Tag(const std::string& word, float* score) const {
  std::string best;
  float best_score = std::numeric_limits<float>::lowest();
  std::vector<std::string> features;
  for (const std::string& tagging : CandidateTaggings(Characters(word).size())) {
    if (!extractor_.Extract(word, tagging, &features)) {
      *score = 0;
      return "";
    }
    const float candidate = Score(features);
    // Only a score above the lowest float counts: a model whose scores are all NaN, or no higher
    // than that, tags nothing, and the word is left as it was.
    if (candidate > best_score) {
      best = tagging;
      best_score = candidate;
    }
  }
  *score = best.empty() ? 0 : best_score;
  return best;
}

bool LseqClassifier::Init(const CompactRankerModel& model, const std::string& language,
                          const Lexicon* lexicon, const GrmManager* manager) {
  SetRequiredRule(kAbstractify);
  SetGrmManager(manager);
  if (!GrmAlgorithm::Init()) return false;
  if (!ranker_.Setup(this, lexicon)) {
    LOG(ERROR) << "Failed to setup LinearLseqRanker.";
    return false;
  }
  if (!ranker_.LoadModel(model)) {
    LOG(ERROR) << "Failed to load model for LinearLseqRanker.";
    return false;
  }
  language_ = language;
  lexicon_ = lexicon;
  return true;
}

bool LseqClassifier::ClassifyLetterSequence(const std::string& word, Classification* result) const {
  *result = Classification();
  result->tagging = ranker_.Tag(word, &result->score);
  if (result->tagging.empty()) return false;
  const std::vector<std::string> characters = Characters(word);
  if (result->tagging.size() != characters.size()) {
    LOG(ERROR) << "Mismatching tagging size: " << word << " vs. " << result->tagging;
    return false;
  }
  static const RE2 runs(kRunPattern);
  std::string groups[4];
  if (!RE2::FullMatch(result->tagging, runs, &groups[0], &groups[1], &groups[2], &groups[3])) {
    LOG(ERROR) << "Unknown tagging format: " << result->tagging;
    return false;
  }
  const size_t first = groups[0].empty() ? groups[2].size() : groups[0].size();
  result->first_run = Join(characters, 0, first);
  result->second_run = Join(characters, first, characters.size() - first);
  return true;
}

void LseqClassifier::NormalizeLetterSequence(const Classification& classification, bool spaced,
                                             std::string* word) const {
  if ((lexicon_ && lexicon_->HasSpelling(*word)) || HasAsciiDigit(*word)) return;
  const size_t split = std::min(classification.first_run.size(), word->size());
  auto letters = [spaced](const std::string& part) {
    const std::string upper = Utf8ToUpper(part);
    if (!spaced || upper.empty()) return upper;
    std::string out = " ";
    for (const std::string& c : Characters(upper)) out += c + " ";
    return out;
  };
  const bool word_first = !classification.tagging.empty() && classification.tagging[0] == 'A';
  const std::string head = word->substr(0, split);
  const std::string tail = word->substr(split);
  std::string result =
      word_first ? Utf8ToLower(head) + letters(tail) : letters(head) + Utf8ToLower(tail);
  base::StripWhitespace(&result);
  *word = result;
}

void LseqClassifier::UpdateExlToken(int index, const Classification& c, Utterance* utterance,
                                    TextnormDiagnostics* record) const {
  if (c.tagging.empty()) return;
  Token* token = utterance->mutable_linguistic()->mutable_tokens(index);
  token->clear_letters();
  auto make_letters = [](Token* t) {
    t->set_letters(t->name());
    t->clear_spelling();
    t->set_type(Token::SEMIOTIC_CLASS);
  };
  if (c.tagging.find('L') == std::string::npos) {
    CodeDiagnostic(name(), record)
        << "Classifying token [" << *token << "] as ASWD, Score: " << base::FloatToString(c.score);
    return;
  }
  if (c.tagging.find('A') == std::string::npos) {
    make_letters(token);
    CodeDiagnostic(name(), record)
        << "Classifying token [" << *token << "] as LSEQ, setting its type to SEMIOTIC_CLASS."
        << " Score: " << base::FloatToString(c.score);
    return;
  }
  const Token old = *token;
  LinguisticStructureHelper helper(utterance);
  Token* next = helper.InsertTokenAfter(index);
  if (next == nullptr) return;
  token = utterance->mutable_linguistic()->mutable_tokens(index);
  token->set_name(c.first_run);
  next->set_name(c.second_run);
  const bool letters_first = c.tagging[0] == 'L';
  Token* letters = letters_first ? token : next;
  Token* word = letters_first ? next : token;
  make_letters(letters);
  if (lexicon_) SetTokenTypeFromLexicon(*lexicon_, word);
  if (old.has_end_index()) {
    const uint32_t end = old.end_index();
    const uint32_t tail = c.second_run.size();
    next->set_end_index(end);
    next->set_start_index(end - tail + 1);
    token->set_end_index(end - tail);
  }
  if (old.links().has_parent()) next->mutable_links()->set_parent(old.links().parent());
  CodeDiagnostic(name(), record) << "Splitting token [" << old << "] into [" << c.first_run
                                 << "] and [" << c.second_run << "] resulting in [" << *token
                                 << "] and [" << *next << "]."
                                 << " Score: " << base::FloatToString(c.score);
}

void LseqClassifier::NormalizeTelephone(Token* token, TextnormDiagnostics* record) const {
  const std::string before = ProtoToTextString(token->telephone());
  float score = 0;
  for (std::string& part : *token->mutable_telephone()->mutable_number_part()) {
    const std::string lower = Utf8ToLower(part);
    Classification c;
    if (!ClassifyLetterSequence(lower, &c)) continue;
    score = c.score;
    std::string normalized = lower;
    NormalizeLetterSequence(c, false, &normalized);
    part = normalized;
  }
  CodeDiagnostic(name(), record) << "Normalized telephone [" << before << "] to ["
                                 << ProtoToTextString(token->telephone()) << "]";
  CodeDiagnostic(name(), record) << "with score " << base::FloatToString(score);
}

void LseqClassifier::NormalizeDomain(Token* token, TextnormDiagnostics* record) const {
  const std::string before = token->electronic().domain();
  std::vector<std::string> labels;
  for (size_t start = 0;;) {
    const size_t dot = before.find('.', start);
    labels.push_back(
        before.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
    if (dot == std::string::npos) break;
    start = dot + 1;
  }
  float score = 0;
  for (size_t i = 0; i + 1 < labels.size(); ++i) {
    const std::string lower = Utf8ToLower(labels[i]);
    Classification c;
    if (lower == "www" || !ClassifyLetterSequence(lower, &c)) continue;
    score = c.score;
    std::string normalized = lower;
    NormalizeLetterSequence(c, true, &normalized);
    labels[i] = normalized;
  }
  std::string after;
  for (size_t i = 0; i < labels.size(); ++i) after += (i ? "." : "") + labels[i];
  token->mutable_electronic()->set_domain(after);
  CodeDiagnostic(name(), record) << "Normalized electronic [" << before << "] to [" << after << "]";
  CodeDiagnostic(name(), record) << " with score " << base::FloatToString(score);
}

bool LseqClassifier::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  for (int i = utterance->linguistic().tokens_size() - 1; i >= 0; --i) {
    Token* token = utterance->mutable_linguistic()->mutable_tokens(i);
    if (token->type() == Token::EXL && !token->spelling().empty()) {
      Classification c;
      if (ClassifyLetterSequence(token->spelling(), &c)) UpdateExlToken(i, c, utterance, record);
      continue;
    }
    if (token->type() != Token::SEMIOTIC_CLASS) continue;
    if (token->has_telephone()) {
      NormalizeTelephone(token, record);
    } else if (language_ == "en" && token->has_electronic() && token->electronic().has_domain()) {
      NormalizeDomain(token, record);
    }
  }
  return true;
}

}  // namespace speech::tts
