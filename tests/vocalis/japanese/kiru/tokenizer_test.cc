#include <gmock/gmock.h>

#include <functional>
#include <random>

#include "tests/support/kiru_image/kiru_image_writer.h"
#include "vocalis/japanese/kiru/japanese_tokenizer.h"

namespace speech::kiru {
namespace {

using test_support::AlignedImage;
using test_support::DictionaryEntry;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int kPosCount = 40;
constexpr uint16_t kNumberId = 30;
constexpr uint16_t kKanjiNumberId = 31;
constexpr uint16_t kCounterId = 32;
constexpr uint16_t kSpanId = 33;

std::string Pos(int id) { return "pos" + std::to_string(id) + ",*"; }

// A dataset over `entries` with random connection costs, a small kanji number model and
// counter words whose ids lie in range list 21.
struct Dataset {
  Dataset(const std::vector<DictionaryEntry>& entries, uint32_t seed,
          const std::function<void(test_support::DatasetContents*)>& change = {}) {
    std::mt19937 random(seed);
    test_support::DatasetContents contents;
    contents.dictionary = test_support::WriteSystemDictionary(entries);
    costs.assign(kPosCount, std::vector<int>(kPosCount));
    std::vector<int> defaults(kPosCount);
    for (int r = 0; r < kPosCount; ++r) {
      defaults[r] = 500 + random() % 100;
      for (int l = 0; l < kPosCount; ++l)
        costs[r][l] = random() % 3 ? defaults[r] : random() % 2000;
    }
    contents.connection = test_support::WriteConnector(defaults, costs, 1);
    for (int id = 0; id < kPosCount; ++id) contents.pos_strings.push_back(Pos(id));
    contents.rule_ids.assign(22, 0);
    contents.rule_ids[1] = kSpanId;
    contents.rule_ids[4] = kNumberId;
    contents.rule_ids[5] = kKanjiNumberId;
    contents.rule_ids[21] = kCounterId;
    contents.range_lists.assign(22, {});
    contents.range_lists[21] = {{kCounterId, kCounterId}, {25, 26}};
    contents.counter_suffixes = {{"\u5186\t\u3048\u3093", "type_en"}};
    // Readings by id: 0 いち, 1 に, 2 さん, 3 ひゃく, 4 じゅう, 5 まん, 6 えん, 7 びゃく.
    contents.readings = {
        "\u3044\u3061",       "\u306B",       "\u3055\u3093", "\u3072\u3083\u304F",
        "\u3058\u3085\u3046", "\u307E\u3093", "\u3048\u3093", "\u3073\u3083\u304F"};
    // Sorted by bytes: 一 (E4 B8 80), 三 (E4 B8 89), 二 (E4 BA 8C).
    contents.digits = {{"\u4E00", 0}, {"\u4E09", 2}, {"\u4E8C", 1}};
    contents.small_units = {{"\u767E", 3}, {"\u5341", 4}};
    contents.big_units = {{"\u4E07", 5}};
    contents.counters = {{"\u5186", 6}};
    contents.sound_changes = {{2u << 16 | 3, 2u << 16 | 7}};  // さん + ひゃく: さん + びゃく
    if (change) change(&contents);
    bytes = test_support::WriteDatasetImage(contents);
    image = std::make_unique<AlignedImage>(bytes);
  }

  std::string bytes;
  std::unique_ptr<AlignedImage> image;
  std::vector<std::vector<int>> costs;
};

std::vector<std::string> Surfaces(const std::vector<SegmentRecord>& records) {
  std::vector<std::string> surfaces;
  for (const SegmentRecord& r : records) surfaces.push_back(r.surface + "/" + r.reading);
  return surfaces;
}

class Tokenizer : public testing::Test {
 protected:
  void Load(const std::vector<DictionaryEntry>& entries, uint32_t seed = 1) {
    dataset_ = std::make_unique<Dataset>(entries, seed);
    ASSERT_TRUE(segmenter_.Init(dataset_->image->data(), dataset_->image->size()));
  }
  std::vector<SegmentRecord> Segment(const std::string& text,
                                     const std::vector<SegmentConstraint>& constraints = {}) {
    std::vector<SegmentRecord> records;
    EXPECT_TRUE(segmenter_.Segment(text, constraints, &records));
    return records;
  }

