// A small Japanese front end for tests: a dictionary image of a dozen words with the
// part-of-speech texts of the real tokenizer, enough to read a sentence with a counted number.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace test_support {

// Words (reading, accent): ペン (ぺん, 1), 犬 (いぬ, 2), 橋 (はし, 2), 東京 (とうきょう, 0, a
// place name), 駅 (えき, 1), 行 (こう, 1), を and が (particles, no accent), 買う (かう, 0, a
// verb), 本 and 匹 (ほん, 1 and ひき, 2, counters) and ★ (a symbol with no kana reading). Digits
// are read as numbers.
std::string JapaneseDictionaryImage();

// An accent model over the 18 columns of the kiru features: `weights` gives, for an expanded
// unigram feature such as "UU0_01:はし" (reading はし at the current word), one weight per label.
std::string KiruAccentModel(const std::vector<std::string>& labels,
                            const std::map<std::string, std::vector<float>>& weights);

// The kiru accent template, spelt out line by line.
std::vector<std::string> KiruAccentTemplate();

// Writes a whole Japanese front end into `folder`: the dictionary, a grammar that reads numbers
// up to 12 (its "TOKENIZE", "CLASSIFY" and "ALL" rules), an accent model, the number-suffix rules
// of 本 and 匹, a mora table, a phonology of the language "ja" and an empty lexicon.
void WriteJapaneseFrontEnd(const std::string& folder);

// The text of a pipeline definition over those files: "in", a queue of utterances, then the
// tokenizer, classifier, verbaliser, number-suffix modifier, accent modifier and pronouncer; the
// last stream is "pronounce".
std::string JapanesePipelineText();

}  // namespace test_support
