#include "vocalis/japanese/tokenizer/tokenizer_grm.h"

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/engine/utterance/word_classes.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/japanese/kiru/text_util.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/protobuf_parser.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts::japanese {
namespace {

constexpr char kTokenizeRule[] = "TOKENIZE";

void AddBoundaryToken(Utterance* utterance) {
  Token* token = LinguisticStructureHelper(utterance).AppendTokenWithoutLinks();
  token->set_name("");
  token->set_type(Token::PUNCT);
  token->set_phrase_break(true);
}

bool HasText(const Say& say) { return say.has_text() || say.has_verbal_info(); }

InputText MakeInput(const Say& say, int index) {
  InputText input;
  input.set_say_index(index);
  if (say.has_text()) {
    input.set_text(say.text());
  } else {
    input.set_text(say.verbal_info().text());
    input.set_pronunciation(kiru::KatakanaToHiragana(say.verbal_info().pronunciation()));
  }
  return input;
}

}  // namespace

bool TokenizerGrm::Init(const GrmManager* manager) {
  SetRequiredRule(kTokenizeRule);
  SetGrmManager(manager);
  return GrmAlgorithm::Init();
}

bool TokenizerGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  AddBoundaryToken(utterance);
  const Sentence& sentence = utterance->sentence();
  bool verbal = false;
  for (const Say& say : sentence.say()) verbal = verbal || say.has_verbal_info();
  // With a verbal reading anywhere, neighbouring texts are segmented together so that the reading
  // can constrain the words around it; otherwise every text stands alone.
  std::vector<InputText> pending;
  for (int i = 0; i < sentence.say_size(); ++i) {
    if (!HasText(sentence.say(i))) {
      if (!AddSayTokens(i, utterance, record)) return false;
      continue;
    }
    pending.push_back(MakeInput(sentence.say(i), i));
    const bool last = i + 1 == sentence.say_size();
    if (!verbal || last || !HasText(sentence.say(i + 1))) {
      if (!TokenizeInputs(pending, utterance, record)) return false;
      pending.clear();
    }
  }
  AddBoundaryToken(utterance);
  return true;
}

bool TokenizerGrm::AddSayTokens(int say_index, Utterance* utterance,
                                TextnormDiagnostics* record) const {
  const Say& say = utterance->sentence().say(say_index);
  const int first_new = utterance->linguistic().tokens_size();
  LinguisticStructureHelper helper(utterance);
  if (say.has_words()) {
    for (const std::string& piece : base::Split(say.words(), base::ByChar{' '}, base::kSkipEmpty)) {
      Token* token = helper.AppendTokenWithoutLinks();
      token->set_type(Token::WORD);
      token->set_wordid(piece);
    }
  } else if (say.word_sequence_size() > 0) {
    for (const MarkupWord& word : say.word_sequence()) {
      Token* token = helper.AppendTokenWithoutLinks();
      token->set_type(Token::WORD);
      token->set_wordid(word.id());
      token->set_variant(word.variant());
    }
  } else if (say.has_pause()) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_wordid(kSilenceId);
    token->set_type(Token::PUNCT);
    token->set_pause_duration(say.pause());
  } else {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_type(Token::SEMIOTIC_CLASS);
    if (!ConvertSayToToken(nullptr, say, token)) return false;
  }
  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  for (int t = first_new; t < tokens->size(); ++t) SetParent(&(*tokens)[t], say_index);
  if (record != nullptr) {
    CodeDiagnostic line(name(), record);
    line << "Tokenized say [" << ProtoToTextString(say) << "] into tokens [";
    for (int t = first_new; t < tokens->size(); ++t) line << (*tokens)[t] << "] ";
  }
  return true;
}

bool TokenizerGrm::TokenizeInputs(const std::vector<InputText>& inputs, Utterance* utterance,
                                  TextnormDiagnostics* record) const {
  for (const InputText& input : inputs) {
    nlp_fst::StdVectorFst text;
    if (!CompileString(input.text(), &text)) {
      LOG(ERROR) << "Failed to compile input into FST: [" << input.text() << "]";
      return false;
    }
    nlp_fst::StdVectorFst tokenized;
    if (!RewriteFst(kTokenizeRule, text, &tokenized, record)) {
      LOG(ERROR) << "Failed to tokenize input: [" << input.text() << "]";
      return false;
    }
    nlp_fst::StdVectorFst best;
    nlp_fst::ShortestPath(tokenized, &best);
    if (!ProtobufParser(best).ParseTokens(utterance, true, false)) return false;
  }
  return true;
}

}  // namespace speech::tts::japanese
