#include "vocalis/synthesis/linguistic/engine_lexicon/combined_lexicon.h"

#include <gmock/gmock.h>

#include "tests/support/engine_log/engine_log_capture.h"
#include "tests/support/files/test_files.h"

namespace speech::fenra {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

constexpr char kLexicon[] = R"(header: "anything"
w { id: "read.1" p { id: "en-us.a" v: "r  i1 d" } p { id: "en-us.b" v: "r E1 d" }
    s { id: "s1" v: "read" } s { id: "s2" v: "read" } c: "" syn: CONTENT }
w { id: "reed.1" p { id: "en-us.a" v: "r i1 d" } s { id: "s1" v: "reed" } s { id: "s2" v: "read" }
    c: "a plant" m { pos: NOUN } }
)";

class CombinedLexiconTest : public testing::Test {
 protected:
  static bool Load(const std::string& text, CombinedLexicon* lexicon) {
    return lexicon->Load(*test_support::OpenBytes(text));
  }

  EngineLogCapture log_;
};

TEST_F(CombinedLexiconTest, AnswersLookUpsByWordIdAndSpelling) {
  CombinedLexicon lexicon;
  ASSERT_TRUE(Load(kLexicon, &lexicon));
  EXPECT_EQ(lexicon.type(), Lexicon::kCombined);
  EXPECT_EQ(lexicon.NumEntries(), 2);
  EXPECT_TRUE(lexicon.Contains("read.1"));
  EXPECT_FALSE(lexicon.Contains("red.1"));
  // Blanks are normalised when the index is built.
  EXPECT_EQ(lexicon.GetPronunciation("read.1", 0), "r i1 d");
  EXPECT_EQ(lexicon.GetPronunciationById("read.1", "en-us.b"), "r E1 d");
  EXPECT_THAT(lexicon.GetPronunciationPhones("read.1", 1), ElementsAre("r", "E1", "d"));
  EXPECT_EQ(lexicon.NumPronunciations("read.1"), 2);
  EXPECT_TRUE(lexicon.ContainsPron("read.1", "us.b"));
  EXPECT_TRUE(lexicon.ContainsPron("read.1", ""));
  EXPECT_FALSE(lexicon.ContainsPron("read.1", "en-gb"));
  EXPECT_THAT(lexicon.GetWordIds("read"), ElementsAre("read.1", "reed.1"));
  EXPECT_THAT(lexicon.GetAllSpellings(), ElementsAre("read", "reed"));
  EXPECT_THAT(lexicon.GetAllWordIds(), ElementsAre("read.1", "reed.1"));
  EXPECT_TRUE(lexicon.ContainsSpelling("reed"));
  EXPECT_EQ(lexicon.FindHomographs().at("read").size(), 2);
  EXPECT_EQ(lexicon.GetSyntax("read.1"), tts::LexiconProto::Entry::CONTENT);
  EXPECT_EQ(lexicon.GetComment("reed.1"), "a plant");
  tts::LexiconProto::Morphology morphology;
  EXPECT_TRUE(lexicon.GetMorphology("reed.1", &morphology));
  EXPECT_EQ(morphology.pos(), tts::LexiconProto::Morphology::NOUN);
  EXPECT_FALSE(lexicon.GetMorphology("read.1", &morphology));
  EXPECT_EQ(log_.Take(), "");

  EXPECT_EQ(lexicon.GetPronunciation("read.1", 2), "");
  EXPECT_THAT(log_.Take(), HasSubstr("Variant '2' requested for 'read.1': this only has 2 "
                                     "variants"));
}

TEST_F(CombinedLexiconTest, AnswersEmptyWhenFreshAndComplainsWhenCleared) {
  CombinedLexicon lexicon;
  EXPECT_FALSE(lexicon.Contains("a"));
  EXPECT_THAT(lexicon.GetPronunciations("a"), IsEmpty());
  EXPECT_EQ(log_.Take(), "");
  ASSERT_TRUE(Load(kLexicon, &lexicon));
  lexicon.Clear();
  EXPECT_FALSE(lexicon.Contains("read.1"));
  EXPECT_THAT(log_.Take(), HasSubstr("Word ID index is not valid. Must call MakeWordIdIndex."));
}

TEST_F(CombinedLexiconTest, SavesALineForEachEntryThatReadsBack) {
  CombinedLexicon lexicon;
  ASSERT_TRUE(Load(kLexicon, &lexicon));
  lexicon.mutable_message()->set_legal_vowels("i E");
  const std::string saved =
      test_support::BytesWrittenBy([&](tts::FileResource& file) { return lexicon.Save(file); });
  EXPECT_THAT(saved, testing::StartsWith("header: \"CombinedLexicon\"\nw { id: \"read.1\" p { "
                                         "id: \"en-us.a\" v: \"r i1 d\" }"));
  EXPECT_EQ(std::count(saved.begin(), saved.end(), '\n'), 3);

  CombinedLexicon copy;
  ASSERT_TRUE(Load(saved, &copy));
  EXPECT_EQ(copy.message().header(), "CombinedLexicon");
  EXPECT_FALSE(copy.message().has_legal_vowels());
  EXPECT_TRUE(copy.Compare(lexicon));
  EXPECT_EQ(copy.GetComment("reed.1"), "a plant");
}

TEST_F(CombinedLexiconTest, RefusesRepeatedIdsAndMalformedText) {
  CombinedLexicon lexicon;
  EXPECT_FALSE(Load("header: \"\" w { id: \"a\" c: \"\" } w { id: \"a\" c: \"\" }", &lexicon));
  EXPECT_THAT(log_.Take(), HasSubstr("Duplicate wordid a found"));
  EXPECT_FALSE(
      Load(R"(header: "" w { id: "a" c: "" p { id: "x" v: "" } p { id: "x" v: "" } })", &lexicon));
  EXPECT_THAT(log_.Take(), HasSubstr("Duplicate pronunciation id x found in word a"));
  EXPECT_FALSE(Load("header: \"\" w { id: \"a\" }", &lexicon));
  EXPECT_THAT(log_.Take(), HasSubstr("Error in reading lexicon"));
  EXPECT_FALSE(Load("header: \"\" w { id: \"a\" c: \"\" colour: 1 }", &lexicon));
  EXPECT_THAT(log_.Take(), HasSubstr("Error in reading lexicon"));
}

TEST_F(CombinedLexiconTest, ComparesWordsAndFirstPronunciations) {
  CombinedLexicon lexicon;
  ASSERT_TRUE(Load(kLexicon, &lexicon));
  EXPECT_TRUE(lexicon.Compare(lexicon));

  CombinedLexicon other;
  std::string changed = kLexicon;
  changed.replace(changed.find("r i1 d"), 6, "r I1 d");
  ASSERT_TRUE(Load(changed, &other));
  EXPECT_FALSE(lexicon.Compare(other));
  EXPECT_THAT(log_.Take(),
              HasSubstr("Test failed for word ID \"reed.1\": (this) \"i1\" != (other) \"I1\""));

  CombinedLexicon fewer;
  ASSERT_TRUE(Load("header: \"\" w { id: \"read.1\" c: \"\" }", &fewer));
  EXPECT_FALSE(lexicon.Compare(fewer));
  EXPECT_THAT(log_.Take(), HasSubstr("Word ID list lengths mismatch: (this) 2 word ids != (other) "
                                     "1 word ids"));
}

}  // namespace
}  // namespace speech::fenra
