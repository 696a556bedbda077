#include "vocalis/japanese/pronounce/japanese_phrase_pronounce.h"

#include "base/logging.h"
#include "vocalis/japanese/pronounce/japanese_pronounce.h"
#include "vocalis/lexicon/features/japanese_pitch_accent.h"

namespace speech::tts::japanese {

bool JapanesePhrasePronounceData::Load(FileResource* file) {
  MoraTable table;
  if (!LoadMoraPhonemes(file, &table, EmptyPhonemes::kMalformed)) return false;
  // The table is also refused when the mora splitter's trie cannot be built from its keys: data
  // without it could pronounce no utterance.
  morae_ = JapanesePronounceUtil::Create(std::move(table));
  return morae_ != nullptr;
}

bool JapanesePhrasePronounceData::SplitIntoPhonems(const std::string& mora,
                                                   std::vector<std::string>* phonemes) const {
  const std::vector<std::string>* found = morae_ != nullptr ? morae_->MoraPhonemes(mora) : nullptr;
  if (found == nullptr) return false;
  *phonemes = *found;
  return !phonemes->empty();
}

bool JapanesePhrasePronounce::Init(bool generate_diagnostics, const Phonology* phonology,
                                   const JapanesePhrasePronounceData* data, Utterance* utterance) {
  PronounceAlgorithm::Init(generate_diagnostics, utterance);
  phonology_ = phonology;
  data_ = data;
  // Without loaded data or an utterance there is nothing to pronounce with, or into; the chain
  // fails at set-up rather than at the first word.
  return data_ != nullptr && data_->morae() != nullptr && utterance != nullptr;
}

bool JapanesePhrasePronounce::Pronounce() {
  Utterance* const target = utterance();
  for (int i = 0; i < target->linguistic().words_size(); ++i) {
    if (!AppendMoraSyllables(*data_->morae(), i, target,
                             "Error: !(JapanesePhrasePronounceData::GetPronunciationAndAccent( "
                             "word->id(), &pron, &accent_position))")) {
      return false;
    }
  }
  for (int i = 0; i < target->linguistic().syllables_size(); ++i) {
    const std::string& name = target->linguistic().syllables(i).name();
    std::vector<std::string> phonemes;
    if (!data_->SplitIntoPhonems(name, &phonemes)) {
      LOG(ERROR) << "Error: (!(data_->SplitIntoPhonems(syllable->name(), &phonemes))). message: "
                 << "Failed to find phones for:" << name;
      return false;
    }
    AppendPhonemes(phonemes, i, target);
  }
  if (phonology_ != nullptr) SetJapaneseSyllableFeatures(*phonology_, target);
  return true;
}

}  // namespace speech::tts::japanese
