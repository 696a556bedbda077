// The pauses and duration scales of words, for the duration models. Lengths are in seconds.
#pragma once

#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

class WordPauseHelper {
 public:
  // Creates the utterance's structure when it has none.
  WordPauseHelper(Utterance* utterance, bool apply_voice_mod)
      : structure_(utterance->mutable_linguistic()), apply_voice_mod_(apply_voice_mod) {}

  // Sets the pauses of the first and the last word. A length that is not positive sets nothing.
  void SetBoundaryPauses(float leading, float trailing, bool overwrite);

  // 1 unless the word's voice modification has a scale.
  float GetDurationScale(int word_index) const;

  // False, with the length NaN, for a word without a pause.
  bool GetPauseLength(int word_index, float* length) const;

  // The word's pause or else the default, scaled when voice modifications apply.
  float GetScaledPauseLength(float default_length, int word_index) const;

 private:
  LinguisticStructure* const structure_;
  const bool apply_voice_mod_;
};

}  // namespace speech::tts
