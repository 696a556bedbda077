#include "vocalis/modules/tokenize/tokenize_and_classify_grm.h"

#include "base/split.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/lexicon/stress/spelling_stress.h"
#include "vocalis/modules/controller/utterance_converters.h"
#include "vocalis/textnorm/base/lookahead_rules.h"
#include "vocalis/textnorm/tokens/protobuf_parser.h"

namespace speech::fenra {
namespace {

constexpr char kDefaultRule[] = "TOKENIZE_AND_CLASSIFY";
constexpr char kSilence[] = "sil";
constexpr int kPrimaryStress = 1;

void AddPhraseBreak(ModuleUtterance* utterance) {
  Token* token = utterance->AddToken();
  token->set_type(Token::PUNCT);
  token->set_name("");
  token->set_phrase_break(true);
}

// Whether one of the entry's pronunciations, in variant order, has primary stress on the
// syllable.
bool StressedOn(const tts::LexicalWord& entry, int syllable) {
  for (const auto& [variant, pronunciation] : entry.pronunciations()) {
    if (syllable < pronunciation.NumSyllables() &&
        pronunciation.GetSyllableStress(syllable) == kPrimaryStress) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool TokenizeAndClassifyGrm::Setup(tts::GrmManager* manager, bool borrowed,
                                   const tts::TextnormParams& params,
                                   const tts::PhonologyDefinitions& definitions,
                                   const tts::Lexicon* lexicon) {
  SetGrammarManager(manager, borrowed);
  rule_core_.SetGrmManager(grammar_manager());
  SetRuleName(kDefaultRule);
  if (!Check()) return false;
  rules_.clear();
  for (const tts::FstRule& rule : params.tokenization_rule()) {
    if (!CheckRule(rule.name()) || !AddRule(rule.name())) return false;
  }
  if (params.tokenization_rule_size() == 0 && !AddRule(kDefaultRule)) return false;
  lexicon_ = lexicon;
  definitions_ = definitions;
  return true;
}

bool TokenizeAndClassifyGrm::AddRule(const std::string& name) {
  const nlp_fst::StdFst* fst = grammar_manager()->GetFst(name);
  if (fst == nullptr) {
    FENRA_LOG_ERROR("TokenizeAndClassifyGrm: Missing FST %s.", name.c_str());
    return false;
  }
  const bool lookahead = tts::IsInputLookAheadRule(*fst);
  if (lookahead) {
    std::unique_ptr<const nlp_fst::StdFst> converted = tts::ConvertLookAheadRule(*fst);
    if (converted == nullptr) {
      FENRA_LOG_ERROR("Failed to expand FST - its type is not known.");
      return false;
    }
    grammar_manager()->SetFst(name, std::move(converted));
  }
  rules_.push_back({name, lookahead});
  return true;
}

bool TokenizeAndClassifyGrm::Process(ModuleUtterance* utterance) const {
  AddPhraseBreak(utterance);
  const tts::Sentence& sentence = utterance->message().input();
  for (int i = 0; i < sentence.say_size(); ++i) {
    if (!ProcessSay(sentence.say(i), i, utterance)) return false;
  }
  AddPhraseBreak(utterance);
  if (definitions_.has_spelling_stress_mark()) ResolveStressMarks(utterance);
  if (FenraLogEnabled(kFenraDebug)) {
    FENRA_LOG_DEBUG("Tokenize: Tokens\n%s\n\n", TokensDump(utterance->message()).c_str());
  }
  return true;
}

bool TokenizeAndClassifyGrm::Tokenize(ModuleUtterance* utterance, const std::string& text) const {
  if (text.empty()) return true;
  nlp_fst::StdVectorFst path;
  tts::CompileBytes(text, &path);
  for (const Rule& rule : rules_) {
    // A text that its rule cannot renumber is reported as that alone, not as rejected too.
    const nlp_fst::StdFst* fst = grammar_manager()->GetFst(rule.name);
    if (rule.lookahead && fst != nullptr && !tts::RelabelForLookAhead(*fst, &path)) {
      FENRA_LOG_ERROR("Failed to relabel input FST (unknown type: %s).", fst->Type().c_str());
      return false;
    }
    nlp_fst::StdVectorFst lattice;
    if (!rule_core_.ApplyRule(rule.name, tts::GrmCore::Relabel::kNone, path, &lattice, nullptr)) {
      FENRA_LOG_ERROR("Failed to tokenize input: [%s]", text.c_str());
      return false;
    }
    nlp_fst::ShortestPath(lattice, &path);
  }
  tts::ProtobufParser parser(path, tts::ProtobufParser::Values::kLeading);
  if (!parser.ParseTokens(utterance->message().mutable_tokens(), true, true)) {
    FENRA_LOG_ERROR("Error in reading token string.");
    return false;
  }
  return true;
}

bool TokenizeAndClassifyGrm::ProcessSay(const tts::Say& say, int index,
                                        ModuleUtterance* utterance) const {
  const int first = utterance->message().tokens_size();
  if (say.has_text() || say.has_address()) {
    const std::string text =
        say.has_text() ? say.text() : "address { " + tts::ProtoToTextString(say.address()) + " }";
    if (!Tokenize(utterance, text)) return false;
    ClassifyNewTokens(first, utterance);
  } else if (say.has_words()) {
    for (const std::string& id : base::Split(say.words(), base::ByChar{' '}, base::kSkipEmpty)) {
      if (!AddMarkupWord(id, "", utterance)) return false;
    }
  } else if (say.word_sequence_size() == 0 && say.has_pause()) {
    Token* token = utterance->AddToken();
    token->set_wordid(kSilence);
    token->set_type(Token::PUNCT);
    token->set_pause_duration(say.pause());
  } else if (say.word_sequence_size() == 0) {
    Token* token = utterance->AddToken();
    token->set_type(Token::SEMIOTIC_CLASS);
    if (!ConvertSayToToken(say, token)) return false;
  } else {
    for (const tts::MarkupWord& word : say.word_sequence()) {
      if (!AddMarkupWord(word.id(), word.variant(), utterance)) return false;
    }
  }
  for (int t = first; t < utterance->message().tokens_size(); ++t) {
    Token* token = utterance->token(t);
    token->set_parent(index);
    if (say.has_voicemod()) token->mutable_voice_mod()->MergeFrom(say.voicemod());
  }
  return true;
}

bool TokenizeAndClassifyGrm::AddMarkupWord(const std::string& id, const std::string& variant,
                                           ModuleUtterance* utterance) const {
  const tts::Lexicon* known_by = nullptr;
  if (lexicon_->HasWord(id)) {
    known_by = lexicon_;
  } else if (utterance->user_lexicon().HasWord(id)) {
    known_by = &utterance->user_lexicon();
  } else {
    FENRA_LOG_ERROR("Wordid %s (specified via markup) not in lexicon", id.c_str());
    return false;
  }
  Token* token = utterance->AddToken();
  token->set_wordid(id);
  token->set_type(Token::WORD);
  if (variant.empty()) return true;
  tts::LexicalWord entry;
  if (!known_by->GetWord(id, &entry)) return false;
  if (!entry.HasPronunciation(variant)) {
    FENRA_LOG_ERROR("Variant %s of word %s (from markup) not in lexicon", variant.c_str(),
                    id.c_str());
    return false;
  }
  token->set_variant(variant);
  return true;
}

void TokenizeAndClassifyGrm::ClassifyNewTokens(int first, ModuleUtterance* utterance) const {
  for (int t = first; t < utterance->message().tokens_size(); ++t) {
    Token* token = utterance->token(t);
    if (!token->has_name() && !token->has_type()) token->set_type(Token::SEMIOTIC_CLASS);
    if (token->has_letters() || token->has_verbatim()) {
      const std::string text = token->has_letters() ? token->letters() : token->verbatim();
      if (lexicon_->HasSpelling(tts::Utf8ToLower(text))) {
        token->set_name(text);
        token->clear_letters();
        token->clear_verbatim();
        ClassifyAsWord(token);
      }
    } else if (!token->has_type()) {
      ClassifyAsWord(token);
    }
  }
}

void TokenizeAndClassifyGrm::ClassifyAsWord(Token* token) const {
  token->set_spelling(tts::Utf8ToLower(token->name()));
  std::vector<tts::LexicalWord> entries;
  lexicon_->GetWordsFromSpelling(token->spelling(), &entries);
  if (entries.empty()) {
    token->set_type(Token::EXL);
  } else if (entries.size() == 1) {
    token->set_type(Token::WORD);
    token->set_wordid(entries.front().GetId());
  } else {
    token->set_type(Token::HOMOGRAPH);
  }
}

void TokenizeAndClassifyGrm::ResolveStressMarks(ModuleUtterance* utterance) const {
  const std::string& mark = definitions_.spelling_stress_mark();
  for (Token& token : *utterance->message().mutable_tokens()) {
    if (!token.has_spelling()) continue;
    const std::string& spelling = token.spelling();
    if (spelling.size() < mark.size() || token.type() != Token::EXL ||
        (!mark.empty() && spelling.find(mark) == std::string::npos)) {
      continue;
    }
    std::string vowel;
    int syllable;
    if (tts::GetStressedVowel(definitions_, spelling, &vowel, &syllable)) {
      std::string unmarked = spelling;
      if (!mark.empty()) unmarked.erase(unmarked.find(mark), mark.size());
      std::vector<tts::LexicalWord> entries;
      lexicon_->GetWordsFromSpelling(unmarked, &entries);
      for (const tts::LexicalWord& entry : entries) {
        if (!StressedOn(entry, syllable)) continue;
        token.set_wordid(entry.GetId());
        token.set_type(Token::WORD);
        break;
      }
    }
    if (token.type() == Token::EXL) token.set_spelling_with_stress(token.spelling());
  }
}

}  // namespace speech::fenra
