#include "vocalis/textnorm/tokenize/tokenize_and_classify_grm.h"

#include "base/logging.h"
#include "base/numbers.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/text/utf8.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/fst/algorithms/rational.h"
#include "vocalis/fst/algorithms/search/shortest_path.h"
#include "vocalis/lexicon/stress/spelling_stress.h"
#include "vocalis/lexicon/unicode/characters.h"
#include "vocalis/textnorm/base/diagnostics_log.h"
#include "vocalis/textnorm/base/lookahead_rules.h"
#include "vocalis/textnorm/tokens/protobuf_parser.h"
#include "vocalis/textnorm/tokens/token_utils.h"

namespace speech::tts {
namespace {

constexpr char kDefaultRule[] = "TOKENIZE_AND_CLASSIFY";
constexpr char kBoundary[] = "<pre></pre>";

Token* AppendPhraseBreak(Utterance* utterance) {
  Token* token = LinguisticStructureHelper(utterance).AppendTokenWithoutLinks();
  token->set_type(Token::PUNCT);
  token->set_name("");
  token->set_phrase_break(true);
  return token;
}

std::string TypeLine(const char* verb, const Token& token, const char* rest) {
  return std::string(verb) + " " + Token::Type_Name(token.type()) + " " + rest + " [ name='" +
         token.name() + "' spelling='" + token.spelling() + "' ]";
}

// Logs why the stressed syllable of a spelling that holds the stress mark was not found: the mark
// came before every vowel letter (or the language names none), or, being more than one character,
// it never stood where a character could be compared with it.
void LogUnlocatedStressMark(const std::string& mark) {
  if (Utf8ToCharacters(mark).size() == 1) {
    LOG(ERROR) << "Stress syllable detected but vowel was not identified";
  } else {
    LOG(ERROR) << "Stress syllable detected but not identified";
  }
}

}  // namespace

bool TokenizeAndClassifyGrm::Init(const TextnormParams& params, const Phonology* phonology,
                                  const Lexicon* lexicon,
                                  const MorphosyntacticFeatureMap* feature_map,
                                  GrmManager* manager) {
  SetGrmManager(manager);
  SetRequiredRule(kDefaultRule);
  if (!GrmAlgorithm::Init()) return false;
  for (auto& level : rules_) level.clear();
  for (const FstRule& rule : params.tokenization_rule()) {
    if (!CheckRule(rule.name()) || !AddRule(rule, manager)) return false;
  }
  if (params.tokenization_rule_size() == 0) {
    FstRule rule;
    rule.set_name(kDefaultRule);
    if (!AddRule(rule, manager)) return false;
  }
  phonology_ = phonology;
  lexicon_ = lexicon;
  feature_map_ = feature_map;
  // The boundary reads nothing, so the input side of every path stays the bare text.
  boundary_.DeleteStates();
  nlp_fst::StateId state = boundary_.AddState();
  boundary_.SetStart(state);
  for (const char byte : std::string(kBoundary)) {
    const nlp_fst::StateId next = boundary_.AddState();
    boundary_.AddArc(state, nlp_fst::StdArc(0, byte, nlp_fst::TropicalWeight::One(), next));
    state = next;
  }
  boundary_.SetFinal(state, nlp_fst::TropicalWeight::One());
  return true;
}

bool TokenizeAndClassifyGrm::AddRule(const FstRule& rule, GrmManager* manager) {
  const nlp_fst::StdFst* fst = manager->GetFst(rule.name());
  if (fst == nullptr) {
    LOG(ERROR) << "TokenizeAndClassifyGrm: Missing FST " << rule.name() << ".";
    return false;
  }
  GrmCore::Relabel relabel = GrmCore::Relabel::kNone;
  if (IsInputLookAheadRule(*fst)) {
    std::unique_ptr<const nlp_fst::StdFst> converted = ConvertLookAheadRule(*fst);
    if (converted == nullptr) {
      LOG(ERROR) << "Failed to expand FST - its type is not known.";
      return false;
    }
    manager->SetFst(rule.name(), std::move(converted));
    relabel = GrmCore::Relabel::kRequired;
  }
  for (int level = 0; level < kLevels; ++level) {
    bool applies = rule.textnorm_level_size() == 0;
    for (const int listed : rule.textnorm_level()) applies = applies || listed == level;
    if (applies) rules_[level].push_back({rule.name(), relabel});
  }
  return true;
}

bool TokenizeAndClassifyGrm::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  AppendPhraseBreak(utterance);
  const Sentence& sentence = utterance->sentence();
  for (int i = 0; i < sentence.say_size(); ++i) {
    const int first_new = utterance->linguistic().tokens_size();
    if (!ProcessSay(sentence.say(i), i, i + 1 == sentence.say_size(), utterance, record)) {
      return false;
    }
    if (sentence.say(i).has_morphosyntactic_features()) {
      auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
      for (int t = first_new; t < tokens->size(); ++t) {
        SetMorphosyntacticFeatures(sentence.say(i).morphosyntactic_features(), &(*tokens)[t],
                                   false);
      }
    }
  }
  AppendPhraseBreak(utterance);
  if (!phonology_->GetDefinitions().spelling_stress_mark().empty()) {
    ResolveStressMarkedWords(utterance);
  }
  return true;
}

