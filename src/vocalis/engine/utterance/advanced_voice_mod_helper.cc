#include "vocalis/engine/utterance/advanced_voice_mod_helper.h"

#include "vocalis/engine/utterance/links.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {
namespace {

constexpr int kAllWords = -1;

const Say* SayOf(const Utterance& utterance, const Word& word) {
  const auto& tokens = utterance.linguistic().tokens();
  if (!IsIndexOf(tokens, ParentIndex(word))) return nullptr;
  const int say_index = ParentIndex(tokens[ParentIndex(word)]);
  const auto& says = utterance.sentence().say();
  return IsIndexOf(says, say_index) ? &says[say_index] : nullptr;
}

void SetVoiceMod(const VoiceMod& source, int word_index, Word* word) {
  VoiceMod* voice_mod = word->mutable_voice_mod();
  *voice_mod = source;
  voice_mod->clear_advanced();
  for (const AdvancedVoiceMod& advanced : source.advanced()) {
    if (advanced.word_index() == word_index || advanced.word_index() == kAllWords) {
      *voice_mod->add_advanced() = advanced;
    }
  }
  if (voice_mod->ByteSizeLong() == 0) word->clear_voice_mod();
}

}  // namespace

bool AdvancedVoiceModHelper::DispatchVoiceModToWords(Utterance* utterance) {
  LinguisticStructure* structure = utterance->mutable_linguistic();
  for (int i = 0; i < structure->words_size(); ++i) {
    Word* word = structure->mutable_words(i);
    const Say* say = SayOf(*utterance, *word);
    if (say != nullptr && say->has_voicemod()) SetVoiceMod(say->voicemod(), i, word);
  }
  return true;
}

}  // namespace speech::tts
