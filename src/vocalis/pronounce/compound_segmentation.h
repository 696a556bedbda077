// Where a compound that no lexicon knows splits into two parts that can be pronounced: at its one
// hyphen, when hyphens are boundaries, or else at the first character from the left that leaves
// both parts at least `min_length` characters long. Both pronunciation generations split so.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace speech::tts {

struct CompoundSegmentation {
  std::string left;
  std::string right;
  std::string left_pronunciation;
  std::string right_pronunciation;
  bool at_hyphen = false;
};

// The parts' pronunciation texts as the rule "COMPOUND" reads them, joined by " / ".
std::string JoinCompoundParts(const std::vector<std::string>& texts);

// Gives the text of a part's pronunciation; false when the part cannot be pronounced.
using PartPronouncer = std::function<bool(const std::string& spelling, std::string* text)>;

// What the search does at a cut whose two parts are pronounced but one text is empty.
enum class EmptyPart {
  kTriesNextCut,  // the chain's splitter goes on to the next cut
  kEndsSearch,    // the compound pronouncer takes the first pronounced cut, and fails with it
};

// True when both parts were pronounced with non-empty texts. A spelling shorter than twice the
// minimum, in bytes, is not split. With hyphens, a spelling of exactly two hyphen pieces is split
// only there.
bool FindCompoundSegmentation(const std::string& spelling, int min_length, bool at_hyphens,
                              const PartPronouncer& pronounce, CompoundSegmentation* segmentation,
                              EmptyPart empty_part = EmptyPart::kTriesNextCut);

}  // namespace speech::tts
