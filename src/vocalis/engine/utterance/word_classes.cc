#include "vocalis/engine/utterance/word_classes.h"

#include <algorithm>
#include <string_view>

#include "vocalis/engine/utterance/links.h"
#include "vocalis/schemas/textnorm/homograph_definitions.pb.h"

namespace speech::tts {

bool IsContentWord(const Word& word) {
  constexpr std::string_view kCategories[] = {"ADJ", "ADV", "NOUN", "VERB", "X"};
  return std::count(std::begin(kCategories), std::end(kCategories), word.syntax().category()) != 0;
}

const Word* NearestWordNotIn(const LinguisticStructure& structure, int word_index, int step,
                             const HomographDefinition& rule) {
  const auto& stop_words = rule.stop_word();
  for (int i = word_index + step; IsIndexOf(structure.words(), i); i += step) {
    const Word& word = structure.words(i);
    if (!word.has_spelling()) continue;
    if (std::count(stop_words.begin(), stop_words.end(), word.spelling()) == 0) return &word;
  }
  return nullptr;
}

}  // namespace speech::tts
