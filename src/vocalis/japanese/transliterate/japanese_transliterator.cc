#include "vocalis/japanese/transliterate/japanese_transliterator.h"

#include "base/logging.h"
#include "base/strings.h"
#include "vocalis/japanese/text/japanese_patterns.h"
#include "vocalis/japanese/text/tts_utils.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {
namespace {

constexpr char kRomaji[] = "ROMAJI";
constexpr char kEnglishToPhonemes[] = "EN_TO_JA_PHONEMES";
constexpr char kPhonemesToHiragana[] = "JA_PHONEMES_TO_HIRAGANA";

// Byte lengths below which a word is too short to be read as a Japanese word.
constexpr size_t kMinLatinWord = 5;
constexpr size_t kMinCapitalizedWord = 3;

}  // namespace

bool JapaneseTransliterator::Init(const GrmManager* manager) {
  SetGrmManager(manager);
  return GrmAlgorithm::Init();
}

bool JapaneseTransliterator::IsRomanWord(const std::string& text) {
  return (text.size() >= kMinLatinWord && japanese::IsLatinWord(text)) ||
         (text.size() >= kMinCapitalizedWord && japanese::IsCapitalizedLatinWord(text));
}

bool JapaneseTransliterator::TransliterateWord(const std::string& word, std::string* hiragana,
                                               TextnormDiagnostics* record) const {
  std::string lower = word;
  base::LowerString(&lower);
  nlp_fst::StdVectorFst input;
  CompileString(lower, &input);
  nlp_fst::StdVectorFst output;
  // A word that the romaji rule reads is its word, even when that reading cannot be printed.
  if (RewriteFst(kRomaji, input, &output, record) && output.NumStates() > 0) {
    return PrintOutput(output, hiragana);
  }
  std::string phonemes;
  return RewriteString(kEnglishToPhonemes, lower, &phonemes, record) &&
         RewriteString(kPhonemesToHiragana, phonemes, hiragana, record);
}

bool JapaneseTransliterator::Process(Utterance* utterance, bool collect_diagnostics) const {
  TextnormDiagnostics* record = GetTextnormDiagnostics(this, utterance, collect_diagnostics);
  for (Token& token : *utterance->mutable_linguistic()->mutable_tokens()) {
    if (token.type() != Token::SEMIOTIC_CLASS || token.skip() || !token.has_verbatim() ||
        !IsRomanWord(token.verbatim())) {
      continue;
    }
    std::string hiragana;
    if (!TransliterateWord(token.verbatim(), &hiragana, record) || hiragana.empty()) {
      LOG(WARNING) << "Could not transliterate [" << token.verbatim() << "]";
      continue;
    }
    SetTransliteratedWord(hiragana, &token);
  }
  return true;
}

void JapaneseTransliterator::SetTransliteratedWord(const std::string& hiragana, Token* token) {
  token->set_type(Token::WORD);
  token->set_next_space(true);
  token->set_wordid(hiragana + "_" + std::to_string(japanese::LoanwordAccent(hiragana)));
  token->set_spelling(hiragana);
}

}  // namespace speech::tts