bool TokenizeAndClassifyGrm::ProcessSay(const Say& say, int index, bool is_last,
                                        Utterance* utterance, TextnormDiagnostics* record) const {
  const int first_new = utterance->linguistic().tokens_size();
  LinguisticStructureHelper helper(utterance);
  if (say.has_text() || say.has_address()) {
    const std::string text =
        say.has_text() ? say.text() : "address { " + ProtoToTextString(say.address()) + " }";
    if (!TokenizeText(text, say.textnorm_level(), index == 0, is_last, utterance, record)) {
      return false;
    }
    TypeTokens(utterance, record);
  } else if (say.has_words()) {
    for (const std::string& piece : base::Split(say.words(), base::ByChar{' '}, base::kSkipEmpty)) {
      if (piece == kSilence) {
        AppendPhraseBreak(utterance);
        CodeDiagnostic(name(), record) << "Adding silence";
        continue;
      }
      if (!AddMarkupWord(piece, "", "", true, utterance, record)) return false;
      CodeDiagnostic(name(), record) << "Adding word [ " << piece << " ]";
    }
  } else if (say.word_sequence_size() > 0) {
    for (const MarkupWord& word : say.word_sequence()) {
      if (word.id() == kSilence) {
        Token* token = AppendPhraseBreak(utterance);
        if (word.has_token_name()) {
          token->set_name(word.token_name());
          CodeDiagnostic(name(), record)
              << "Adding silence from word_sequence with name [" << word.token_name() << "]";
        } else {
          CodeDiagnostic(name(), record) << "Adding silence from word_sequence";
        }
        continue;
      }
      if (!AddMarkupWord(word.id(), word.variant(), word.token_name(), false, utterance, record)) {
        return false;
      }
      CodeDiagnostic(name(), record) << "Adding word from word_sequence [ id=" << word.id()
                                     << " variant=" << word.variant() << " ]";
    }
  } else if (say.has_pause()) {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_type(Token::PUNCT);
    token->set_wordid(kSilence);
    token->set_pause_duration(say.pause());
    CodeDiagnostic(name(), record)
        << "Adding pause [ pause_duration=" << base::FloatToString(say.pause()) << " ]";
  } else {
    Token* token = helper.AppendTokenWithoutLinks();
    token->set_type(Token::SEMIOTIC_CLASS);
    if (!ConvertSayToToken(feature_map_, say, token)) return false;
    CodeDiagnostic(name(), record) << "Adding semiotic class as token [ " << *token << " ]";
  }
  auto* tokens = utterance->mutable_linguistic()->mutable_tokens();
  for (int t = first_new; t < tokens->size(); ++t) SetParent(&(*tokens)[t], index);
  return true;
}

bool TokenizeAndClassifyGrm::TokenizeText(const std::string& text, TextnormLevel level,
                                          bool is_first, bool is_last, Utterance* utterance,
                                          TextnormDiagnostics* record) const {
  if (text.empty()) return true;
  nlp_fst::StdVectorFst current;
  CompileString(text, &current);
  if (!is_first) nlp_fst::Concat(boundary_, &current);
  if (!is_last) nlp_fst::Concat(&current, boundary_);
  if (level < 0 || level >= kLevels) {
    LOG(ERROR) << "Invalid value for textnorm_level";
    return false;
  }
  for (const LevelRule& rule : rules_[level]) {
    nlp_fst::StdVectorFst output;
    if (!ApplyRule(rule.name, rule.relabel, current, &output, record)) {
      LOG(ERROR) << "Failed to tokenize input: [" << text << "] with rule [" << rule.name << "].";
      return false;
    }
    nlp_fst::ShortestPath(output, &current);
  }
  if (current.Start() == nlp_fst::kNoStateId) {
    LOG(ERROR) << "No shortest path after tokenization";
    return false;
  }
  if (!ProtobufParser(current).ParseTokens(utterance, true, true)) {
    LOG(ERROR) << "Error in reading token string.";
    return false;
  }
  return true;
}

