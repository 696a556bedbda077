// A small Japanese front end for tests: a dictionary image of a dozen words with the
// part-of-speech texts of the real tokenizer, enough to read a sentence with a counted number.
#pragma once

#include <string>

namespace test_support {

// Words (reading, accent): ペン (ぺん, 1), 犬 (いぬ, 2), 橋 (はし, 2), 東京 (とうきょう, 0, a
// place name), 駅 (えき, 1), 行 (こう, 1), を and が (particles, no accent), 買う (かう, 0, a
// verb), 本 and 匹 (ほん, 1 and ひき, 2, counters) and ★ (a symbol with no kana reading). Digits
// are read as numbers.
std::string JapaneseDictionaryImage();

}  // namespace test_support
