#include "vocalis/pronounce/segment/word_segmenters.h"

#include <algorithm>

#include "base/logging.h"
#include "base/split.h"
#include "base/strings.h"
#include "vocalis/lexicon/unicode/characters.h"

namespace speech::tts {
namespace {

constexpr char kScript[] =
    "[\\p{Thai}|\\p{Lao}|\\p{Khmer}|\\p{Myanmar}|\\p{Tibetan}|\\p{Katakana}|\\p{Hiragana}|\\p{"
    "Han}|\\x{3105}-\\x{3129}]";
constexpr char kPunctuation[] =
    "^[!\"();\\[\\]{}"
    "¡«»¿ˑ;‘’‚，‛“”„‟‹›‼⁅⁆⁇⁈⁉⁏⁝⁽⁾₍₎〈〉⎛⎜⎝⎞⎟⎠⎡⎢⎣⎤⎥⎦⎧⎨⎩⎪⎫⎬⎭⎰⎱⎴⎵⎶⏜⏝⏞⏟⏠⏡❗❛❜❝❞❢❣❨❩❪❫❬❭❮❯❰❱❲❳❴❵⟦⟧⟨⟩⟪⟫⟬⟭⟮"
    "⟯⦂⦃⦄⦅⦆⦇⦈⦉⦊⦋⦌⦍⦎⦏⦐⦑⦒⦓⦔⦕⦖⦗⦘⧼⧽⩴⩻⩼⫶⸂⸃⸄⸅⸉⸊⸌⸍⸜⸝⸢⸣⸤⸥⸦⸧⸨⸩⸮。〈〉《》「」『』【】〔〕〖〗〘〙〚〛〝〞〟"
    "㉄ꜝꜞꜟ꞉﴾﴿︒︓︔︕︖︗︵︶︷︸︹︺︻︼︽︾︿﹀﹁﹂﹃﹄﹇﹈﹒﹔﹕﹖﹗﹙﹚﹛﹜﹝﹞！＂（）；？［］"
    "｛｝｟｠｡｢｣]+$";

// An unreached position of the word-unigram lattice.
constexpr long long kUnreached = -10000000;

std::string Concatenate(std::vector<std::string>::const_iterator begin,
                        std::vector<std::string>::const_iterator end) {
  std::string text;
  for (auto it = begin; it != end; ++it) text += *it;
  return text;
}

// The pieces of the text between blanks, joined by single blanks.
std::string SingleBlanks(const std::string& text) {
  std::string result;
  for (const std::string& piece : base::Split(text, base::ByChar{' '})) {
    if (piece.empty()) continue;
    result += (result.empty() ? "" : " ") + piece;
  }
  return result;
}

}  // namespace

WordSegmenter::WordSegmenter() : script_(kScript), punctuation_(kPunctuation) {}

std::vector<std::string> WordSegmenter::Characters(const std::string& text) {
  return CheckedUtf8ToCharacters(text);
}

void WordSegmenter::Join(const std::vector<std::string>& segments, std::string* output) const {
  if (!output->empty()) *output += " ";
  bool set_off = false;
  for (const std::string& segment : segments) {
    const bool own = RE2::PartialMatch(segment, script_) || RE2::FullMatch(segment, punctuation_);
    if (own || set_off) *output += " ";
    *output += segment;
    set_off = own;
  }
  *output = std::string(base::WithoutOuterWhitespace(*output));
}

template <typename Prepare, typename Segment>
bool WordSegmenter::RewriteSays(Utterance* utterance, Prepare prepare, Segment segment) const {
  for (Say& say : *utterance->mutable_sentence()->mutable_say()) {
    if (say.text().empty()) continue;
    std::string text = say.text();
    prepare(&text);
    std::string output;
    for (const std::string& piece : base::Split(text, base::ByAnyOf{" \t\r\n"})) {
      if (!piece.empty() && !segment(piece, &output)) return false;
    }
    output = SingleBlanks(output);
    utterance->add_segmenter_output(output);
    say.set_text(output);
  }
  return true;
}

bool MaximumMatchingSegmenter::Init(const SegmenterParams& params, const Lexicon* lexicon) {
  if (!PatternsOk()) {
    LOG(ERROR) << "Failed to initialize regex for Maximum Matching Segmenter!";
    return false;
  }
  if (lexicon == nullptr) {
    LOG(ERROR) << "Can not do maximum matching without a lexicon";
    return false;
  }
  lexicon_ = lexicon;
  longest_ = lexicon->LongestSpellingLength();
  if (longest_ <= 0) {
    LOG(ERROR) << "No longest spelling found!";
    return false;
  }
  right_to_left_ = params.maximum_matching_right_to_left();
  return true;
}

std::vector<std::string> MaximumMatchingSegmenter::Segment(
    const std::vector<std::string>& reading) const {
  std::vector<std::string> characters = reading;
  if (right_to_left_) std::reverse(characters.begin(), characters.end());
  std::vector<std::string> segments;
  const int n = characters.size();
  for (int c = 0; c < n;) {
    int end = std::min(n, c + 1 + longest_);
    for (; end > c + 1; --end) {
      std::vector<std::string> candidate(characters.begin() + c, characters.begin() + end);
      if (right_to_left_) std::reverse(candidate.begin(), candidate.end());
      if (lexicon_->HasSpelling(Concatenate(candidate.begin(), candidate.end()))) break;
    }
    std::vector<std::string> segment(characters.begin() + c, characters.begin() + end);
    if (right_to_left_) std::reverse(segment.begin(), segment.end());
    segments.push_back(Concatenate(segment.begin(), segment.end()));
    c = end;
  }
  if (right_to_left_) std::reverse(segments.begin(), segments.end());
  return segments;
}

bool MaximumMatchingSegmenter::Process(Utterance* utterance) const {
  return RewriteSays(
      utterance, [](std::string*) {},
      [this](const std::string& piece, std::string* output) {
        Join(Segment(Characters(piece)), output);
        return true;
      });
}

void SpaceToComma::Init(const SpaceToCommaParams& params) {
  active_ = params.is_active();
  min_phrase_length_ = params.min_phrase_length();
  no_comma_after_ = std::make_unique<RE2>(params.no_comma_after());
  no_comma_before_ = std::make_unique<RE2>(params.no_comma_before());
  one_char_words_ = std::make_unique<RE2>(params.one_char_words());
  max_abbreviation_length_ = params.max_abbreviation_length();
  emit_for_pause_ = params.emit_for_pause();
}

void SpaceToComma::Apply(std::string* text) const {
  if (!active_) return;
  // Cut leniently: a malformed byte stays a character of its own, so that the say is not emptied
  // here and reported as segmented; the segmenting of its piece then refuses it.
  std::vector<std::string> characters = Utf8ToCharacters(*text);
  const int n = characters.size();
  const auto is_blank = [&](int i) { return i < 0 || i >= n || characters[i] == " "; };
  int last = 0;
  for (int i = 0; i < n; ++i) {
    if (characters[i] != " ") continue;
    const bool keep = i - last < min_phrase_length_ ||
                      (i > 0 && FullMatch(characters[i - 1], no_comma_after_)) ||
                      (i > 0 && FullMatch(characters[i - 1], one_char_words_) && is_blank(i - 2));
    if (keep) {
      last = i;
      continue;
    }
    while (i + 1 < n && characters[i + 1] == " ") ++i;
    bool abbreviation = false;
    for (int k = i + 2; k <= i + max_abbreviation_length_ && k < n; ++k) {
      abbreviation = abbreviation || characters[k] == ".";
    }
    const bool stays =
        (i + 1 < n && FullMatch(characters[i + 1], no_comma_before_)) ||
        (i + 1 < n && FullMatch(characters[i + 1], one_char_words_) && is_blank(i + 2)) ||
        abbreviation;
    if (!stays) characters[i] = emit_for_pause_;
    last = i;
  }
  *text = Concatenate(characters.begin(), characters.end());
}

bool WordUnigramSegmenter::Init(const SegmenterParams& params, const Lexicon* lexicon) {
  if (!PatternsOk()) {
    LOG(ERROR) << "Failed to initialize regex for Word Unigram Segmenter!";
    return false;
  }
  lexicon_ = lexicon;
  // Without a lexicon there is no longest spelling to read: refused like an empty lexicon rather
  // than read through a null pointer.
  longest_ = lexicon != nullptr ? lexicon->LongestSpellingLength() : 0;
  if (longest_ <= 0) {
    LOG(ERROR) << "No longest spelling found!";
    return false;
  }
  no_start_ = params.no_start_chars_regex();
  no_end_ = params.no_end_chars_regex();
  space_to_comma_.Init(params.space_to_comma());
  return true;
}

std::vector<std::string> WordUnigramSegmenter::GroupUnits(
    const std::vector<std::string>& characters) const {
  const RE2 no_start(no_start_);
  const RE2 no_end(no_end_);
  std::vector<std::string> units;
  bool join_next = false;
  for (const std::string& character : characters) {
    if (units.empty() || !(join_next || RE2::FullMatch(character, no_start))) {
      units.push_back(character);
    } else {
      units.back() += character;
    }
    join_next = RE2::FullMatch(character, no_end);
  }
  return units;
}

bool WordUnigramSegmenter::SegmentPiece(const std::string& piece, std::string* output) const {
  const std::vector<std::string> characters = Characters(piece);
  const std::vector<std::string> units = GroupUnits(characters);
  const int n = units.size();
  std::vector<size_t> offset(n + 1, 0);
  std::vector<int> count(n + 1, 0);
  for (int k = 0; k < n; ++k) {
    offset[k + 1] = offset[k] + units[k].size();
    count[k + 1] = count[k] + Utf8ToCharacters(units[k]).size();
  }
  std::vector<long long> score(n + 1, kUnreached);
  std::vector<int> back(n + 1, -1);
  score[0] = 0;
  for (int i = 0; i < n; ++i) {
    for (int j = i + 1; j <= n; ++j) {
      long long cost;
      if (lexicon_->HasSpelling(piece.substr(offset[i], offset[j] - offset[i]))) {
        cost = -1;
      } else if (j == i + 1) {
        cost = -1000LL * (count[j] - count[i]);
      } else if (count[j] - count[i] > longest_) {
        break;
      } else {
        continue;
      }
      if (score[i] + cost > score[j]) {
        score[j] = score[i] + cost;
        back[j] = i;
      }
    }
  }
  // A piece without characters, malformed UTF-8 among them, has nothing to cut.
  if (n == 0) return false;
  std::vector<int> cuts = {n};
  while (cuts.back() > 0 && back[cuts.back()] >= 0) cuts.push_back(back[cuts.back()]);
  if (cuts.back() != 0) return false;
  std::reverse(cuts.begin(), cuts.end());
  std::vector<std::string> segments;
  for (size_t k = 0; k + 1 < cuts.size(); ++k) {
    segments.push_back(piece.substr(offset[cuts[k]], offset[cuts[k + 1]] - offset[cuts[k]]));
  }
  Join(segments, output);
  return true;
}

bool WordUnigramSegmenter::Process(Utterance* utterance) const {
  if (lexicon_ == nullptr) {
    LOG(ERROR) << "No lexicon for WordUnigramSegmenter";
    return false;
  }
  return RewriteSays(
      utterance, [this](std::string* text) { space_to_comma_.Apply(text); },
      [this](const std::string& piece, std::string* output) {
        if (SegmentPiece(piece, output)) return true;
        LOG(ERROR) << "Problem segmenting text chunk: " << piece;
        return false;
      });
}

}  // namespace speech::tts
