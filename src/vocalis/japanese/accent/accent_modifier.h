// Re-estimates the accent type of every word of a Japanese utterance in its context and marks the
// words that begin accent phrases. Words carry ids of the form reading, "_", accent type (はし_2);
// the labeller's "B-0" turns はし_2 into はし_0 and begins a phrase there.
#pragma once

#include "vocalis/japanese/accent/accent_labeler.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts::japanese {

class JapaneseAccentModifier {
 public:
  // The labeller must outlive the modifier.
  explicit JapaneseAccentModifier(const AccentLabelerInterface* labeler) : labeler_(labeler) {}

  // False for an utterance that does not begin and end with silence, and at a label that is not
  // "B-" or "I-" and a number. When the labeller gives no labels the utterance passes unchanged,
  // with a warning.
  bool Process(Utterance* utterance) const;

  // What the labeller is told of word `index`.
  static AccentLabelerInput BuildAccentLabelerInput(const Utterance& utterance, int index);

 private:
  const AccentLabelerInterface* labeler_;
};

}  // namespace speech::tts::japanese
