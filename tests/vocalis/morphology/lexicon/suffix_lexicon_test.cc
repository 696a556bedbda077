#include "vocalis/morphology/lexicon/suffix_lexicon.h"

#include <gmock/gmock.h>

#include "tests/support/damage/damage.h"
#include "tests/support/engine_log/native_log_capture.h"
#include "tests/support/fake_jvm/fake_jvm.h"
#include "tests/support/files/test_files.h"
#include "tests/support/morphology/pack_writer.h"
#include "vocalis/morphology/lexicon/morphology_pack.h"

namespace speech::tts::nlp::morphology {
namespace {

using speech::fenra::NativeLogCapture;
using test_support::LexiconContents;
using testing::ElementsAre;
using testing::HasSubstr;

// Every text counts as normalised already.
const test_support::FakeJvm jvm;

// A lexicon read from what the writer made of `contents`.
class LoadedLexicon {
 public:
  explicit LoadedLexicon(const LexiconContents& contents)
      : image_(test_support::BytesWrittenBy(
            [&](FileResource& file) { return WriteSuffixLexicon(contents, file); })),
        file_(test_support::OpenBytes(image_)) {
    loaded_ = lexicon_.Load(*file_);
  }

  bool loaded() const { return loaded_; }
  const SuffixLexicon& lexicon() const { return lexicon_; }
  // The bytes that the lexicon was read from.
  const std::string& image() const { return image_; }

  // The analyses of `word`, each as its base form and part of speech; "failed" when the look-up
  // fails.
  std::vector<std::string> Lookup(const std::string& word, const Analysis& constraints = {}) const {
    std::vector<Analysis> analyses;
    if (!lexicon_.Lookup(word, constraints, &analyses)) return {"failed"};
    std::vector<std::string> found;
    for (Analysis& analysis : analyses) {
      found.push_back(analysis["BASE_FORM"] + " " + analysis["POS"]);
    }
    return found;
  }

