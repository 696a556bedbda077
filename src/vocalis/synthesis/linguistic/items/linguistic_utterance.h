// The input of the synthesizers: linguistic items in six streams, each item's daughters in the
// stream below it. A phrase holds tokens, a token words, a word syllables, a syllable phonemes
// (the segments) and a phoneme its specification items, the units that are selected or modelled.
#pragma once

#include <string>
#include <string_view>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/items/linguistic_item.h"

namespace speech::fenra {

class LinguisticUtterance {
 public:
  LinguisticUtterance() = default;
  LinguisticUtterance(const LinguisticUtterance&) = delete;
  LinguisticUtterance& operator=(const LinguisticUtterance&) = delete;

  LinguisticStream& phrases() { return phrases_; }
  LinguisticStream& tokens() { return tokens_; }
  LinguisticStream& words() { return words_; }
  LinguisticStream& syllables() { return syllables_; }
  LinguisticStream& phonemes() { return phonemes_; }
  LinguisticStream& specifications() { return specifications_; }
  const LinguisticStream& phrases() const { return phrases_; }
  const LinguisticStream& tokens() const { return tokens_; }
  const LinguisticStream& words() const { return words_; }
  const LinguisticStream& syllables() const { return syllables_; }
  const LinguisticStream& phonemes() const { return phonemes_; }
  const LinguisticStream& specifications() const { return specifications_; }

  // Utterance-level features, such as "morwick_prons".
  TreeMap& features() { return features_; }
  const TreeMap& features() const { return features_; }

  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }

  // Deletes every item and the name; the features stay.
  void Clear();

  // Checks the links of the phrase, word, syllable, phoneme and specification streams, and logs
  // the first fault that it finds.
  bool Validate() const;

 private:
  // Only these six streams are filled or read anywhere, so no other stream, counter or flag is
  // kept beside them.
  LinguisticStream tokens_;
  LinguisticStream words_;
  LinguisticStream syllables_;
  LinguisticStream phonemes_;
  LinguisticStream specifications_;
  LinguisticStream phrases_;
  TreeMap features_;
  std::string name_;
};

// Checks one stream's links, as Validate does.
bool ValidateStream(const LinguisticStream& stream);

// Copies the named word features (`keys` is a comma-separated list) onto the specification items
// below each word. The first word of the stream is left out, as the voices were built that way.
// A word without syllables, or whose syllables have no phonemes, has no items to give them to.
// Always true: nothing here can fail.
bool PropagateWordFeatures(std::string_view keys, LinguisticUtterance* utterance);

// The phonemes' ends from their specification items' times. A unit that the synthesizer left
// without "end" or "mid" (as when it ran out of models before the last unit) gives 0 rather than
// ending the process over a missing feature, so that the synthesizer can still report its own
// failure to the caller.

// Gives every phoneme with a specification item that item's "end".
void CopyPhoneEnds(LinguisticUtterance* utterance);

// Gives each phoneme the "mid" of the diphone that follows it, and the last one its own
// diphone's "end". For a compiled voice's placeholder times, every phoneme gets 0.1 s more than
// the one before.
void CopyDiphoneEnds(LinguisticUtterance* utterance);

}  // namespace speech::fenra
