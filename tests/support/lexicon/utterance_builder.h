// Utterances whose linguistic structure is written out by hand, linked as the engine links it.
#pragma once

#include <string>
#include <vector>

#include "vocalis/schemas/phonology/lexicon.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace test_support {

struct TestSyllable {
  int stress;  // -1 leaves it unset.
  std::vector<std::string> phonemes;
};

// Appends a word with its syllables and phonemes. A silence word ("sil") gets no lexical syntax.
void AddWord(speech::tts::Utterance* utterance, const std::string& id,
             speech::tts::LexiconProto::Entry::Syntax syntax,
             const std::vector<TestSyllable>& syllables);

// A word "sil" of one syllable "sil".
void AddSilence(speech::tts::Utterance* utterance);

// An utterance of the words, given as the text of a LinguisticStructure, each the only child of a
// token of its own. The text must parse.
speech::tts::Utterance WordsWithTokens(const std::string& words);

}  // namespace test_support
