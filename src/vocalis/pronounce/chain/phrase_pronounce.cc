#include "vocalis/pronounce/chain/phrase_pronounce.h"

#include "base/logging.h"
#include "vocalis/engine/text/proto_text.h"
#include "vocalis/engine/utterance/pronunciation_strings.h"
#include "vocalis/pronounce/append_pronunciation.h"

namespace speech::tts {

bool WordwisePhrasePronounce::Init(bool diagnostics, std::unique_ptr<WordPronounce> word_pronounce,
                                   const Phonology* phonology, Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  word_pronounce_ = std::move(word_pronounce);
  phonology_ = phonology;
  return true;
}

bool WordwisePhrasePronounce::Pronounce() {
  if (linguistic()->phonemes_size() > 0) {
    LOG(WARNING) << "Utterance already has phonemes, skipping pronounce module";
    return true;
  }
  std::string summary;
  {
    RecursiveDiagnostics scope = Scope();
    for (int i = 0; i < linguistic()->words_size(); ++i) {
      Word* word = linguistic()->mutable_words(i);
      LexicalWord entry(&phonology_->GetLegalVowels());
      if (!word_pronounce_->PronounceWord(word, &entry)) {
        LOG(ERROR) << "Requested lexical word for '" << ProtoToTextString(*word)
                   << "' could not be generated.";
        continue;
      }
      const LexicalPronunciation* pronunciation = entry.GetPronunciation(word->variant());
      if (pronunciation == nullptr) {
        LOG(ERROR) << "Requested variant " << word->variant() << " not found in word "
                   << entry.GetId();
        return false;
      }
      AppendWordPronunciation(*pronunciation, utterance(), word);
      word->set_lexical_syntax(entry.GetSyntax());
      if (diagnostics() != nullptr) {
        summary += summary.empty() ? "[ spelling: \"" : ", [ spelling: \"";
        summary += word->spelling() + "\" pron: \"" + pronunciation->ToString() + "\" ]";
      }
    }
  }
  Line() << "Set pronunciations in words [ " << summary << " ].";
  return true;
}

bool PipelinePhrasePronounce::Init(bool diagnostics, std::unique_ptr<PhrasePronounce> inner,
                                   std::vector<std::unique_ptr<PhrasePronounceModifier>> modifiers,
                                   Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  inner_ = std::move(inner);
  modifiers_ = std::move(modifiers);
  return true;
}

bool PipelinePhrasePronounce::Pronounce() {
  {
    // Only the inner pronouncer's lines nest under this member; the modifiers write their own.
    RecursiveDiagnostics scope = Scope();
    if (!inner_->Pronounce()) return false;
  }
  for (const auto& modifier : modifiers_) {
    if (!modifier->Modify()) return false;
  }
  return true;
}

bool SandhiPhrasePronounceModifier::Init(bool diagnostics, std::unique_ptr<PhraseSandhi> sandhi,
                                         Utterance* utterance) {
  if (!PronounceAlgorithm::Init(diagnostics, utterance)) return false;
  sandhi_ = std::move(sandhi);
  return true;
}

bool SandhiPhrasePronounceModifier::Modify() {
  const std::vector<Word> words(linguistic()->words().begin(), linguistic()->words().end());
  std::vector<std::string> after;
  for (const Word& word : words) after.push_back(WordPronunciationString(*utterance(), word));
  sandhi_->Apply(words, &after);
  // Every word is written again from its text, changed or not, so that all of them carry the
  // syllable names and vowel flags that writing from a text gives. A word that the pronouncer
  // skipped has no syllables to replace, and giving it some would put them after every other
  // word's.
  for (size_t i = 0; i < words.size() && i < after.size(); ++i) {
    Word* word = linguistic()->mutable_words(i);
    if (FirstChildIndex(*word) == kNoIndex) continue;
    // The modifier still succeeds, but a text that does not parse leaves the word half
    // rewritten, and that must not pass unseen.
    if (!structure()->SetWordPronunciation(after[i], word)) {
      LOG(WARNING) << "Could not set the pronunciation \"" << after[i] << "\" of word "
                   << word->id();
    }
  }
  return true;
}

}  // namespace speech::tts
