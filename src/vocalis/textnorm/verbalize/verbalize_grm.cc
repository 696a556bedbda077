#include "vocalis/textnorm/verbalize/verbalize_grm.h"

#include <atomic>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/advanced_voice_mod_helper.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/fst/algorithms/optimize/rm_epsilon.h"
#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/tokens/number_factorizer.h"
#include "vocalis/textnorm/tokens/protobuf_serializer.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

using google::protobuf::FieldDescriptor;

constexpr char kAll[] = "ALL";
constexpr char kRedup[] = "REDUP";
constexpr char kParens[] = "PARENS";
constexpr char kNamedPausePrefix[] = "sil|";

std::atomic<bool> continue_on_verbalization_failure{true};

// The classes that a token may carry twice, in the order in which the first is taken.
constexpr const char* kDuplicable[] = {"date",  "decimal", "fraction", "measure",
                                       "money", "ordinal", "time"};

// The classes whose style the sentence may set.
constexpr const char* kStyled[] = {"fraction", "time", "measure", "telephone", "date", "money"};

void CopyStyles(const Style& style, Utterance* utterance) {
  const google::protobuf::Reflection* style_reflection = style.GetReflection();
  for (Token& token : *utterance->mutable_linguistic()->mutable_tokens()) {
    if (token.type() != Token::SEMIOTIC_CLASS) continue;
    for (const char* name : kStyled) {
      const FieldDescriptor* style_field = Style::descriptor()->FindFieldByName(name);
      const FieldDescriptor* token_field = Token::descriptor()->FindFieldByName(name);
      if (!style_reflection->HasField(style, style_field) ||
          !token.GetReflection()->HasField(token, token_field)) {
        continue;
      }
      google::protobuf::Message* value = token.GetReflection()->MutableMessage(&token, token_field);
      const FieldDescriptor* value_style = value->GetDescriptor()->FindFieldByName("style");
      value->GetReflection()->SetInt32(value, value_style,
                                       style_reflection->GetInt32(style, style_field));
    }
  }
}

// What the grammar is not to see of a token, written by reflection.
void Clean(Token* copy) {
  if (copy->type() != Token::WORD_NEEDS_VERBALIZATION) copy->clear_name();
  copy->clear_links();
  copy->clear_start_index();
  copy->clear_end_index();
  copy->clear_type();
  copy->clear_phrase_break();
  copy->clear_skip();
  copy->clear_next_space();
  copy->clear_user_features();
  // The old per-token voice modification is not the grammar's to see either.
  copy->GetReflection()->ClearField(copy, Token::descriptor()->FindFieldByName("voice_mod"));
  copy->clear_syntax();
  copy->clear_spelling();
  copy->clear_wordid();
}

// The first duplicable class that the set names and the token has goes into its duplicator twice.
void Duplicate(const std::set<std::string>& duplicated, Token* copy) {
  const google::protobuf::Reflection* reflection = copy->GetReflection();
  for (const char* name : kDuplicable) {
    const FieldDescriptor* field = Token::descriptor()->FindFieldByName(name);
    if (duplicated.count(name) == 0 || !reflection->HasField(*copy, field)) continue;
    Duplicator* duplicator = copy->mutable_duplicator();
    const FieldDescriptor* list = Duplicator::descriptor()->FindFieldByName(name);
    for (int i = 0; i < 2; ++i) {
      duplicator->GetReflection()
          ->AddMessage(duplicator, list)
          ->CopyFrom(reflection->GetMessage(*copy, field));
    }
    reflection->ClearField(copy, field);
    return;
  }
}

}  // namespace

void SetContinueOnVerbalizationFailure(bool on) { continue_on_verbalization_failure = on; }

