// Features of the segment's phrase and of the whole utterance. The phrase stream alternates pause
// phrases, named "sil", with spoken ones, and ends with a pause.

#include <string>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra::features {
namespace {

// Levels between a phrase and its words, and its syllables.
constexpr int kWordDepth = 2;
constexpr int kSyllableDepth = 3;

bool TobiEndTone(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem&,
                 std::string* out) {
  *out = "L";
  return true;
}

// The count of the segment's words or syllables in its phrase.
template <int kDepth>
bool NumInPhrase(const LinguisticAttributes&, const LinguisticUtterance&,
                 const LinguisticItem& item, std::string* out) {
  const LinguisticItem* phrase = Ancestor(item, 4);
  if (phrase == nullptr) {
    *out = IntToString(0);
  } else {
    *out = kDepth == kWordDepth ? NumGrandchildrenString(*phrase)
                                : NumGreatGrandchildrenString(*phrase);
  }
  return true;
}

// The position of the segment's word or syllable in its phrase.
template <int kDepth>
int PositionInPhrase(const LinguisticItem& item) {
  const LinguisticItem* phrase = Ancestor(item, 4);
  const LinguisticItem* unit = Ancestor(item, 4 - kDepth);
  const int position =
      phrase == nullptr || unit == nullptr ? 0 : PositionAmongDescendants(*phrase, kDepth, *unit);
  if (position != 0) return position;
  FENRA_LOG_ERROR("Cannot find the position of a given item.");
  return kPositionNotFound;
}

template <int kDepth>
bool ForwardPositionInPhrase(const LinguisticAttributes&, const LinguisticUtterance&,
                             const LinguisticItem& item, std::string* out) {
  *out = IntToString(PositionInPhrase<kDepth>(item));
  return true;
}

template <int kDepth>
bool BackwardPositionInPhrase(const LinguisticAttributes& attributes,
                              const LinguisticUtterance& utterance, const LinguisticItem& item,
                              std::string* out) {
  NumInPhrase<kDepth>(attributes, utterance, item, out);
  *out = IntToString(StringToInt(*out) - PositionInPhrase<kDepth>(item) + 1);
  return true;
}

template <int kDepth>
bool NumInUtterance(const LinguisticAttributes&, const LinguisticUtterance& utterance,
                    const LinguisticItem&, std::string* out) {
  int count = 0;
  for (const LinguisticItem* phrase = utterance.phrases().head(); phrase != nullptr;
       phrase = phrase->next()) {
    count += kDepth == kWordDepth ? NumGrandchildren(*phrase) : NumGreatGrandchildren(*phrase);
  }
  *out = IntToString(count);
  return true;
}

bool ForwardPositionOfWordInUtterance(const LinguisticAttributes&, const LinguisticUtterance&,
                                      const LinguisticItem& item, std::string* out) {
  const LinguisticItem* word = Ancestor(item, 2);
  *out = IntToString(word == nullptr ? 0 : ItemIndex(word));
  return true;
}

// A phrase counts when it is spoken and not the last spoken one: the final pause and the phrase
// before it are the utterance's end. Stops at `end`, which is not counted. -1 for a phrase
// without a name.
int CountPhrases(const LinguisticUtterance& utterance, const LinguisticItem* end) {
  int count = 0;
  for (const LinguisticItem* phrase = utterance.phrases().head(); phrase != end;
       phrase = phrase->next()) {
    if (!phrase->HasName()) {
      FailWithDump("Phrase does not contain name!", phrase);
      return -1;
    }
    count +=
        phrase->name() != "sil" && phrase->next() != nullptr && phrase->next()->next() != nullptr;
  }
  return count;
}

int NumPhrases(const LinguisticUtterance& utterance) {
  const int count = CountPhrases(utterance, nullptr);
  return count < 0 ? 0 : count + 1;
}

int PhrasePosition(const LinguisticUtterance& utterance, const LinguisticItem& item) {
  const LinguisticItem* phrase = Ancestor(item, 4);
  bool found = false;
  for (const LinguisticItem* other = utterance.phrases().head(); other != nullptr && !found;
       other = other->next()) {
    found = other == phrase;
  }
  if (!found) {
    FENRA_LOG_ERROR("Failed to find token in phrase");
    return kPositionNotFound;
  }
  const int count = CountPhrases(utterance, phrase);
  return count < 0 ? kPositionNotFound : count + 1;
}

bool NumPhrasesInUtterance(const LinguisticAttributes&, const LinguisticUtterance& utterance,
                           const LinguisticItem&, std::string* out) {
  *out = IntToString(NumPhrases(utterance));
  return true;
}

bool ForwardPositionOfPhraseInUtterance(const LinguisticAttributes&,
                                        const LinguisticUtterance& utterance,
                                        const LinguisticItem& item, std::string* out) {
  *out = IntToString(PhrasePosition(utterance, item));
  return true;
}

bool BackwardPositionOfPhraseInUtterance(const LinguisticAttributes&,
                                         const LinguisticUtterance& utterance,
                                         const LinguisticItem& item, std::string* out) {
  *out = IntToString(NumPhrases(utterance) - PhrasePosition(utterance, item) + 1);
  return true;
}

}  // namespace

void AddPhraseFeatures(FeatureTable* table) {
  table->insert({
      {"tobi_end_tone", TobiEndTone},
      {"num_words_in_phrase", NumInPhrase<kWordDepth>},
      {"num_syllables_in_phrase", NumInPhrase<kSyllableDepth>},
      {"forward_position_of_word_in_phrase", ForwardPositionInPhrase<kWordDepth>},
      {"backward_position_of_word_in_phrase", BackwardPositionInPhrase<kWordDepth>},
      {"forward_position_of_syllable_in_phrase", ForwardPositionInPhrase<kSyllableDepth>},
      {"backward_position_of_syllable_in_phrase", BackwardPositionInPhrase<kSyllableDepth>},
      {"num_words_in_utterance", NumInUtterance<kWordDepth>},
      {"num_syllables_in_utterance", NumInUtterance<kSyllableDepth>},
      {"forward_position_of_word_in_utterance", ForwardPositionOfWordInUtterance},
      {"num_phrases_in_utterance", NumPhrasesInUtterance},
      {"forward_position_of_phrase_in_utterance", ForwardPositionOfPhraseInUtterance},
      {"backward_position_of_phrase_in_utterance", BackwardPositionOfPhraseInUtterance},
  });
}

}  // namespace speech::fenra::features