  std::unique_ptr<Dataset> dataset_;
  JapaneseSegmenter segmenter_;
};

// Twenty hiragana words over あ, い, う, え, お.
std::vector<DictionaryEntry> RandomWords(std::mt19937* random) {
  const std::vector<std::string> letters = {"\u3042", "\u3044", "\u3046", "\u3048", "\u304A"};
  std::vector<DictionaryEntry> entries;
  for (const auto& letter : letters) {
    entries.push_back({letter, letter, int(1000 + (*random)() % 3000),
                       uint16_t(1 + (*random)() % 20), uint16_t(1 + (*random)() % 20), -1});
  }
  while (entries.size() < 20) {
    std::string surface;
    for (int n = 2 + (*random)() % 2; n > 0; --n) surface += letters[(*random)() % 5];
    entries.push_back({surface, surface + "\u3093", int((*random)() % 5000),
                       uint16_t(1 + (*random)() % 20), uint16_t(1 + (*random)() % 20),
                       int((*random)() % 3) - 1});
  }
  return entries;
}

TEST_F(Tokenizer, BestPathEqualsBruteForce) {
  std::mt19937 random(152);
  for (int trial = 0; trial < 8; ++trial) {
    const std::vector<DictionaryEntry> entries = RandomWords(&random);
    Load(entries, trial);
    const auto& costs = dataset_->costs;
    const std::vector<std::string> letters = {"\u3042", "\u3044", "\u3046", "\u3048", "\u304A"};
    std::string text;
    for (int i = 0; i < 7; ++i) text += letters[random() % 5];

    // Every segmentation into entries; the costs of the connections and the words.
    int64_t best_cost = INT64_MAX;
    std::vector<std::string> best;
    std::vector<const DictionaryEntry*> path;
    std::function<void(size_t)> search = [&](size_t at) {
      if (at == text.size()) {
        int64_t cost = 0;
        uint16_t rid = 0;
        std::vector<std::string> words;
        for (const DictionaryEntry* e : path) {
          cost += costs[rid][e->lid] + e->cost;
          rid = e->rid;
          words.push_back(e->surface + "/" + e->reading +
                          (e->accent >= 0 ? "_" + std::to_string(e->accent) : ""));
        }
        cost += costs[rid][0];
        if (cost < best_cost) {
          best_cost = cost;
          best = words;
        }
        return;
      }
      for (const DictionaryEntry& e : entries) {
        if (text.compare(at, e.surface.size(), e.surface) != 0) continue;
        path.push_back(&e);
        search(at + e.surface.size());
        path.pop_back();
      }
    };
    search(0);
    EXPECT_EQ(Surfaces(Segment(text)), best) << trial;
  }
}

TEST_F(Tokenizer, UnknownTextBecomesRecordsOfItsKind) {
  Load({{"\u3042", "\u3042", 10, 1, 1}});
  std::vector<SegmentRecord> records;
  EXPECT_FALSE(segmenter_.Segment("", {}, &records));

  records = Segment(" ");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].surface, " ");
  EXPECT_EQ(records[0].left_features, "不定,*,*,*,*,*,*,*");

  EXPECT_THAT(Surfaces(Segment("12")), ElementsAre("12/12"));
  EXPECT_EQ(Segment("12")[0].left_features, Pos(kNumberId));
  EXPECT_THAT(Surfaces(Segment("12", {{SegmentConstraint::BOUNDARY, 1}})),
              ElementsAre("1/1", "2/2"));

  records = Segment("\u30AB\u30BF\u30AB\u30CA");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].reading, "\u304B\u305F\u304B\u306A");
  EXPECT_EQ(records[0].left_features, "UNKNOWN,*,*,*,*,*,*,*");
  EXPECT_EQ(records[0].right_features, "UNKNOWN,*,*,*,*,*,*,*");

  // A middle dot splits the runs, but the unknown words still merge into one record.
  records = Segment("\u30AB\u30BF\u30FB\u30AB\u30BF");
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].surface, "\u30AB\u30BF\u30FB\u30AB\u30BF");
  EXPECT_EQ(records[0].reading, "\u304B\u305F\u30FB\u304B\u305F");
  // A prolonged sound mark starts no run: it stays as it is.
  EXPECT_EQ(Segment("\u30FC\u30AB\u30BF")[0].reading, "\u30FC\u304B\u305F");
}

TEST_F(Tokenizer, NoBoundaryJoinsUnknownCharacters) {
  Load({{"\u3042", "\u3042", 10, 1, 1}});
  const std::string text = "\u6F22\u5B57";
  std::vector<SegmentRecord> records = Segment(text, {{SegmentConstraint::NO_BOUNDARY, 3}});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].surface, text);
}

