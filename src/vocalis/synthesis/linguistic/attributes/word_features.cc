// Features of the segment's word: its class, its syllables, and the content words around it.
// A function word is one that the phone class "word_type" lists.

#include <string>

#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"
#include "vocalis/synthesis/linguistic/attributes/feature_functions.h"

namespace speech::fenra::features {
namespace {

bool IsFunctionWord(const LinguisticAttributes& attributes, const std::string& word) {
  return attributes.HasPhoneFeature(word, "word_type");
}

bool WordType(const LinguisticAttributes& attributes, const LinguisticUtterance&,
              const LinguisticItem& item, std::string* out) {
  if (!item.HasName()) return FailWithDump("Phoneme does not contain name!", &item);
  if (item.name() == "sil") {
    *out = "sil";
    return true;
  }
  const LinguisticItem* word = Ancestor(item, 2);
  if (word == nullptr || !word->HasName()) return FailWithDump("Word does not contain name!", word);
  *out = IsFunctionWord(attributes, word->name()) ? word->name() : "content";
  return true;
}

bool Emphasis(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem& item,
              std::string* out) {
  const LinguisticItem* word = Ancestor(item, 2);
  const Val* emphasis = word == nullptr ? nullptr : word->Find("emphasis");
  *out = emphasis == nullptr ? "false" : ValueText(*emphasis);
  return true;
}

bool WordPos(const LinguisticAttributes&, const LinguisticUtterance&, const LinguisticItem&,
             std::string* out) {
  *out = "content";
  return true;
}

bool NumSyllablesInWord(const LinguisticAttributes&, const LinguisticUtterance&,
                        const LinguisticItem& item, std::string* out) {
  const LinguisticItem* word = Ancestor(item, 2);
  *out = word == nullptr ? IntToString(0) : NumDaughtersString(*word);
  return true;
}

int SyllablePositionInWord(const LinguisticItem& item) {
  const LinguisticItem* syllable = item.parent();
  const LinguisticItem* word = Ancestor(item, 2);
  const int position = word == nullptr ? 0 : PositionAmongDaughters(*word, *syllable);
  // A segment with a word has a syllable.
  if (position == 0) FENRA_LOG_ERROR("Cannot find the position of a given item.");
  return position;
}

bool ForwardPositionOfSyllableInWord(const LinguisticAttributes&, const LinguisticUtterance&,
                                     const LinguisticItem& item, std::string* out) {
  *out = IntToString(SyllablePositionInWord(item));
  return true;
}

bool BackwardPositionOfSyllableInWord(const LinguisticAttributes&, const LinguisticUtterance&,
                                      const LinguisticItem& item, std::string* out) {
  const LinguisticItem* word = Ancestor(item, 2);
  const int count = word == nullptr ? 0 : NumDaughters(*word);
  *out = IntToString(count - SyllablePositionInWord(item) + 1);
  return true;
}

// What the walks over the neighbouring words count.
enum class Counting {
  kFunctionWordsUpToContentWord,  // Consecutive function words, up to the nearest content word.
  kContentWordsInPhrase,          // Content words, up to the nearest pause.
};

struct WordWalk {
  bool forward;
  Counting counting;
  const char* missing_word;  // The error for a segment without a word.
};

constexpr WordWalk kToPreviousContentWord = {false, Counting::kFunctionWordsUpToContentWord,
                                             "Missing parent in NumWordsToPreviousContentWord"};
constexpr WordWalk kToNextContentWord = {true, Counting::kFunctionWordsUpToContentWord,
                                         "Missing parent in NumWordsToNextContentWord."};
constexpr WordWalk kContentWordsBefore = {false, Counting::kContentWordsInPhrase,
                                          "Missing parent in NumContentWordsBeforeThisInPhrase"};
constexpr WordWalk kContentWordsAfter = {true, Counting::kContentWordsInPhrase,
                                         "Missing parent in NumContentWordsAfterThisInPhrase"};

// Walks from the segment's word along the word stream, without counting the word itself; every
// walk stops at a pause word and at the end of the stream.
template <const WordWalk& kWalk>
bool CountWords(const LinguisticAttributes& attributes, const LinguisticUtterance&,
                const LinguisticItem& item, std::string* out) {
  const LinguisticItem* word = Ancestor(item, 2);
  if (word == nullptr) {
    FENRA_LOG_ERROR("%s", kWalk.missing_word);
    return false;
  }
  int count = 0;
  for (const LinguisticItem* other = kWalk.forward ? word->next() : word->prev(); other != nullptr;
       other = kWalk.forward ? other->next() : other->prev()) {
    if (!other->HasName()) return FailWithDump("Word doesn't have name!", other);
    if (other->name() == "sil") break;
    const bool function_word = IsFunctionWord(attributes, other->name());
    if (kWalk.counting == Counting::kFunctionWordsUpToContentWord) {
      if (!function_word) break;
      ++count;
    } else {
      count += !function_word;
    }
  }
  *out = IntToString(count);
  return true;
}

}  // namespace

void AddWordFeatures(FeatureTable* table) {
  table->insert({
      {"word_type", WordType},
      {"emphasis", Emphasis},
      {"word_pos", WordPos},
      {"num_syllables_in_word", NumSyllablesInWord},
      {"forward_position_of_syllable_in_word", ForwardPositionOfSyllableInWord},
      {"backward_position_of_syllable_in_word", BackwardPositionOfSyllableInWord},
      {"num_words_to_previous_content_word", CountWords<kToPreviousContentWord>},
      {"num_words_to_next_content_word", CountWords<kToNextContentWord>},
      {"num_content_words_before_this_in_phrase", CountWords<kContentWordsBefore>},
      {"num_content_words_after_this_in_phrase", CountWords<kContentWordsAfter>},
  });
}

}  // namespace speech::fenra::features
