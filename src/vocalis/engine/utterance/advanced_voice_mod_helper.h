// Hands the voice modifications of the markup down to the words that were made from it.
#pragma once

namespace speech::tts {

class Utterance;

class AdvancedVoiceModHelper {
 public:
  // Each word gets the basic modification of the `Say` that its token came from, and those advanced
  // ones that are for it or for all words. Always true.
  static bool DispatchVoiceModToWords(Utterance* utterance);
};

}  // namespace speech::tts
