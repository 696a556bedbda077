// Re-reads every number followed by a counter word in an utterance: the readings in the two words'
// ids become those that the verbaliser gives the pair, and their accents stay. An id that is not a
// reading, "_" and an accent keeps its text when no new reading comes out for it.
#pragma once

#include <memory>

#include "vocalis/japanese/number_suffix/suffix_word_verbalizer.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts::japanese {

class NumberSuffixWordModifier {
 public:
  // Replaces any earlier verbaliser.
  bool Init(std::unique_ptr<SuffixWordVerbalizerInterface> verbalizer);

  // Always true.
  bool Process(Utterance* utterance) const;

 private:
  std::unique_ptr<SuffixWordVerbalizerInterface> verbalizer_;
};

}  // namespace speech::tts::japanese