bool VerbalizeGrm::Init(const GrmManager* manager, const TextnormParams& params,
                        const Phonology* phonology, const Lexicon* lexicon,
                        const SerializeSpec* spec) {
  SetRequiredRule(kAll);
  SetGrmManager(manager);
  if (!GrmAlgorithm::Init()) return false;
  lexicon_ = lexicon;
  phonology_ = phonology;
  const PhonologyDefinitions& definitions = phonology->GetDefinitions();
  variant_prefix_ = definitions.language() + "-" + definitions.region() + ".";
  default_variant_ = variant_prefix_ + "0";

  factorization_mask_ = 0;
  for (const std::string& scheme : params.number_factorization()) {
    const unsigned bit = ParseFactorizationScheme(scheme);
    if (bit == 0) {
      LOG(ERROR) << "Unknown number factorization: " << scheme;
      return false;
    }
    factorization_mask_ |= bit;
  }

  rules_.assign(params.verbalization_rule().begin(), params.verbalization_rule().end());
  for (const FstRule& rule : rules_) {
    if (!CheckRule(rule.name()) || !CheckOptionalRule(rule.parens()) ||
        !CheckOptionalRule(rule.redup())) {
      return false;
    }
  }
  if (rules_.empty()) {
    FstRule& rule = rules_.emplace_back();
    rule.set_name(kAll);
    if (HasRule(kRedup)) rule.set_redup(kRedup);
    if (HasRule(kParens)) rule.set_parens(kParens);
  }

  pauses_.assign(params.pause().begin(), params.pause().end());
  if (pauses_.empty()) {
    const auto add = [this](const char* name, Token::PauseLength length, float duration) {
      TextnormParams::Pause& pause = pauses_.emplace_back();
      pause.set_name(name);
      pause.set_length(length);
      pause.set_duration(duration);
    };
    add("short", Token::PAUSE_SHORT,
        params.has_short_pause_length() ? params.short_pause_length() : 0.05f);
    add("medium", Token::PAUSE_MEDIUM,
        params.has_medium_pause_length() ? params.medium_pause_length() : 0.08f);
    add("long", Token::PAUSE_LONG,
        params.has_long_pause_length() ? params.long_pause_length() : 0.19f);
    add("none", Token::PAUSE_NONE, 0);
  }
  duplicated_types_ = {params.duplicated_message_types().begin(),
                       params.duplicated_message_types().end()};

  use_spec_ = params.verbalize_using_spec_serializer();
  if (use_spec_) {
    const std::string& language = definitions.language();
    if (spec == nullptr || spec->class_spec_size() == 0) {
      LOG(ERROR) << "Empty serialize_spec. Check " << language
                 << "_verbalize_spec target in the verbalize/" << language << " directory.";
      return false;
    }
    spec_serializer_ = Serializer::Create(*spec);
    if (spec_serializer_ == nullptr) {
      LOG(ERROR) << "Failed to initialize spec-based serializer. Check spec " << language
                 << "_verbalize_spec.txt in the "
                 << "verbalize/" << language << " directory.";
      return false;
    }
  }
  return true;
}

bool VerbalizeGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  if (utterance->sentence().has_style()) CopyStyles(utterance->sentence().style(), utterance);
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->tokens_size(); ++i) {
    // Copied: adding words does not move tokens, but the token's links change as words arrive.
    if (!VerbalizeToken(structure->tokens(i), utterance, record) &&
        !continue_on_verbalization_failure) {
      return false;
    }
  }
  if (structure->words_size() <= 1 && structure->tokens_size() > 0) {
    Word* word =
        AddTypedWord(structure->tokens(structure->tokens_size() - 1), Word::WORD, utterance);
    word->set_id(kSilence);
  }
  const auto ends_with_pause = [structure](const Word& word) {
    const int token_index = ParentIndex(word);
    if (!IsIndexOf(structure->tokens(), token_index)) return false;
    const Token& token = structure->tokens(token_index);
    return token.type() == Token::PUNCT && token.pause_duration() > 0;
  };
  if (structure->words_size() > 0) {
    const bool opens_with_pause = structure->tokens_size() > 1 &&
                                  structure->tokens(1).type() == Token::PUNCT &&
                                  structure->tokens(1).pause_duration() > 0;
    if (!opens_with_pause) structure->mutable_words(0)->clear_pause_length();
    Word* last = structure->mutable_words(structure->words_size() - 1);
    if (!ends_with_pause(*last)) last->clear_pause_length();
  }
  AdvancedVoiceModHelper::DispatchVoiceModToWords(utterance);
  const Sentence& sentence = utterance->sentence();
  for (Word& word : *structure->mutable_words()) {
    if (word.id() == kSilence || word.id().empty()) continue;
    const int token_index = ParentIndex(word);
    if (!IsIndexOf(structure->tokens(), token_index)) continue;
    const int say_index = ParentIndex(structure->tokens(token_index));
    if (!IsIndexOf(sentence.say(), say_index)) continue;
    const Say& say = sentence.say(say_index);
    if (say.has_prosodic_features() && say.prosodic_features().has_prominence()) {
      *word.mutable_prominence() = say.prosodic_features().prominence();
    }
  }
  return true;
}

