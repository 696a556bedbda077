#include "tests/support/japanese/japanese_front_end.h"

#include <vector>

#include "tests/support/kiru_image/kiru_image_writer.h"

namespace test_support {
namespace {

enum Pos : uint16_t {
  kNoun = 1,
  kPlaceName,
  kParticle,
  kVerb,
  kNumber,
  kCounter,
  kSymbol,
  kKanjiNumber,
  kReadingSpan,
  kPosCount,
};

const char* const kPosTexts[kPosCount] = {
    "",
    "名詞,一般,*,*,*,*,*,*",
    "名詞,固有名詞,地域,一般,*,*,*,*",
    "助詞,格助詞,一般,*,*,*,*,*",
    "動詞,自立,*,*,五段・ワ行促音便,基本形,*,*",
    "名詞,数,*,*,*,*,*,*",
    "名詞,接尾,助数詞,*,*,*,*,*",
    "記号,一般,*,*,*,*,*,*",
    "名詞,数,*,*,*,*,*,*",
    "名詞,一般,*,*,*,*,*,*",
};

// The dataset's rule table and the range list that marks counters.
constexpr int kRuleCount = 22;
constexpr int kReadingSpanRule = 1;
constexpr int kNumberRule = 4;
constexpr int kKanjiNumberRule = 5;
constexpr int kCounterList = 21;

}  // namespace

std::string JapaneseDictionaryImage() {
  const std::vector<DictionaryEntry> entries = {
      {"ペン", "ぺん", 100, kNoun, kNoun, 1},
      {"犬", "いぬ", 100, kNoun, kNoun, 2},
      {"橋", "はし", 100, kNoun, kNoun, 2},
      {"東京", "とうきょう", 100, kPlaceName, kPlaceName, 0},
      {"駅", "えき", 100, kNoun, kNoun, 1},
      {"行", "こう", 100, kNoun, kNoun, 1},
      {"を", "を", 100, kParticle, kParticle},
      {"が", "が", 100, kParticle, kParticle},
      {"買う", "かう", 100, kVerb, kVerb, 0},
      {"本", "ほん", 100, kCounter, kCounter, 1},
      {"匹", "ひき", 100, kCounter, kCounter, 2},
      {"★", "★", 100, kSymbol, kSymbol},
  };
  DatasetContents contents;
  contents.dictionary = WriteSystemDictionary(entries);
  contents.connection =
      WriteConnector(std::vector<int>(kPosCount, 100),
                     std::vector<std::vector<int>>(kPosCount, std::vector<int>(kPosCount, 100)), 1);
  for (const char* text : kPosTexts) contents.pos_strings.push_back(text);
  contents.rule_ids.assign(kRuleCount, 0);
  contents.rule_ids[kReadingSpanRule] = kReadingSpan;
  contents.rule_ids[kNumberRule] = kNumber;
  contents.rule_ids[kKanjiNumberRule] = kKanjiNumber;
  contents.rule_ids[kCounterList] = kCounter;
  contents.range_lists.assign(kRuleCount, {});
  contents.range_lists[kCounterList] = {{kCounter, kCounter}};
  contents.readings = {"いち"};
  contents.digits = {{"一", 0}};
  return WriteDatasetImage(contents);
}

}  // namespace test_support
