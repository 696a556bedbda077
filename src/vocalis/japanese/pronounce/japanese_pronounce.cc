#include "vocalis/japanese/pronounce/japanese_pronounce.h"

#include "base/logging.h"
#include "vocalis/engine/utterance/linguistic_structure_helper.h"
#include "vocalis/engine/utterance/links.h"
#include "vocalis/engine/utterance/word_classes.h"
#include "vocalis/lexicon/features/japanese_pitch_accent.h"

namespace speech::tts::japanese {

bool AppendMoraSyllables(const JapanesePronounceUtil& morae, int index, Utterance* utterance,
                         const char* reading_failure) {
  Word* word = utterance->mutable_linguistic()->mutable_words(index);
  std::vector<std::string> moras;
  if (word->id() == kSilenceId) {
    moras = {kSilenceId};
  } else {
    std::string reading;
    int32_t accent;
    if (!JapanesePronounceUtil::GetPronunciationAndAccent(word->id(), &reading, &accent)) {
      LOG(ERROR) << reading_failure;
      return false;
    }
    word->set_pitch_accent(accent);
    moras = morae.SplitMoras(reading);
    ResolveLongVowelMarks(&moras);
    word->set_id(reading);
  }
  if (!word->id().empty() && moras.empty()) {
    LOG(ERROR) << "Could not find moras for word:[" << word->id() << "].";
    return false;
  }
  const int first = utterance->linguistic().syllables_size();
  SetFirstChild(word, first);
  SetLastChild(word, first + static_cast<int>(moras.size()) - 1);
  LinguisticStructureHelper helper(utterance);
  for (const std::string& mora : moras) {
    Syllable* syllable = helper.AppendSyllableWithoutLinks();
    SetParent(syllable, index);
    syllable->set_name(mora);
  }
  return true;
}

void AppendPhonemes(const std::vector<std::string>& phonemes, int index, Utterance* utterance) {
  Syllable* syllable = utterance->mutable_linguistic()->mutable_syllables(index);
  const int first = utterance->linguistic().phonemes_size();
  SetFirstChild(syllable, first);
  SetLastChild(syllable, first + static_cast<int>(phonemes.size()) - 1);
  LinguisticStructureHelper helper(utterance);
  for (const std::string& name : phonemes) {
    Phoneme* phoneme = helper.AppendPhonemeWithoutLinks();
    SetParent(phoneme, index);
    phoneme->set_name(name);
  }
}

bool JapanesePronounce::Init(const Phonology* phonology, const MoraTable& table) {
  util_ = JapanesePronounceUtil::Create(table);
  return Pronounce::Init(phonology, nullptr, nullptr, nullptr) && util_ != nullptr;
}

bool JapanesePronounce::Process(Utterance* utterance, bool collect_diagnostics) const {
  if (!AssignMoras(utterance)) return false;
  AssignPhonemes(utterance);
  SetJapaneseSyllableFeatures(*phonology(), utterance);
  return true;
}

bool JapanesePronounce::AssignMoras(Utterance* utterance) const {
  if (util_ == nullptr) {
    LOG(ERROR) << "Failed to allocate splitter. Need to initialize before calling this function.";
    return false;
  }
  for (int i = 0; i < utterance->linguistic().words_size(); ++i) {
    if (!AppendMoraSyllables(*util_, i, utterance,
                             "Error: !(JapanesePronounceUtil::GetPronunciationAndAccent( "
                             "word->id(), &pron, &accent_position))")) {
      return false;
    }
  }
  return true;
}

void JapanesePronounce::AssignPhonemes(Utterance* utterance) const {
  for (int i = 0; i < utterance->linguistic().syllables_size(); ++i) {
    const std::string& mora = utterance->linguistic().syllables(i).name();
    const std::vector<std::string>* phonemes = util_->MoraPhonemes(mora);
    if (phonemes == nullptr || phonemes->empty()) {
      LOG(ERROR) << "Failed to find phones for:" << mora;
      continue;
    }
    AppendPhonemes(*phonemes, i, utterance);
  }
}

}  // namespace speech::tts::japanese