TEST_F(Tokenizer, ParsesKanjiNumeralsWithCountersAndSoundChanges) {
  Load({{"\u5343\u8449", "\u3061\u3070", 10, 1, 1}, {"\u3042", "\u3042", 10, 1, 1}});
  std::vector<SegmentRecord> records = Segment("\u4E09\u767E\u5186");
  EXPECT_THAT(Surfaces(records), ElementsAre("\u4E09/\u3055\u3093", "\u767E/\u3073\u3083\u304F",
                                             "\u5186/\u3048\u3093"));
  EXPECT_EQ(records[0].left_features, Pos(kKanjiNumberId));
  EXPECT_EQ(records[2].left_features, "名詞,接尾,助数詞,*,*,*,*,type_en");
  EXPECT_THAT(Surfaces(Segment("\u4E8C\u5341")),
              ElementsAre("\u4E8C/\u306B", "\u5341/\u3058\u3085\u3046"));
  // A place name is no numeral, and the dictionary reads it.
  EXPECT_THAT(Surfaces(Segment("\u5343\u8449")), ElementsAre("\u5343\u8449/\u3061\u3070"));
}

TEST_F(Tokenizer, ReadingSpansTakeTheGivenReading) {
  Load({{"\u65E5", "\u306B\u3061", 100, 1, 1},
        {"\u672C", "\u307B\u3093", 100, 2, 2},
        {"\u65E5", "\u3072", 100, 3, 3, 2}});
  const std::string text = "\u65E5\u672C";
  SegmentConstraint spelt{SegmentConstraint::READING, 0, 6, "\u3072\u307B\u3093"};
  EXPECT_THAT(Surfaces(Segment(text, {spelt})),
              ElementsAre("\u65E5/\u3072_2", "\u672C/\u307B\u3093"));
  SegmentConstraint unspelt{SegmentConstraint::READING, 0, 6, "\u3084\u307E\u3068"};
  std::vector<SegmentRecord> records = Segment(text, {unspelt});
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].surface, text);
  EXPECT_EQ(records[0].reading, "\u3084\u307E\u3068");
  EXPECT_EQ(records[0].left_features, Pos(kSpanId));
}

TEST_F(Tokenizer, LongTextsKeepTheirPositions) {
  Load({{"\u3042", "\u3042", 10, 1, 1}});
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "\u3042";  // 90000 bytes
  const std::vector<SegmentRecord> records = Segment(text + "12");
  ASSERT_EQ(records.size(), 30001u);
  EXPECT_EQ(records.back().surface, "12");
}

// What segmenting trusts is checked as the image is read: ids against the connection matrix,
// token lists against their array, and surfaces that are whole characters, without which a word
// of no length could precede itself on the best path.
TEST(Segmenter, RefusesAnImageThatSegmentingCouldNotTrust) {
  const DictionaryEntry word = {"\u3042", "\u3042", 100, 1, 1, -1};
  DictionaryEntry beyond = word;
  beyond.lid = kPosCount;
  DictionaryEntry cut_short = word;
  cut_short.encoded_surface = "\xB5";  // the first of the two bytes of a kanji
  const struct {
    const char* what;
    std::vector<DictionaryEntry> entries;
    std::function<void(test_support::DatasetContents*)> change;
    const char* reason;
  } kCases[] = {
      {"a token's id", {word, beyond}, {}, "has the part-of-speech ids 40 and 1, beyond the 40"},
      {"a rule id",
       {word},
       [](auto* c) { c->rule_ids[4] = kPosCount; },
       "The rule ids lie beyond the connection matrix."},
      {"a cut-short surface", {cut_short}, {}, "Surface 0 is not whole characters."},
      {"a cut connector",
       {word},
       [](auto* c) { c->connection.resize(c->connection.size() - 4); },
       "Failed to allocate connector."},
      {"a frequent part of speech",
       {word, word},
       [](auto* c) {
         // The one frequent pair's 4 bytes lie just before the key trie's section.
         const size_t at = c->dictionary.find("freq_pos");
         ASSERT_NE(at, std::string::npos);
         c->dictionary[at + 12] = 0x50;
       },
       "beyond the 40 of the connection matrix"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const Dataset dataset(c.entries, 1, c.change);
    JapaneseSegmenter segmenter;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(segmenter.Init(dataset.image->data(), dataset.image->size()));
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr(c.reason));
  }
}

TEST(Segmenter, RefusesABrokenImage) {
  JapaneseSegmenter segmenter;
  std::vector<SegmentRecord> records;
  testing::internal::CaptureStderr();
  EXPECT_FALSE(segmenter.Segment("x", {}, &records));
  const AlignedImage image(std::string("\0\0\0\x09", 4));
  EXPECT_FALSE(segmenter.Init(image.data(), image.size()));
  EXPECT_FALSE(segmenter.Segment("x", {}, &records));
  const std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_THAT(logged, HasSubstr("Instance is not initialized properly."));
  EXPECT_THAT(logged, HasSubstr("Model data is broken or has an unexpected format. Possibly"));
  EXPECT_THAT(logged, HasSubstr("Failed to initialize underlying implementation."));
}

}  // namespace
}  // namespace speech::kiru
