// Segmenters cut text that is written without blanks between words (Thai, Lao, Khmer, Myanmar,
// Tibetan, Chinese, Japanese kana) into words, before it is tokenised: they rewrite the text of
// every say of the sentence with single blanks between the words, and record each result in the
// utterance's `segmenter_output`.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "re2/re2.h"
#include "vocalis/lexicon/lexicon.h"
#include "vocalis/schemas/textnorm/segmenter_params.pb.h"
#include "vocalis/schemas/utterance/utterance.pb.h"

namespace speech::tts {

// What both segmenters share: the two character classes, how segments are joined and how says are
// rewritten.
class WordSegmenter {
 public:
  virtual ~WordSegmenter() = default;

  // Rewrites every say with text; false when a piece cannot be segmented, which leaves the says
  // before it rewritten.
  virtual bool Process(Utterance* utterance) const = 0;

 protected:
  WordSegmenter();

  bool PatternsOk() const { return script_.ok() && punctuation_.ok(); }

  // Appends the segments of one piece to `output`. A segment of the scripts, or of punctuation
  // only, is set off by blanks; other segments (Latin letters, digits) stay glued together.
  void Join(const std::vector<std::string>& segments, std::string* output) const;

  // Splits each say's text at white space and segments every piece into one text. `prepare`
  // changes the say's text first, and `segment` appends a piece's segments; false stops.
  template <typename Prepare, typename Segment>
  bool RewriteSays(Utterance* utterance, Prepare prepare, Segment segment) const;

  // The characters of the text; none, with an error line, when it is not UTF-8.
  static std::vector<std::string> Characters(const std::string& text);

 private:
  RE2 script_;
  RE2 punctuation_;
};

// At each position, the longest run of characters that the lexicon knows as a spelling, or one
// character; from the end of the text when so configured.
class MaximumMatchingSegmenter : public WordSegmenter {
 public:
  bool Init(const SegmenterParams& params, const Lexicon* lexicon);

  // Always true.
  bool Process(Utterance* utterance) const override;

  std::vector<std::string> Segment(const std::vector<std::string>& characters) const;

 private:
  // The matcher's state, held by the segmenter itself: the lexicon, its longest spelling in
  // characters, and the direction.
  const Lexicon* lexicon_ = nullptr;
  int longest_ = 0;
  bool right_to_left_ = false;
};

// Blanks that separate phrases become a pause mark, unless abbreviations, one-character words or
// the configured characters around them keep them.
class SpaceToComma {
 public:
  void Init(const SpaceToCommaParams& params);
  void Apply(std::string* text) const;

 private:
  bool FullMatch(const std::string& character, const std::unique_ptr<RE2>& pattern) const {
    return pattern != nullptr && RE2::FullMatch(character, *pattern);
  }

  bool active_ = false;
  int min_phrase_length_ = 0;
  std::unique_ptr<RE2> no_comma_after_;
  std::unique_ptr<RE2> no_comma_before_;
  std::unique_ptr<RE2> one_char_words_;
  int max_abbreviation_length_ = 0;
  std::string emit_for_pause_;
};

// The cut that uses the fewest lexicon words, and leaves single units unknown only where no word
// covers them.
class WordUnigramSegmenter : public WordSegmenter {
 public:
  bool Init(const SegmenterParams& params, const Lexicon* lexicon);

  bool Process(Utterance* utterance) const override;

  // False when no cut reaches the start of the piece.
  bool SegmentPiece(const std::string& piece, std::string* output) const;

 private:
  // Characters that cannot start a unit join the one before; after one that cannot end a unit,
  // the next joins it.
  std::vector<std::string> GroupUnits(const std::vector<std::string>& characters) const;

  const Lexicon* lexicon_ = nullptr;
  int longest_ = 0;
  std::string no_start_;
  std::string no_end_;
  SpaceToComma space_to_comma_;
};

}  // namespace speech::tts
