#include "vocalis/engine/utterance/word_pause_helper.h"

#include <limits>

namespace speech::tts {

void WordPauseHelper::SetBoundaryPauses(float leading, float trailing, bool overwrite) {
  if (structure_->words().empty()) return;
  const auto set_pause = [&](int word_index, float length) {
    Word* word = structure_->mutable_words(word_index);
    if (length > 0 && (overwrite || !word->has_pause_length())) word->set_pause_length(length);
  };
  set_pause(0, leading);
  set_pause(structure_->words_size() - 1, trailing);
}

float WordPauseHelper::GetDurationScale(int word_index) const {
  const VoiceMod& voice_mod = structure_->words(word_index).voice_mod();
  return voice_mod.has_dur_scale() ? voice_mod.dur_scale() : 1.0f;
}

bool WordPauseHelper::GetPauseLength(int word_index, float* length) const {
  const Word& word = structure_->words(word_index);
  *length = word.has_pause_length() ? word.pause_length() : std::numeric_limits<float>::quiet_NaN();
  return word.has_pause_length();
}

float WordPauseHelper::GetScaledPauseLength(float default_length, int word_index) const {
  float length = 0;
  if (!GetPauseLength(word_index, &length)) length = default_length;
  return apply_voice_mod_ ? length * GetDurationScale(word_index) : length;
}

}  // namespace speech::tts
