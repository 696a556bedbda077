// Turns the words of a linguistic utterance into syllables and segments, and then writes the
// model features of every specification item: the features that the voice's params list under
// "specification", computed by the voice's LinguisticAttributes and stored in the item's "mf" map.
//
// The "specification" definition names, for each relation ("segment", "syllable", "word",
// "token", "phrase", "utterance") and position ("this", "prev", "next", "prev_prev",
// "next_next"), a list of features; the key of each value is relation+position+feature. Diphone
// voices nest that under a group: "left" describes the left phone, "joint" pairs a feature of the
// segment before the context with that of the context ("a-b"), and any other group the right phone.
//
// A builder lives for one request and borrows everything it is given.
#pragma once

#include <string>

#include "vocalis/synthesis/common/tree_map.h"
#include "vocalis/synthesis/linguistic/attributes/linguistic_attributes.h"
#include "vocalis/synthesis/linguistic/engine_lexicon/lexicon.h"
#include "vocalis/synthesis/linguistic/items/linguistic_utterance.h"

namespace speech::fenra {

class LinguisticBuilder {
 public:
  // For utterances that arrive with their phones.
  LinguisticBuilder(const TreeMap& params, const LinguisticAttributes* attributes)
      : LinguisticBuilder(params, nullptr, nullptr, attributes) {}

  // The request's lexicon is asked first, for the words that it holds. Either may be null.
  LinguisticBuilder(const TreeMap& params, const Lexicon* lexicon, const Lexicon* request_lexicon,
                    const LinguisticAttributes* attributes)
      : params_(params),
        lexicon_(lexicon),
        request_lexicon_(request_lexicon),
        attributes_(attributes) {}
  virtual ~LinguisticBuilder() = default;

  // Appends the word's syllables and segments to their streams, under the word. The phones come
  // from the word's "pron" or, without one, from the lexicons by its "name" and "variant". False
  // after an error line when the word has no pronunciation.
  virtual bool AddWord(LinguisticUtterance* utterance, LinguisticItem* word);

  // Writes the phone positions and every listed feature of every specification item. Needs the
  // params "unit_type" and "specification"; with "stress" in the params, every segment also gets
  // its computed "stress".
  bool MakeSpecification(LinguisticUtterance* utterance);

  // The segment that stands for the unit at `position` of the segment's `relation`: the context's
  // last segment when looking back, its first otherwise, and the segment itself where the context
  // does not exist. Null, after an error line, for an unknown relation or position.
  LinguisticItem* GetContextItem(LinguisticItem* segment, const std::string& relation,
                                 const std::string& position) const;

  // The phone's name without its stress mark; the mark becomes the syllable's "stress".
  std::string SplitStress(const std::string& token, LinguisticItem* syllable) const;

  // A builder without attributes is fatal.
  const LinguisticAttributes& GetLinguisticAttributes() const;

 private:
  bool FetchTokens(const LinguisticUtterance& utterance, const LinguisticItem& word,
                   std::vector<std::string>* tokens) const;
  bool AddSegmentStress(LinguisticUtterance* utterance) const;
  bool MakePhoneSpecification(LinguisticUtterance* utterance, const TreeMap& definition) const;
  bool MakeDiphoneSpecification(LinguisticUtterance* utterance, const TreeMap& definition) const;

  const TreeMap& params_;
  const Lexicon* lexicon_;
  const Lexicon* request_lexicon_;
  const LinguisticAttributes* attributes_;
};

}  // namespace speech::fenra
