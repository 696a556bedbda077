#include "vocalis/pronounce/chinese_pronounce.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/textnorm/base/diagnostics_log.h"

namespace speech::tts {

ChinesePronounce::ChinesePronounce()
    : Pronounce("chinese_pronounce"), character_("(\\p{Han})"), word_("\\p{Han}+") {}

bool ChinesePronounce::Init(const Phonology* phonology, const Lexicon* lexicon,
                            const PronunciationGenerator* generator,
                            const std::map<std::string, std::string>& homograph_defaults) {
  if (!character_.ok()) {
    LOG(ERROR) << "Failed to initialize regexp for chinese_character_.";
    return false;
  }
  if (!word_.ok()) {
    LOG(ERROR) << "Failed to initialize regexp for chinese_word_.";
    return false;
  }
  homograph_defaults_ = homograph_defaults;
  return Pronounce::Init(phonology, lexicon, generator, nullptr);
}

bool ChinesePronounce::PopulateEntry(const Utterance& utterance, Word* word, LexicalWord* entry,
                                     TextnormDiagnostics* record, bool allow_fallback) const {
  if ((word->type() != Word::EXL && lexicon()->HasWord(word->id())) ||
      !RE2::FullMatch(word->spelling(), word_)) {
    return Pronounce::PopulateEntry(utterance, word, entry, record, allow_fallback);
  }
  std::vector<std::string> texts;
  re2::StringPiece rest(word->spelling());
  std::string character;
  while (RE2::Consume(&rest, character_, &character)) {
    std::vector<LexicalWord> entries;
    lexicon()->GetWordsFromSpelling(character, &entries);
    if (entries.size() > 1) {
      if (!ResolveHomographDefault(*word, character, entries, &texts)) texts.push_back(kSilence);
      continue;
    }
    // A character without a reading of the word's variant is silent, like an unknown one.
    const LexicalPronunciation* pronunciation =
        entries.empty() ? nullptr : entries.front().GetPronunciation(word->variant());
    texts.push_back(pronunciation != nullptr ? pronunciation->ToString() : kSilence);
  }
  return BuildCharacterWord(texts, word, entry, record);
}

bool ChinesePronounce::ResolveHomographDefault(const Word& word, const std::string& character,
                                               const std::vector<LexicalWord>& entries,
                                               std::vector<std::string>* texts) const {
  const auto found = homograph_defaults_.find(character);
  if (found == homograph_defaults_.end()) {
    LOG(ERROR) << "Chinese_pronounce missing default pronunciation "
               << "for homograph[" << character << "]";
    return false;
  }
  for (const LexicalWord& entry : entries) {
    if (entry.GetId() != found->second) continue;
    const LexicalPronunciation* pronunciation = entry.GetPronunciation(word.variant());
    texts->push_back(pronunciation != nullptr ? pronunciation->ToString() : "");
    return true;
  }
  LOG(ERROR) << "The default wordid [" << found->second << "] "
             << "in resolve_homographs_simple.pb for homograph [" << character
             << "] is missing from the lexicon";
  return false;
}

bool ChinesePronounce::BuildCharacterWord(const std::vector<std::string>& texts, Word* word,
                                          LexicalWord* entry, TextnormDiagnostics* record) const {
  const PhonologyDefinitions& definitions = phonology()->GetDefinitions();
  entry->AddSpelling(definitions.language() + ".0", word->spelling());
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) joined += (i > 0 ? " . " : "") + texts[i];
  LexicalPronunciation pronunciation(&phonology()->GetLegalVowels());
  std::string error;
  if (!pronunciation.FromString(joined, &error)) {
    LOG(WARNING) << "Chinese_pronounce failed for [" << word->spelling() << "]";
    return lexicon()->GetWord(kSilence, entry);
  }
  entry->AddPronunciation(definitions.language() + "-" + definitions.region() + ".0",
                          std::move(pronunciation));
  entry->SetC("Chinese_pronounce generated");
  entry->SetId(word->spelling());
  word->set_id(word->spelling());
  CodeDiagnostic(name(), record) << "Generating lexical word [" << entry->ToString()
                                 << "] for word [" << *word << "].";
  return true;
}

bool ChineseSandhi::IsThirdTonePair(const LinguisticStructure& structure, int syllable) {
  // A word's child index beyond the syllables (stale links) names no syllable to change.
  return IsIndexOf(structure.syllables(), syllable) &&
         IsIndexOf(structure.syllables(), syllable + 1) &&
         structure.syllables(syllable).stress() == CMN_LOW_DIPPING_TONE &&
         structure.syllables(syllable + 1).stress() == CMN_LOW_DIPPING_TONE;
}

bool ChineseSandhi::Process(Utterance* utterance, bool) const {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  std::vector<const Word*> proper;
  for (const Word& word : structure->words()) {
    if (word.links().has_first_child() && word.links().has_last_child()) proper.push_back(&word);
  }
  if (static_cast<int>(proper.size()) < structure->words_size()) {
    LOG(ERROR) << "Words without proper links in Utterance: " << utterance->ShortDebugString();
  }
  for (const Word* word : proper) {
    for (int j = word->links().first_child(); j < word->links().last_child(); ++j) {
      if (IsThirdTonePair(*structure, j)) {
        structure->mutable_syllables(j)->set_stress(CMN_MID_RISING_TONE);
      }
    }
  }
  for (const Word* word : proper) {
    const int j = word->links().last_child();
    if (IsThirdTonePair(*structure, j)) {
      structure->mutable_syllables(j)->set_stress(CMN_MID_RISING_TONE);
    }
  }
  return true;
}

}  // namespace speech::tts