 private:
  std::string image_;
  std::unique_ptr<FileResource> file_;
  SuffixLexicon lexicon_;
  bool loaded_;
};

LexiconContents Adjectives() {
  LexiconContents contents;
  contents.words = {{"кот", 2}, {"ая", 3}, {"ничто", 0xFFFF}};
  contents.endings = {{"ая", 0}, {"ой", 1}, {"я", 3}};
  contents.sets = {
      {{{"edit", "2_ый_0_0__0_"}, {"POS", "ADJ"}}},
      {{{"edit", "2_ый_0_0__0_"}, {"POS", "ADJ"}, {"case", "genitive"}},
       {{"edit", "2_ая_0_0__0_"}, {"POS", "ADJ"}, {"case", "dative"}}},
      {{{"edit", ""}, {"POS", "N"}}},
      {{{"edit", "9_x_0_0__0_"}, {"POS", "N"}}},
  };
  return contents;
}

TEST(SuffixLexicon, FindsWholeWordsBeforeTheLongestEnding) {
  const LoadedLexicon loaded(Adjectives());
  ASSERT_TRUE(loaded.loaded());
  EXPECT_THAT(loaded.Lookup("красная"), ElementsAre("красный ADJ"));
  EXPECT_THAT(loaded.Lookup("кот"), ElementsAre("кот N"));
  EXPECT_THAT(loaded.Lookup("большой"), ElementsAre("большая ADJ", "большый ADJ"));
  // The whole word "ая" is known; its edit fits no word that short.
  EXPECT_THAT(loaded.Lookup("ая"), ElementsAre());
  EXPECT_THAT(loaded.Lookup("ничто"), ElementsAre());
  EXPECT_THAT(loaded.Lookup("дом"), ElementsAre());
}

TEST(SuffixLexicon, ConstraintsDropOnlyAnalysesWithAnotherValue) {
  const LoadedLexicon loaded(Adjectives());
  EXPECT_THAT(loaded.Lookup("большой", {{"case", "dative"}}), ElementsAre("большая ADJ"));
  EXPECT_THAT(loaded.Lookup("большой", {{"number", "plural"}}), testing::SizeIs(2));
}

TEST(SuffixLexicon, SetsFollowTheirIndex) {
  LexiconContents contents;
  contents.endings = {{"a", 0}, {"b", 1}, {"c", 2}};
  contents.sets = {
      {{{"edit", ""}, {"x", ""}}},
      {{{"edit", ""}, {"POS", "B"}}},
      {{{"edit", ""}, {"POS", "C"}}, {{"edit", ""}}},
  };
  const std::vector<uint32_t> storage = test_support::EncodedSets(contents);
  ASSERT_EQ(storage.size(), 11u);
  EXPECT_THAT(std::vector<uint32_t>(storage.begin(), storage.begin() + 3), ElementsAre(5, 7, 4));
  const LoadedLexicon loaded(contents);
  EXPECT_THAT(loaded.Lookup("a"), ElementsAre("a "));
  EXPECT_THAT(loaded.Lookup("b"), ElementsAre("b B"));
  EXPECT_THAT(loaded.Lookup("c"), ElementsAre("c C", "c "));
}

TEST(SuffixLexicon, ASetBeyondTheStoredEntriesFailsTheLookUp) {
  LexiconContents contents;
  contents.endings = {{"a", 0}, {"b", 1}};
  contents.sets = {{{{"edit", ""}, {"POS", "A"}}}, {{{"edit", ""}, {"POS", "B"}}}};
  contents.set_count = 2;
  contents.raw_sets = test_support::EncodedSets(contents);
  contents.raw_sets[1] = 1000000;     // The last set's size.
  contents.raw_sets[0] = 0xFFFFFFF0;  // Where the last set starts.
  NativeLogCapture log;
  const LoadedLexicon loaded(contents);
  EXPECT_THAT(loaded.Lookup("b"), ElementsAre("failed"));
  contents.raw_sets[0] = 1;  // Before the set that starts at 0.
  EXPECT_THAT(LoadedLexicon(contents).Lookup("a"), ElementsAre("failed"));
  const std::string text = log.Take();
  EXPECT_THAT(text, HasSubstr("Failed to retrieve 4294967280th element"));
  EXPECT_THAT(text, HasSubstr("Failed to uncompress attribute set 1"));
}

TEST(SuffixLexicon, ReportsSetsThatCannotBeDecoded) {
  LexiconContents contents;
  contents.endings = {{"a", 0}, {"z", 7}};
  contents.sets = {{{{"edit", ""}, {"POS", "A"}}}};
  contents.set_count = 1;
  const std::vector<uint32_t> valid = test_support::EncodedSets(contents);
  ASSERT_EQ(valid.size(), 3u);  // The last set's size, then its two entries.
  const uint32_t unknown_key = 0xFFF0;
  struct Case {
    const char* word;
    std::vector<uint32_t> sets;
    const char* message;
  };
  const Case cases[] = {
      {"z", valid, "Invalid attribute set ID: 7"},
      {"a", {3, valid[1], valid[2], 0xFFFFFFFF}, "Attributes are empty"},
      {"a", {2, 0xFFFFFFFF, valid[1]}, "Attributes are empty"},
      {"a", {2, unknown_key << 16 | (valid[1] & 0xFFFF), valid[2]}, "Failed to restore name 65520"},
      {"a", {2, (valid[1] & 0xFFFF0000) | unknown_key, valid[2]}, "Failed to restore value 65520"},
  };
  for (const Case& c : cases) {
    contents.raw_sets = c.sets;
    NativeLogCapture log;
    EXPECT_THAT(LoadedLexicon(contents).Lookup(c.word), ElementsAre("failed")) << c.message;
    EXPECT_THAT(log.Take(), HasSubstr(c.message));
  }
}

TEST(SuffixLexicon, AnAnalysisWithoutAnEditFailsTheLookUp) {
  LexiconContents contents;
  contents.endings = {{"a", 0}};
  contents.sets = {{{{"POS", "A"}}}};
  EXPECT_THAT(LoadedLexicon(contents).Lookup("a"), ElementsAre("failed"));
}

TEST(SuffixLexicon, SevenFieldEditsRewriteBothEndsAndCopyDigits) {
  LexiconContents contents;
  contents.endings = {{"x", 0}};
  contents.sets = {{{{"edit", ""}}}};
  const LoadedLexicon loaded(contents);
  struct Case {
    int digit_normalization;
    const char* word;
    const char* edit;
    const char* base_form;
  };
  const Case cases[] = {
      {0, "красная", "2_ый_0_0__0_", "красный"},
      {0, "наибольшими", "3_ий_1_2_e_3_", "боeший"},
      {0, "abcdefgh", "1_Z_2_1_Y_2_X", "XcdYfgZ"},
      {0, "abcdefgh", "1_Z_0_1_Y_2_X", "XcdefgZ"},
      {0, "2024", "2_##_0_0__0_", "2024"},
      {1, "2024", "2_##_0_0__0_", "202#"},
      {0, "12", "1_###_0_0__0_", "1#12"},  // A placeholder beyond the word's start stays.
      {0, "abc", "0x1_z_00_0__0_", "abz"},
      {0, "abc", "2_z_0_1__0_", ""},  // a + b + c reaches the word's length.
      {0, "abc", "q_z_0_0__0_", ""},  // A count that is no number.
      {0, "abc", "база", "база"},
      {0, "abc", "a_b", "a_b"},
      {0, "abc", "", "abc"},
  };
  for (const Case& c : cases) {
    LexiconContents with_digits = contents;
    with_digits.digit_normalization = c.digit_normalization;
    const LoadedLexicon lexicon(with_digits);
    EXPECT_EQ(lexicon.lexicon().ApplyEdit(c.word, c.edit), c.base_form) << c.word << " " << c.edit;
  }
}

TEST(SuffixLexicon, ACaseInsensitiveLexiconGivesBaseFormsTheWordsCase) {
  LexiconContents contents = Adjectives();
  contents.case_insensitive = true;
  contents.words["grosse"] = 4;
  contents.sets.push_back({{{"edit", "groß"}, {"POS", "ADJ"}}});
  const LoadedLexicon loaded(contents);
  EXPECT_THAT(loaded.Lookup("Красная"), ElementsAre("Красный ADJ"));
  EXPECT_THAT(loaded.Lookup("КРАСНАЯ"), ElementsAre("КРАСНЫЙ ADJ"));
  EXPECT_THAT(loaded.Lookup("GROSSE"), ElementsAre("GROSS ADJ"));
  EXPECT_THAT(loaded.Lookup("Grosse"), ElementsAre("Groß ADJ"));
  EXPECT_EQ(MatchCase("aBc", "xyzw"), "xYzw");
  EXPECT_EQ(MatchCase("aB", "xyzw"), "xYZW");
}

TEST(SuffixLexicon, SavesWhatItRead) {
  const LoadedLexicon loaded(Adjectives());
  const std::string saved =
      test_support::BytesWrittenBy([&](FileResource& file) { return loaded.lexicon().Save(file); });
  // Against the image that it read rather than one written anew: the trie library does not write
  // the same bytes for the same keys on every 32-bit build.
  EXPECT_EQ(saved, loaded.image());
}

test_support::PackContents SmallPack() {
  test_support::PackContents pack;
  pack.config_lines = {"POS=ADJ\tattr=case", "attribute=case\tvalues=genitive,dative"};
  pack.lexicon = Adjectives();
  pack.models = {{"POS", {"ADJ", "N", "V"}, {}, {{"Lex:кот:0", {0.0f, 1.0f, 0.0f}}}}};
  return pack;
}

TEST(MorphologyPack, ReadsTheInventoryTheLexiconAndTheModels) {
  MorphologyPack pack;
  ASSERT_TRUE(pack.Load(test_support::OpenBytes(test_support::PackBytes(SmallPack()))));
  EXPECT_EQ(pack.config()->GetAttributes("ADJ").count("case"), 1u);
  std::vector<Analysis> analyses;
  EXPECT_TRUE(pack.lexicon()->Lookup("красная", {}, &analyses));
  EXPECT_EQ(analyses.size(), 1u);
  EXPECT_EQ(pack.models()->models().count("POS"), 1u);
}

TEST(MorphologyPack, ReportsWhatItCannotRead) {
  const auto load = [](const test_support::PackContents& contents) {
    MorphologyPack pack;
    NativeLogCapture log;
    EXPECT_FALSE(pack.Load(test_support::OpenBytes(test_support::PackBytes(contents))));
    return log.Take();
  };
  test_support::PackContents pack = SmallPack();
  pack.lexicon_type = 2;
  EXPECT_THAT(load(pack), HasSubstr("Unknown lexicon type: 2"));
  pack = SmallPack();
  pack.lexicon.raw_sets = {0};
  EXPECT_THAT(load(pack), HasSubstr("No attribute sets found!"));
  pack = SmallPack();
  pack.models.push_back(pack.models[0]);
  EXPECT_THAT(load(pack), HasSubstr("Failed to load models!"));
}

// The tag inventory is voice data: a pack with a line that it cannot take is broken beyond use, and
// loading it ends the process with the inventory's own message.
TEST(MorphologyPackDeathTest, EndsTheProcessOnAMalformedConfigurationLine) {
  // Each line, stored after the sound ones, and what the process ends with.
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"POS=N\tnoun", "Check failed: .*SplitStringIntoKeyValuePairs"},
      {"POS=N\tlong_name=", "Check failed: .*SplitStringIntoKeyValuePairs"},
      {"attribute==", "Check failed: .*SplitStringIntoKeyValuePairs"},
      {"POS=N\tattr=case,a=b=c", "[0-9]+: Bad attribute 1 a=b=c"},
      {"POS=N\tattr=:", "[0-9]+: Bad attribute 0 :"},
      {"attribute=case\tlong_name=nominative",
       "Check failed: !attrib_value.name.empty\\(\\) missing attribute value in line_num: [0-9]+"},
      {"attribute=case\tvalue=nom",
       "Check failed: !attrib_value.long_name.empty\\(\\) missing long name in line_num: [0-9]+"},
  };
  for (const auto& [line, message] : cases) {
    test_support::PackContents contents = SmallPack();
    contents.config_lines.push_back(line);
    const std::string bytes = test_support::PackBytes(contents);
    EXPECT_DEATH(MorphologyPack().Load(test_support::OpenBytes(bytes)), message) << line;
  }
}

TEST(MorphologyPack, DamagedPacksFailOrLookUpWithoutReadingOutside) {
  test_support::TrustedSpans tries;
  const std::string bytes = test_support::PackBytes(SmallPack(), &tries);
  NativeLogCapture log;
  test_support::ForEachTruncation(bytes, [](const std::string& damaged) {
    MorphologyPack pack;
    EXPECT_FALSE(pack.Load(test_support::OpenBytes(damaged))) << damaged.size();
  });
  int loads = 0;
  test_support::ForEachBitFlipOutside(bytes, tries, [&](const std::string& damaged) {
    MorphologyPack pack;
    if (!pack.Load(test_support::OpenBytes(damaged))) return;
    ++loads;
    std::vector<Analysis> analyses;
    for (const char* word : {"красная", "кот", "большой", "ая", "ничто", "дом"}) {
      pack.lexicon()->Lookup(word, {}, &analyses);
    }
  });
  EXPECT_GT(loads, 0);
}

}  // namespace
}  // namespace speech::tts::nlp::morphology