bool VerbalizeGrm::VerbalizeToken(const Token& token_in, Utterance* utterance,
                                  TextnormDiagnostics* record) const {
  const Token token = token_in;
  switch (token.type()) {
    case Token::PUNCT:
      if (IsPauseProhibited(token, *utterance)) {
        CodeDiagnostic(name(), record) << "Skipping pause for [" << token
                                       << "] as prosodic_features of parent Say prohibit it";
      } else if (token.has_pause_duration()) {
        AddPause(token, token.pause_duration(), utterance, record);
      } else if (token.phrase_break()) {
        AddPauseOfLength(token, Token::PAUSE_MEDIUM, utterance, record);
      } else if (token.pause_length() != Token::PAUSE_NONE) {
        AddPauseOfLength(token, token.pause_length(), utterance, record);
      }
      return true;
    case Token::SEMIOTIC_CLASS:
    case Token::WORD_NEEDS_VERBALIZATION: {
      if (token.skip()) return true;
      CodeDiagnostic(name(), record) << "Verbalizing Token [" << token << "] ...";
      std::string text;
      if (!VerbalizeThroughGrammar(token, &text, record)) {
        CodeDiagnostic(name(), record) << "Token verbalization failed";
        return false;
      }
      CodeDiagnostic(name(), record) << "... verbalized Token to [" << text << "]";
      AddWords(token, text, utterance, record);
      return true;
    }
    case Token::WORD:
      if (token.has_wordid()) {
        Word* word = AddTypedWord(token, Word::WORD, utterance);
        word->set_id(token.wordid());
        if (token.has_variant()) {
          word->set_variant(token.variant());
          word->set_variant_forced(true);
        }
        CodeDiagnostic(name(), record) << "Added word [" << *word << "]";
        return true;
      }
      break;
    case Token::HOMOGRAPH:
      if (token.has_spelling()) {
        Word* word = AddTypedWord(token, Word::HOMOGRAPH, utterance);
        if (token.has_wordid()) word->set_id(token.wordid());
        CodeDiagnostic(name(), record) << "Added word [" << *word << "]";
        return true;
      }
      break;
    case Token::EXL:
      if (token.has_spelling()) {
        if (!SplitStreetName(token, utterance, record)) {
          Word* word = AddTypedWord(token, Word::EXL, utterance);
          CodeDiagnostic(name(), record) << "Added word [" << *word << "]";
        }
        return true;
      }
      break;
  }
  LOG(ERROR) << "Unable to verbalize token [" << ProtoToTextString(token) << "]";
  return true;
}

nlp_fst::StdVectorFst VerbalizeGrm::SerializeToken(const Token& token, Token* written) const {
  *written = token;
  if (use_spec_) return spec_serializer_->Serialize(token);
  Clean(written);
  Duplicate(duplicated_types_, written);
  nlp_fst::StdVectorFst acceptor;
  ProtobufSerializer(*written, &acceptor, factorization_mask_).Serialize();
  return acceptor;
}