bool TokenizeAndClassifyGrm::AddMarkupWord(const std::string& id, const std::string& variant,
                                           const std::string& token_name, bool from_words,
                                           Utterance* utterance,
                                           TextnormDiagnostics* record) const {
  LexicalWord word(&phonology_->GetLegalVowels());
  bool known = lexicon_->GetWord(id, &word);
  for (const LexiconProto::Entry& entry : utterance->sentence().entry()) {
    if (known) break;
    if (entry.id() == id) known = word.FromProto(entry);
  }
  if (!known) {
    if (from_words && id.find('_') == std::string::npos) {
      LOG(WARNING) << "Wordid " << id << " (specified via markup) not in"
                   << " lexicon. Marking it as EXL.";
      Token* token = LinguisticStructureHelper(utterance).AppendTokenWithoutLinks();
      token->set_name(id);
      token->set_spelling(id);
      token->set_type(Token::EXL);
      return true;
    }
    LOG(ERROR) << "Word id " << id << " (specified via markup) not in"
               << " lexicon and contains '_'. Aborting synthesis.";
    return false;
  }
  Token* token = LinguisticStructureHelper(utterance).AppendTokenWithoutLinks();
  token->set_name(token_name);
  token->set_wordid(id);
  token->set_type(Token::WORD);
  token->set_skip(true);
  token->set_spelling(token_name.empty() ? word.GetSpelling() : Utf8ToLower(token_name));
  if (token->spelling().empty()) return false;
  if (token->name().empty()) token->set_name(token->spelling());
  if (variant.empty()) return true;
  if (word.HasPronunciation(variant)) {
    token->set_variant(variant);
    return true;
  }
  LOG(ERROR) << "Variant " << variant << " of word " << id << " (from markup) not in lexicon";
  return false;
}

void TokenizeAndClassifyGrm::TypeTokens(Utterance* utterance, TextnormDiagnostics* record) const {
  for (Token& token : *utterance->mutable_linguistic()->mutable_tokens()) {
    if (!token.has_name() && !token.has_type()) {
      token.set_type(Token::SEMIOTIC_CLASS);
      CodeDiagnostic(name(), record)
          << TypeLine("Setting type", token, "for unnamed and untyped token");
    }
    if (token.has_letters() || token.has_verbatim()) {
      const std::string& text = token.has_letters() ? token.letters() : token.verbatim();
      const std::string lowered = Utf8ToLower(text);
      if (lexicon_->HasSpelling(lowered)) {
        token.set_name(text);
        token.clear_letters();
        token.clear_verbatim();
        SetTokenTypeFromLexicon(*lexicon_, &token);
      } else {
        std::string trimmed = token.name();
        base::StripWhitespace(&trimmed);
        token.set_name(trimmed);
      }
      CodeDiagnostic(name(), record)
          << TypeLine("Setting type", token, "for letter sequence token");
    } else if (token.has_type()) {
      CodeDiagnostic(name(), record) << TypeLine("Leaving type", token, "unchanged for token");
    } else {
      SetTokenTypeFromLexicon(*lexicon_, &token);
      CodeDiagnostic(name(), record) << TypeLine("Setting type", token, "for untyped token");
    }
  }
}

void TokenizeAndClassifyGrm::ResolveStressMarkedWords(Utterance* utterance) const {
  const PhonologyDefinitions& definitions = phonology_->GetDefinitions();
  const std::string& mark = definitions.spelling_stress_mark();
  for (Token& token : *utterance->mutable_linguistic()->mutable_tokens()) {
    const std::string& spelling = token.spelling();
    if (spelling.size() < mark.size() || spelling.find(mark) == std::string::npos ||
        token.type() != Token::EXL) {
      continue;
    }
    std::string letter;
    int syllable;
    if (GetStressedVowel(definitions, spelling, &letter, &syllable)) {
      std::vector<LexicalWord> entries;
      lexicon_->GetWordsFromSpelling(
          RemoveSpellingStressMarks(spelling, mark, definitions.spelling_secondary_stress_mark()),
          &entries);
      for (const LexicalWord& entry : entries) {
        bool stressed_there = false;
        for (const auto& [variant, pronunciation] : entry.pronunciations()) {
          stressed_there =
              stressed_there || (syllable < pronunciation.NumSyllables() &&
                                 pronunciation.GetSyllableStress(syllable) == kPrimaryStress);
        }
        if (stressed_there) {
          token.set_wordid(entry.GetId());
          token.set_type(Token::WORD);
          break;
        }
      }
    } else {
      LogUnlocatedStressMark(mark);
    }
    if (token.type() == Token::EXL) token.set_spelling_with_stress(spelling);
  }
}

}  // namespace speech::tts
