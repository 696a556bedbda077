#include "vocalis/pronounce/segment/word_segmenters.h"

#include <gmock/gmock.h>

#include "platform/android/host_log.h"
#include "tests/support/files/test_files.h"
#include "tests/support/lexicon/small_language.h"

namespace speech::tts {
namespace {

using testing::ElementsAre;

class Segmenters : public testing::Test {
 protected:
  Segmenters() {
    PhonologyDefinitions definitions = test_support::SmallDefinitions();
    definitions.set_spelling_definition(".+");
    CHECK(phonology_.Init(definitions));
    std::string text = "header: \"MultiLexicon\" lexicons { header: '' legal_vowels: 'a1'";
    int id = 0;
    for (const char* spelling : {"กข", "กขค", "ขคง", "คง", "กขคง"}) {
      text += " w { id: 'w" + std::to_string(id++) + "' c: '' s { id: 'xx.0' v: '" + spelling +
              "' } p { id: 'xx-YY.0' v: 'k a1' } }";
    }
    file_ = test_support::OpenBytes(text + " }");
    lexicon_ = ReadLexicon(&phonology_, file_.get());
    CHECK(lexicon_ != nullptr);
  }

  static Utterance Saying(const std::vector<std::string>& texts) {
    Utterance utterance;
    for (const std::string& text : texts) utterance.mutable_sentence()->add_say()->set_text(text);
    return utterance;
  }

