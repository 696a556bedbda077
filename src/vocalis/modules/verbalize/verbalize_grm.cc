#include "vocalis/modules/verbalize/verbalize_grm.h"

#include "base/split.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/textnorm/tokens/number_factorizer.h"
#include "vocalis/textnorm/tokens/protobuf_serializer.h"

namespace speech::fenra {
namespace {

using google::protobuf::FieldDescriptor;

constexpr char kAll[] = "ALL";
constexpr char kRedup[] = "REDUP";
constexpr char kParens[] = "PARENS";
constexpr char kSilence[] = "sil";
constexpr char kNamedPausePrefix[] = "sil|";

// The classes that the sentence's style may set, by the same name in Style and in Token.
constexpr const char* kStyled[] = {"fraction", "time", "measure", "telephone", "date", "money"};

// The classes that may be duplicated, in the order in which the first present one is taken.
constexpr const char* kDuplicable[] = {"date",  "decimal", "fraction", "measure",
                                       "money", "ordinal", "time"};

struct DefaultPause {
  const char* name;
  float duration;  // In seconds.
  Token::PauseLength length;
};
constexpr DefaultPause kDefaultPauses[] = {{"short", 0.05f, Token::PAUSE_SHORT},
                                           {"medium", 0.08f, Token::PAUSE_MEDIUM},
                                           {"long", 0.19f, Token::PAUSE_LONG},
                                           {"none", 0.0f, Token::PAUSE_NONE}};

void ApplyStyle(const tts::Style& style, Token* token) {
  const google::protobuf::Reflection* style_reflection = style.GetReflection();
  const google::protobuf::Reflection* token_reflection = token->GetReflection();
  for (const char* name : kStyled) {
    const FieldDescriptor* style_field = tts::Style::descriptor()->FindFieldByName(name);
    const FieldDescriptor* class_field = Token::descriptor()->FindFieldByName(name);
    if (!style_reflection->HasField(style, style_field) ||
        !token_reflection->HasField(*token, class_field)) {
      continue;
    }
    google::protobuf::Message* value = token_reflection->MutableMessage(token, class_field);
    value->GetReflection()->SetInt32(value, value->GetDescriptor()->FindFieldByName("style"),
                                     style_reflection->GetInt32(style, style_field));
  }
}

// What the rules are not to see of a token.
void ClearForRules(Token* copy) {
  if (copy->type() != Token::WORD_NEEDS_VERBALIZATION) copy->clear_name();
  copy->clear_parent();
  copy->clear_first_daughter();
  copy->clear_last_daughter();
  copy->clear_skip();
  copy->clear_next_space();
  copy->clear_type();
  copy->clear_phrase_break();
  copy->clear_start_index();
  copy->clear_end_index();
  copy->clear_user_features();
  copy->clear_voice_mod();
  copy->clear_syntax();
  copy->clear_spelling();
  copy->clear_wordid();
}

// Moves the first duplicable class that the set names and the copy has into its duplicator, twice.
void Duplicate(const std::set<std::string>& duplicated, Token* copy) {
  const google::protobuf::Reflection* reflection = copy->GetReflection();
  for (const char* name : kDuplicable) {
    const FieldDescriptor* field = Token::descriptor()->FindFieldByName(name);
    if (duplicated.count(name) == 0 || !reflection->HasField(*copy, field)) continue;
    tts::Duplicator* duplicator = copy->mutable_duplicator();
    const FieldDescriptor* list = tts::Duplicator::descriptor()->FindFieldByName(name);
    for (int i = 0; i < 2; ++i) {
      duplicator->GetReflection()
          ->AddMessage(duplicator, list)
          ->CopyFrom(reflection->GetMessage(*copy, field));
    }
    reflection->ClearField(copy, field);
    FENRA_LOG_DEBUG("Duplicated semiotic class of type %s in code.", name);
    return;
  }
}

}  // namespace

bool VerbalizeGrm::Setup(tts::GrmManager* manager, bool borrowed, const tts::TextnormParams& params,
                         const tts::Phonology* phonology, const tts::Lexicon* lexicon) {
  SetRuleName(kAll);
  SetGrammarManager(manager, borrowed);
  if (!Check()) return false;
  lexicon_ = lexicon;
  phonology_ = phonology;
  const tts::PhonologyDefinitions& definitions = phonology->GetDefinitions();
  variant_prefix_ = definitions.language() + "-" + definitions.region() + ".";
  default_variant_ = variant_prefix_ + "0";

  factorization_ = 0;
  for (const std::string& name : params.number_factorization()) {
    const unsigned bit = tts::ParseFactorizationScheme(name);
    if (bit == 0) {
      FENRA_LOG_ERROR("Unknown number factorization: %s", name.c_str());
      return false;
    }
    factorization_ |= bit;
  }

  rules_.assign(params.verbalization_rule().begin(), params.verbalization_rule().end());
  for (const tts::FstRule& rule : rules_) {
    if (!CheckRule(rule.name()) || !CheckRuleIfSet(rule.parens()) ||
        !CheckRuleIfSet(rule.redup())) {
      return false;
    }
  }
  if (rules_.empty()) {
    tts::FstRule& rule = rules_.emplace_back();
    rule.set_name(kAll);
    if (HasRule(kRedup)) rule.set_redup(kRedup);
    if (HasRule(kParens)) rule.set_parens(kParens);
  }

  pauses_.assign(params.pause().begin(), params.pause().end());
  if (pauses_.empty()) {
    for (const DefaultPause& default_pause : kDefaultPauses) {
      tts::TextnormParams::Pause& pause = pauses_.emplace_back();
      pause.set_name(default_pause.name);
      pause.set_duration(default_pause.duration);
      pause.set_length(static_cast<tts::Token::PauseLength>(default_pause.length));
    }
  }
  duplicated_ = {params.duplicated_message_types().begin(),
                 params.duplicated_message_types().end()};
  return true;
}

bool VerbalizeGrm::Process(ModuleUtterance* utterance) const {
  UtteranceP& message = utterance->message();
  if (message.input().has_style()) {
    for (Token& token : *message.mutable_tokens()) {
      if (token.type() == Token::SEMIOTIC_CLASS) ApplyStyle(message.input().style(), &token);
    }
  }
  for (int t = 0; t < message.tokens_size(); ++t) {
    if (!AddWordsOfToken(t, utterance)) {
      FENRA_LOG_ERROR("Unable to verbalize token [%s]",
                      tts::ProtoToTextString(message.tokens(t)).c_str());
    }
  }
  if (message.words_size() <= 1 && message.tokens_size() > 0) {
    const int last = message.tokens_size() - 1;
    Word* word = AddWord(last, message.tokens(last).spelling(), utterance);
    word->set_id(kSilence);
    word->set_type(Word::WORD);
  }
  if (message.words_size() > 0) {
    message.mutable_words(0)->clear_pause_length();
    message.mutable_words(message.words_size() - 1)->clear_pause_length();
  }
  return true;
}

bool VerbalizeGrm::AddWordsOfToken(int token_index, ModuleUtterance* utterance) const {
  const Token& token = utterance->message().tokens(token_index);
  switch (token.type()) {
    case Token::PUNCT:
      if (token.has_pause_duration()) {
        AddPause(token_index, token.pause_duration(), utterance);
      } else if (token.phrase_break()) {
        AddPauseOfLength(token_index, Token::PAUSE_MEDIUM, utterance);
      } else if (token.pause_length() != Token::PAUSE_NONE) {
        AddPauseOfLength(token_index, token.pause_length(), utterance);
      }
      return true;
    case Token::SEMIOTIC_CLASS:
    case Token::WORD_NEEDS_VERBALIZATION:
      if (token.skip()) return true;
      if (FenraLogEnabled(kFenraDebug)) {
        FENRA_LOG_DEBUG("Verbalizing: [%s]\n", tts::ProtoToTextString(token).c_str());
      }
      AddVerbalizedWords(token_index, VerbalizeToken(token), utterance);
      return true;
    case Token::WORD: {
      if (!token.has_wordid()) return false;
      Word* word = AddTypedWord(token_index, Word::WORD, utterance);
      word->set_id(token.wordid());
      if (token.has_variant()) {
        word->set_variant(token.variant());
        word->set_variant_forced(true);
      }
      return true;
    }
    case Token::HOMOGRAPH: {
      if (!token.has_spelling()) return false;
      Word* word = AddTypedWord(token_index, Word::HOMOGRAPH, utterance);
      if (token.has_wordid()) word->set_id(token.wordid());
      return true;
    }
    case Token::EXL:
      if (!token.has_spelling()) return false;
      AddTypedWord(token_index, Word::EXL, utterance);
      return true;
  }
  return false;
}

Token VerbalizeGrm::RuleInput(const Token& token) const {
  Token copy = token;
  ClearForRules(&copy);
  if (!duplicated_.empty()) Duplicate(duplicated_, &copy);
  return copy;
}

std::string VerbalizeGrm::VerbalizeToken(const Token& token) const {
  const Token copy = RuleInput(token);
  nlp_fst::StdVectorFst input;
  tts::ProtobufSerializer(copy, &input, factorization_).Serialize();
  const tts::GrmManager& grammar = *grammar_manager();
  for (const tts::FstRule& rule : rules_) {
    if (rule.has_redup()) {
      nlp_fst::StdVectorFst repeated;
      if (grammar.Rewrite(rule.redup(), input, &repeated) && repeated.NumStates() > 0) {
        // The input may also be read as the repeated part said twice.
        nlp_fst::StdVectorFst twice = repeated;
        nlp_fst::Concat(&twice, repeated);
        nlp_fst::Union(&input, twice);
        nlp_fst::RmEpsilon(&input);
        std::string said;
        if (FenraLogEnabled(kFenraDebug) && BestOutputString(twice, &said)) {
          FENRA_LOG_DEBUG("Reduplication successful: %s", said.c_str());
        }
      }
    }
    nlp_fst::StdVectorFst output;
    if (!grammar.Rewrite(rule.name(), input, &output, rule.parens()) || output.NumStates() == 0) {
      const int level = copy.has_verbatim() ? kFenraInfo : kFenraWarning;
      FenraLog(level, "Failure to verbalize in FST %s: for markup [%s] (and permutations)\n",
               rule.name().c_str(), tts::ProtoToTextString(copy).c_str());
      return "";
    }
    input = std::move(output);
  }
  std::string verbalization;
  BestOutputString(input, &verbalization);
  return verbalization;
}

Word* VerbalizeGrm::AddWord(int token_index, const std::string& spelling,
                            ModuleUtterance* utterance) const {
  UtteranceP& message = utterance->message();
  Word* word = utterance->AddWord();
  const int word_index = message.words_size() - 1;
  Token* token = utterance->token(token_index);
  if (!token->has_first_daughter()) token->set_first_daughter(word_index);
  token->set_last_daughter(word_index);
  word->set_parent(token_index);
  if (!spelling.empty()) word->set_spelling(spelling);
  word->set_variant(default_variant_);
  if (token->has_voice_mod()) word->mutable_voice_mod()->MergeFrom(token->voice_mod());
  return word;
}

Word* VerbalizeGrm::AddTypedWord(int token_index, Word::Type type,
                                 ModuleUtterance* utterance) const {
  const Token& token = utterance->message().tokens(token_index);
  Word* word = AddWord(token_index, token.spelling(), utterance);
  word->set_type(type);
  if (token.has_spelling_with_stress())
    word->set_spelling_with_stress(token.spelling_with_stress());
  return word;
}

void VerbalizeGrm::AddPause(int token_index, float duration, ModuleUtterance* utterance) const {
  UtteranceP& message = utterance->message();
  if (message.words_size() > 0 && message.words(message.words_size() - 1).id() == kSilence) {
    Word* last = message.mutable_words(message.words_size() - 1);
    if (duration > last->pause_length()) last->set_pause_length(duration);
    return;
  }
  Word* word = AddWord(token_index, "", utterance);
  word->set_id(kSilence);
  word->set_type(Word::WORD);
  if (duration > 0) word->set_pause_length(duration);
}

void VerbalizeGrm::AddPauseOfLength(int token_index, int length, ModuleUtterance* utterance) const {
  for (const tts::TextnormParams::Pause& pause : pauses_) {
    if (pause.length() == length) return AddPause(token_index, pause.duration(), utterance);
  }
  FENRA_LOG_WARNING("Unknown pause type requested");
  AddPause(token_index, pauses_.front().duration(), utterance);
}

void VerbalizeGrm::AddPauseNamed(int token_index, const std::string& name,
                                 ModuleUtterance* utterance) const {
  for (const tts::TextnormParams::Pause& pause : pauses_) {
    if (pause.name() == name) return AddPause(token_index, pause.duration(), utterance);
  }
  FENRA_LOG_WARNING("Unknown pause duration requested: %s", name.c_str());
  AddPause(token_index, pauses_.front().duration(), utterance);
}

void VerbalizeGrm::AddVerbalizedWords(int token_index, const std::string& verbalization,
                                      ModuleUtterance* utterance) const {
  for (const std::string& piece : base::Split(verbalization, base::ByChar{' '}, base::kSkipEmpty)) {
    if (piece == kSilence) {
      AddPauseOfLength(token_index, Token::PAUSE_MEDIUM, utterance);
    } else if (piece.size() > 4 && base::StartsWith(piece, kNamedPausePrefix)) {
      AddPauseNamed(token_index, piece.substr(4), utterance);
    } else {
      Word* word = AddWord(token_index, piece, utterance);
      const size_t bar = piece.find('|');
      ResolveWord(piece.substr(0, bar), bar == std::string::npos ? "" : piece.substr(bar + 1),
                  word);
    }
  }
}

void VerbalizeGrm::ResolveWord(const std::string& text, const std::string& variant,
                               Word* word) const {
  tts::LexicalWord entry;
  if (lexicon_ != nullptr && lexicon_->GetWord(text, &entry)) {
    word->set_id(text);
    word->set_type(Word::WORD);
    const std::vector<std::string> parts = base::Split(text, base::ByChar{'_'});
    if (parts.size() >= 2 && lexicon_->HasSpelling(parts[0])) {
      word->set_spelling(parts[0]);
    } else if (!entry.GetSpelling().empty()) {
      word->set_spelling(entry.GetSpelling());
    } else {
      word->set_spelling(text);
    }
    ApplyVariant(variant, entry, word);
    return;
  }
  word->set_spelling(text);
  std::vector<tts::LexicalWord> entries;
  if (lexicon_ != nullptr) lexicon_->GetWordsFromSpelling(text, &entries);
  if (entries.empty()) {
    word->set_type(Word::EXL);
    word->set_id(text);
  } else if (entries.size() == 1) {
    // A variant names a pronunciation of a word id, and this text is no id: it has none to apply.
    word->set_type(Word::WORD);
    word->set_id(entries.front().GetId());
  } else {
    word->set_type(Word::HOMOGRAPH);
  }
}

void VerbalizeGrm::ApplyVariant(const std::string& variant, const tts::LexicalWord& entry,
                                Word* word) const {
  if (variant.empty()) return;
  const std::string prefixed = variant_prefix_ + variant;
  for (const std::string& name : {variant, prefixed}) {
    if (entry.HasPronunciation(name)) {
      word->set_variant(name);
      word->set_variant_forced(true);
      return;
    }
  }
  FENRA_LOG_WARNING("Unknown variant %s (or %s) in word %s", variant.c_str(), prefixed.c_str(),
                    entry.GetId().c_str());
}

}  // namespace speech::fenra
