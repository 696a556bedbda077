#include "tests/support/japanese/japanese_front_end.h"

#include <vector>

#include "tests/support/crf_model/crf_model_writer.h"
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

std::vector<std::string> KiruAccentTemplate() {
  constexpr int kColumns = 18;
  const auto column = [](int j) { return (j < 10 ? "0" : "") + std::to_string(j); };
  const auto at = [](int i, int j) {
    return "%x[" + std::to_string(i) + "," + std::to_string(j) + "]";
  };
  std::vector<std::string> lines;
  for (int i = -2; i <= 2; ++i) {
    for (int j = 1; j < kColumns; ++j) {
      lines.push_back("UU" + std::to_string(i) + "_" + column(j) + ":" + at(i, j));
    }
  }
  for (int i = -2; i <= 1; ++i) {
    for (int j = 1; j < kColumns; ++j) {
      lines.push_back("UB" + std::to_string(i) + "_" + std::to_string(i + 1) + "_" + column(j) +
                      ":" + at(i, j) + "/" + at(i + 1, j));
    }
  }
  return lines;
}

std::string KiruAccentModel(const std::vector<std::string>& labels,
                            const std::map<std::string, std::vector<float>>& weights) {
  CrfModelContents contents;
  contents.xsize = 18;
  contents.labels = labels;
  contents.unigram_templates = KiruAccentTemplate();
  for (const auto& [feature, label_weights] : weights) {
    contents.features[feature] = static_cast<uint32_t>(contents.weights.size());
    for (size_t label = 0; label < labels.size(); ++label) {
      contents.weights.push_back(label < label_weights.size() ? label_weights[label] : 0.0f);
    }
  }
  return WriteCrfModel(contents);
}

}  // namespace test_support
