#include "vocalis/textnorm/rewrite/rewrite_grm.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/engine/text/normalization.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

constexpr char kRewrite[] = "REWRITE";
constexpr char kTransliterate[] = "TRANS";

bool IsLowerLatin(const std::string& text) {
  for (const char c : text) {
    if (!base::IsAsciiLower(c)) return false;
  }
  return true;
}

}  // namespace

bool RewriteGrm::Init(const TextnormParams& params, const GrmManager* manager) {
  SetGrmManager(manager);
  SetRequiredRule(kRewrite);
  normalize_to_nfc_ = params.normalize_to_nfc();
  return GrmAlgorithm::Init();
}

bool RewriteGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  for (Say& say : *utterance->mutable_sentence()->mutable_say()) {
    if (!say.has_text()) continue;
    std::string text = say.text();
    // A text that cannot be normalised is rewritten as it stands rather than lost.
    std::string normalized;
    if (normalize_to_nfc_ && NormalizeNfc(text, &normalized) && normalized != text) {
      CodeDiagnostic(name(), record) << "Normalized [" << text << "] to [" << normalized << "]";
      text = normalized;
    }
    std::string output;
    if (RewriteString(kRewrite, text, &output, record)) {
      base::StripWhitespace(&output);
      say.set_text(output);
    } else {
      LOG(WARNING) << "Failed to rewrite input: [" << say.text() << "]";
    }
  }
  return true;
}

bool TransliterateGrm::Init(const TextnormParams& params, const Lexicon* lexicon,
                            const GrmManager* manager) {
  lexicon_ = lexicon;
  rules_.clear();
  for (const FstRule& rule : params.translit_rule()) rules_.push_back(rule.name());
  if (rules_.empty()) rules_.push_back(kTransliterate);
  SetGrmManager(manager);
  SetRequiredRule(kTransliterate);
  return GrmAlgorithm::Init();
}

bool TransliterateGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (lexicon_ == nullptr) {
    LOG(ERROR) << "No lexicon supplied!";
    return false;
  }
  for (Word& word : *structure->mutable_words()) {
    if (word.type() != Word::EXL || word.spelling().size() <= 1 || !IsLowerLatin(word.spelling())) {
      continue;
    }
    std::string output;
    if (!Transliterate(word.spelling(), &output, record)) continue;
    word.set_spelling(output);
    SetWordTypeFromLexicon(*lexicon_, &word);
  }
  return true;
}

bool TransliterateGrm::Transliterate(const std::string& text, std::string* output,
                                     TextnormDiagnostics* record) const {
  const auto failed = [&text](const std::string& rule) {
    LOG(ERROR) << "Failed to rewrite \"" << text << "\" using rule \"" << rule << "\"!";
    return false;
  };
  std::string result;
  if (rules_.size() == 1) {
    if (!RewriteString(rules_[0], text, &result, record)) return failed(rules_[0]);
  } else {
    nlp_fst::StdVectorFst acceptor;
    CompileString(text, &acceptor);
    for (const std::string& rule : rules_) {
      nlp_fst::StdVectorFst rewritten;
      if (!RewriteFst(rule, acceptor, &rewritten, record)) return failed(rule);
      acceptor = std::move(rewritten);
    }
    if (!PrintOutput(acceptor, &result)) {
      LOG(ERROR) << "Could not print stringified fst!";
      return false;
    }
  }
  return NormalizeNfc(result, output);
}

}  // namespace speech::tts
