#include "vocalis/japanese/tokenizer/classify_grm.h"

#include <algorithm>
#include <string>
#include <vector>

#include "base/logging.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/protobuf_parser.h"

namespace speech::tts::japanese {
namespace {

constexpr char kClassifyRule[] = "CLASSIFY";
constexpr int kWidestWindow = 3;

// The names of tokens [first, end) as the grammar reads them; false when a name is empty or a
// token before the last already has a type.
bool BuildChunk(const Utterance& utterance, int first, int end, std::string* chunk) {
  chunk->clear();
  for (int t = first; t < end; ++t) {
    const Token& token = utterance.linguistic().tokens(t);
    if (token.name().empty() || (t + 1 < end && token.has_type())) return false;
    *chunk += token.name();
    if (token.next_space()) *chunk += ' ';
  }
  return true;
}

}  // namespace

bool ClassifyGrm::Init(const GrmManager* manager, const Phonology* phonology,
                       const Lexicon* lexicon) {
  SetRequiredRule(kClassifyRule);
  SetGrmManager(manager);
  if (!GrmAlgorithm::Init()) return false;
  phonology_ = phonology;
  lexicon_ = lexicon;
  return true;
}

bool ClassifyGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  const int count = utterance->linguistic().tokens_size();
  for (int i = 0; i < count;) {
    Token* token = utterance->mutable_linguistic()->mutable_tokens(i);
    if (token->has_type()) {
      ++i;
      continue;
    }
    const int width = ClassifyWindow(i, utterance, record);
    if (width < 0) return false;
    if (width == 0) {
      TypeFromLexicon(token, record);
      ++i;
    } else {
      i += width;
    }
  }
  return true;
}

int ClassifyGrm::ClassifyWindow(int first, Utterance* utterance,
                                TextnormDiagnostics* record) const {
  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  for (int end = std::min(first + kWidestWindow, tokens->size()); end > first; --end) {
    std::string chunk;
    if (!BuildChunk(*utterance, first, end, &chunk)) continue;
    nlp_fst::StdVectorFst input;
    if (!CompileString(chunk, &input)) {
      LOG(ERROR) << "Failed to compile chunk [" << chunk << "] into FST";
      return -1;
    }
    nlp_fst::StdVectorFst output;
    if (!RewriteFst(kClassifyRule, input, &output, record)) continue;
    nlp_fst::StdVectorFst best;
    nlp_fst::ShortestPath(output, &best);
    Token* token = &(*tokens)[first];
    if (!ProtobufParser(best).ParseMessage(token)) {
      LOG(ERROR) << "Failed to parse token generated from [" << chunk << "] using grammar ["
                 << kClassifyRule << "]";
      return -1;
    }
    token->set_type(Token::SEMIOTIC_CLASS);
    token->set_skip(false);
    for (int t = first + 1; t < end; ++t) {
      (*tokens)[t].set_type(Token::SEMIOTIC_CLASS);
      (*tokens)[t].set_skip(true);
    }
    return end - first;
  }
  return 0;
}

void ClassifyGrm::TypeFromLexicon(Token* token, TextnormDiagnostics* record) const {
  const std::string& text = token->name();
  std::vector<LexicalWord> entries;
  lexicon_->GetWordsFromSpelling(text, &entries);
  if (entries.size() == 1) {
    token->set_type(Token::WORD);
    token->set_spelling(text);
    token->set_wordid(entries[0].GetId());
  } else if (entries.size() > 1) {
    token->set_type(Token::HOMOGRAPH);
    token->set_spelling(text);
  } else if (phonology_->GetSpellingRegex().Matches(text)) {
    token->set_type(Token::EXL);
    token->set_spelling(text);
  } else {
    token->set_type(Token::SEMIOTIC_CLASS);
    token->set_verbatim(text);
    token->set_skip(false);
  }
  CodeDiagnostic(name(), record) << "Adding token not recognized as semiotic class [" << *token
                                 << "].";
}

}  // namespace speech::tts::japanese