  Phonology phonology_;
  std::unique_ptr<FileResource> file_;
  std::unique_ptr<Lexicon> lexicon_;
};

TEST_F(Segmenters, MatchTheLongestKnownSpellingFromEitherEnd) {
  MaximumMatchingSegmenter forward;
  ASSERT_TRUE(forward.Init(SegmenterParams(), lexicon_.get()));
  // "กขคง" is a spelling too, so take the three letters and one of the known ones from a longer
  // text.
  EXPECT_THAT(forward.Segment({"ก", "ข", "ค", "ฉ"}), ElementsAre("กขค", "ฉ"));
  SegmenterParams backwards;
  backwards.set_maximum_matching_right_to_left(true);
  MaximumMatchingSegmenter reverse;
  ASSERT_TRUE(reverse.Init(backwards, lexicon_.get()));
  EXPECT_THAT(reverse.Segment({"ฉ", "ข", "ค", "ง"}), ElementsAre("ฉ", "ขคง"));

  // Latin letters stay glued together, and set off from Thai; punctuation stands apart.
  Utterance utterance = Saying({"กขabcกข  กข!คง", "", "\tกขค\n"});
  ASSERT_TRUE(forward.Process(&utterance));
  EXPECT_EQ(utterance.sentence().say(0).text(), "กข abc กข กข ! คง");
  EXPECT_EQ(utterance.sentence().say(1).text(), "");
  EXPECT_EQ(utterance.sentence().say(2).text(), "กขค");
  EXPECT_THAT(utterance.segmenter_output(), ElementsAre("กข abc กข กข ! คง", "กขค"));

  const host::LogCapture log;
  EXPECT_FALSE(MaximumMatchingSegmenter().Init(SegmenterParams(), nullptr));
  EXPECT_TRUE(log.Contains("Can not do maximum matching without a lexicon"));
  EXPECT_FALSE(WordUnigramSegmenter().Init(SegmenterParams(), nullptr));
  EXPECT_TRUE(log.Contains("No longest spelling found!"));
}

TEST_F(Segmenters, CutIntoTheFewestLexiconWordsAndUnknownCharacters) {
  SegmenterParams params;
  params.set_no_end_chars_regex("เ");
  WordUnigramSegmenter segmenter;
  ASSERT_TRUE(segmenter.Init(params, lexicon_.get()));
  struct Case {
    const char* piece;
    const char* segments;
  };
  for (const Case& c :
       {Case{"กขคง", "กขคง"}, Case{"ฉชซ", "ฉ ช ซ"}, Case{"กขเก", "กข เก"}, Case{"ฉกขค", "ฉ กขค"}}) {
    std::string output;
    ASSERT_TRUE(segmenter.SegmentPiece(c.piece, &output)) << c.piece;
    EXPECT_EQ(output, c.segments);
  }
  std::string unknown;
  for (int i = 0; i < 10000; ++i) unknown += "ฉ";
  Utterance utterance = Saying({"กขคง", unknown});
  const host::LogCapture log;
  EXPECT_FALSE(segmenter.Process(&utterance));
  EXPECT_TRUE(log.Contains("Problem segmenting text chunk: "));
  EXPECT_EQ(utterance.sentence().say(0).text(), "กขคง");
}

// A U+FFFD written out in the text is a character like any other; only bytes that are no UTF-8
// make a piece unreadable.
TEST_F(Segmenters, TakeAWrittenReplacementCharacterForACharacter) {
  const std::string replacement = "\xEF\xBF\xBD";
  MaximumMatchingSegmenter maximum_matching;
  ASSERT_TRUE(maximum_matching.Init(SegmenterParams(), lexicon_.get()));
  WordUnigramSegmenter word_unigram;
  ASSERT_TRUE(word_unigram.Init(SegmenterParams(), lexicon_.get()));
  const std::string expected = "กข " + replacement + " คง";
  for (const WordSegmenter* segmenter :
       std::initializer_list<const WordSegmenter*>{&maximum_matching, &word_unigram}) {
    Utterance utterance = Saying({"กข" + replacement + "คง"});
    const host::LogCapture log;
    ASSERT_TRUE(segmenter->Process(&utterance));
    EXPECT_EQ(utterance.sentence().say(0).text(), expected);
    EXPECT_FALSE(log.Contains("Failed to read UTF8 character"));
  }

  Utterance broken = Saying({"กข\xFFคง"});
  const host::LogCapture log;
  ASSERT_TRUE(maximum_matching.Process(&broken));
  EXPECT_EQ(broken.sentence().say(0).text(), "");
  EXPECT_TRUE(log.Contains("Failed to read UTF8 character at byte offset 6"));

  // Turning blanks into pauses keeps such bytes rather than emptying the say, and the word-unigram
  // segmenter then refuses their piece.
  SegmenterParams pauses;
  pauses.mutable_space_to_comma()->set_is_active(true);
  pauses.mutable_space_to_comma()->set_emit_for_pause(",");
  WordUnigramSegmenter with_pauses;
  ASSERT_TRUE(with_pauses.Init(pauses, lexicon_.get()));
  Utterance unreadable = Saying({"กข คง\xFF"});
  EXPECT_FALSE(with_pauses.Process(&unreadable));
  EXPECT_EQ(unreadable.sentence().say(0).text(), "กข คง\xFF");
  EXPECT_TRUE(log.Contains("Problem segmenting text chunk: "));
}

// One-character words keep the blanks on both sides.
TEST(SpaceToCommas, TurnBlanksBetweenPhrasesIntoPausesUnlessAnAbbreviationFollows) {
  SpaceToCommaParams params;
  params.set_emit_for_pause(",");
  params.set_max_abbreviation_length(3);
  params.set_one_char_words("[x]");
  struct Case {
    bool active;
    const char* text;
    const char* result;
  };
  for (const Case& c : {Case{false, "ab cd", "ab cd"}, Case{true, "ab cd", "ab,cd"},
                        Case{true, "ab c.d", "ab c.d"}, Case{true, "ab cd.", "ab cd."},
                        Case{true, "ab .cd", "ab,.cd"}, Case{true, "ab   cd", "ab  ,cd"},
                        Case{true, "ab x cd", "ab x cd"}, Case{true, "x ab cd", "x ab,cd"}}) {
    params.set_is_active(c.active);
    SpaceToComma space_to_comma;
    space_to_comma.Init(params);
    std::string text = c.text;
    space_to_comma.Apply(&text);
    EXPECT_EQ(text, c.result) << c.text;
  }
}

}  // namespace
}  // namespace speech::tts