bool VerbalizeGrm::VerbalizeThroughGrammar(const Token& token, std::string* text,
                                           TextnormDiagnostics* record) const {
  Token written;
  nlp_fst::StdVectorFst acceptor = SerializeToken(token, &written);
  for (const FstRule& rule : rules_) {
    if (!use_spec_ && rule.has_redup()) {
      nlp_fst::StdVectorFst reduplicated;
      if (RewriteFst(rule.redup(), acceptor, &reduplicated, record) &&
          reduplicated.NumStates() > 0) {
        nlp_fst::Concat(&reduplicated, acceptor);
        nlp_fst::Union(&acceptor, reduplicated);
        nlp_fst::RmEpsilon(&acceptor);
      }
    }
    nlp_fst::StdVectorFst output;
    if (RewriteFst(rule.name(), acceptor, rule.parens(), &output, record) &&
        output.NumStates() > 0) {
      acceptor = std::move(output);
      continue;
    }
    if (!token.has_verbatim()) {
      LOG(WARNING) << "Failure to verbalize in FST " << rule.name() << ": for markup ["
                   << ProtoToTextString(written) << "] (and permutations)\n";
    }
    text->clear();
    return token.has_verbatim();
  }
  return PrintOutput(acceptor, text);
}

Word* VerbalizeGrm::AddWord(const Token& token, const std::string& spelling,
                            Utterance* utterance) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  Word* word = LinguisticStructureHelper(utterance).AppendWordWithoutLinks();
  const int word_index = structure->words_size() - 1;
  const int token_index = OwnIndex(token);
  // A token handed in from outside the utterance has no stored copy whose children could be set.
  if (IsIndexOf(structure->tokens(), token_index)) {
    Token* stored = structure->mutable_tokens(token_index);
    if (FirstChildIndex(*stored) < 0) SetFirstChild(stored, word_index);
    SetLastChild(stored, word_index);
  }
  SetParent(word, token_index);
  if (!spelling.empty()) word->set_spelling(spelling);
  word->set_variant(default_variant_);
  return word;
}

Word* VerbalizeGrm::AddTypedWord(const Token& token, Word::Type type, Utterance* utterance) const {
  Word* word = AddWord(token, token.spelling(), utterance);
  word->set_type(type);
  if (token.has_spelling_with_stress())
    word->set_spelling_with_stress(token.spelling_with_stress());
  return word;
}

void VerbalizeGrm::AddWords(const Token& token, const std::string& text, Utterance* utterance,
                            TextnormDiagnostics* record) const {
  for (const std::string& piece : base::Split(text, base::ByChar{' '}, base::kSkipEmpty)) {
    if (piece == kSilence) {
      AddPauseOfLength(token, Token::PAUSE_MEDIUM, utterance, record);
    } else if (piece.size() > 4 && base::StartsWith(piece, kNamedPausePrefix)) {
      AddPauseNamed(token, piece.substr(4), utterance, record);
    } else {
      Word* word = AddWord(token, piece, utterance);
      const size_t bar = piece.find('|');
      SettleWord(piece.substr(0, bar), bar == std::string::npos ? "" : piece.substr(bar + 1), word);
    }
    const LinguisticStructure& structure = utterance->linguistic();
    CodeDiagnostic(name(), record)
        << "Added word [" << structure.words(structure.words_size() - 1) << "]";
  }
}

