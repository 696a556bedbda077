#include "tests/support/linguistic/utterance_maker.h"

#include <cctype>

#include "vocalis/synthesis/common/string_utils.h"

namespace test_support {

using speech::fenra::LinguisticItem;
using speech::fenra::LinguisticUtterance;
using speech::fenra::SplitString;

namespace {

std::string Trimmed(std::string text) {
  speech::fenra::StripWhitespace(text);
  return text;
}

void AddSyllable(const std::string& text, bool silent, Units units, LinguisticItem* word,
                 LinguisticUtterance* utterance) {
  LinguisticItem* syllable = utterance->syllables().AppendNew();
  word->SetLastDaughter(syllable);
  std::string stress = silent ? "sil" : "0";
  for (std::string phone : SplitString(text, ' ')) {
    if (std::isdigit(static_cast<unsigned char>(phone.back()))) {
      stress = phone.substr(phone.size() - 1);
      phone.pop_back();
    }
    LinguisticItem* phoneme = utterance->phonemes().AppendNew();
    syllable->SetLastDaughter(phoneme);
    phoneme->features().SetString("name", phone);
    const bool first = phoneme->prev() == nullptr;
    if (units == Units::kPhones || (units == Units::kDiphones && !first)) {
      LinguisticItem* spec = utterance->specifications().AppendNew();
      phoneme->SetFirstDaughter(spec);
      phoneme->SetLastDaughter(spec);
    }
  }
  syllable->features().SetString("stress", stress);
}

}  // namespace

std::unique_ptr<LinguisticUtterance> MakeUtterance(const std::string& text, Units units) {
  auto utterance = std::make_unique<LinguisticUtterance>();
  for (const std::string& phrase_text : SplitString(text, '|')) {
    LinguisticItem* phrase = utterance->phrases().AppendNew();
    bool silent_phrase = true;
    for (const std::string& word_text : SplitString(phrase_text, ',')) {
      const std::string name = Trimmed(speech::fenra::StringBeforeChar(word_text, ':'));
      const bool silent = name == "sil";
      silent_phrase = silent_phrase && silent;
      LinguisticItem* token = utterance->tokens().AppendNew();
      phrase->SetLastDaughter(token);
      token->features().SetString("name", name);
      LinguisticItem* word = utterance->words().AppendNew();
      token->SetLastDaughter(word);
      word->features().SetString("name", name);
      for (const std::string& syllable :
           SplitString(speech::fenra::StringAfterChar(word_text, ':'), '.')) {
        AddSyllable(Trimmed(syllable), silent, units, word, utterance.get());
      }
    }
    phrase->features().SetString("name", silent_phrase ? "sil" : "phrase");
  }
  return utterance;
}

}  // namespace test_support
