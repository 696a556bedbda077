#include "vocalis/engine/utterance/pronunciation_strings.h"

#include "vocalis/engine/utterance/links.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {
namespace {

template <typename List, typename ToText>
std::string JoinRange(const List& list, int first, int last, const char* separator,
                      ToText to_text) {
  std::string text;
  if (first < 0 || last >= list.size()) return text;
  for (int i = first; i <= last; ++i) {
    if (i > first) text += separator;
    text += to_text(list[i]);
  }
  return text;
}

}  // namespace

std::string SyllablePronunciationString(const Utterance& utterance, const Syllable& syllable) {
  const auto to_text = [&](const Phoneme& phoneme) {
    return phoneme.vowel() ? phoneme.name() + std::to_string(syllable.stress()) : phoneme.name();
  };
  return JoinRange(utterance.linguistic().phonemes(), FirstChildIndex(syllable),
                   LastChildIndex(syllable), " ", to_text);
}

std::string SyllableRangePronunciationString(const Utterance& utterance, int first, int last) {
  const auto to_text = [&](const Syllable& syllable) {
    return SyllablePronunciationString(utterance, syllable);
  };
  return JoinRange(utterance.linguistic().syllables(), first, last, " . ", to_text);
}

std::string WordPronunciationString(const Utterance& utterance, const Word& word) {
  return SyllableRangePronunciationString(utterance, FirstChildIndex(word), LastChildIndex(word));
}

}  // namespace speech::tts