void VerbalizeGrm::SettleWord(const std::string& spelling, const std::string& variant,
                              Word* word) const {
  LexicalWord entry(&phonology_->GetLegalVowels());
  if (lexicon_ != nullptr && lexicon_->GetWord(spelling, &entry)) {
    word->set_id(spelling);
    word->set_type(Word::WORD);
    const std::vector<std::string> parts = base::Split(spelling, base::ByChar{'_'});
    if (parts.size() >= 2 && lexicon_->HasSpelling(parts[0])) {
      word->set_spelling(parts[0]);
    } else if (!entry.GetSpelling().empty()) {
      word->set_spelling(entry.GetSpelling());
    } else {
      word->set_spelling(spelling);
    }
    ApplyVariant(variant, entry, word);
    return;
  }
  word->set_spelling(spelling);
  if (lexicon_ == nullptr) {
    word->set_type(Word::EXL);
  } else {
    SetWordTypeFromLexicon(*lexicon_, word);
  }
  if (word->type() == Word::EXL) word->set_id(spelling);
  if (word->type() == Word::WORD && lexicon_->GetWord(word->id(), &entry)) {
    ApplyVariant(variant, entry, word);
  }
}

void VerbalizeGrm::ApplyVariant(const std::string& variant, const LexicalWord& entry,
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
  LOG(WARNING) << "Unknown variant " << variant << "(or " << prefixed << ") in word "
               << entry.GetId();
}

void VerbalizeGrm::AddPause(const Token& token, float duration, Utterance* utterance,
                            TextnormDiagnostics* record) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  if (structure->words_size() > 0 &&
      structure->words(structure->words_size() - 1).id() == kSilence) {
    Word* last = structure->mutable_words(structure->words_size() - 1);
    if (duration > last->pause_length()) last->set_pause_length(duration);
    return;
  }
  Word* word = AddWord(token, kSilence, utterance);
  word->set_type(Word::WORD);
  word->set_id(kSilence);
  word->clear_spelling();
  if (duration > 0) word->set_pause_length(duration);
  CodeDiagnostic(name(), record) << "Added word [" << *word << "]";
}

void VerbalizeGrm::AddPauseOfLength(const Token& token, Token::PauseLength length,
                                    Utterance* utterance, TextnormDiagnostics* record) const {
  for (const TextnormParams::Pause& pause : pauses_) {
    if (pause.length() == length) return AddPause(token, pause.duration(), utterance, record);
  }
  LOG(WARNING) << "Unknown pause type requested";
  AddPause(token, pauses_.front().duration(), utterance, record);
}

void VerbalizeGrm::AddPauseNamed(const Token& token, const std::string& pause_name,
                                 Utterance* utterance, TextnormDiagnostics* record) const {
  for (const TextnormParams::Pause& pause : pauses_) {
    if (pause.name() == pause_name) return AddPause(token, pause.duration(), utterance, record);
  }
  LOG(WARNING) << "Unknown pause duration requested: " << pause_name;
  AddPause(token, pauses_.front().duration(), utterance, record);
}

bool VerbalizeGrm::IsPauseProhibited(const Token& token, const Utterance& utterance) const {
  // The phrase breaks that open and close the tokens belong to no say, and none prohibits them.
  const int say_index = ParentIndex(token);
  if (!IsIndexOf(utterance.sentence().say(), say_index)) return false;
  const Say& say = utterance.sentence().say(say_index);
  if (!say.has_prosodic_features()) return false;
  const ProsodicFeatures& features = say.prosodic_features();
  if (features.has_contains_pause() && !features.contains_pause()) return true;
  if (!features.has_precedes_pause() || features.precedes_pause()) return false;
  const auto& tokens = utterance.linguistic().tokens();
  const int next = OwnIndex(token) + 1;
  return IsIndexOf(tokens, next) && ParentIndex(tokens[next]) != say_index;
}

bool VerbalizeGrm::SplitStreetName(const Token& token, Utterance* utterance,
                                   TextnormDiagnostics* record) const {
  if (phonology_->GetDefinitions().language() == "de") return false;
  const std::string& spelling = token.spelling();
  for (const char* ending : {"strasse", "straße", "weg"}) {
    if (!base::EndsWith(spelling, ending)) continue;
    const std::string spoken = ending == std::string("weg") ? "weg" : "strasse";
    AddWords(token, base::StripSuffix(spelling, ending) + " " + spoken, utterance, record);
    return true;
  }
  return false;
}

}  // namespace speech::tts
