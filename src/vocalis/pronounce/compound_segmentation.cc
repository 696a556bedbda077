#include "vocalis/pronounce/compound_segmentation.h"

#include <algorithm>
#include <vector>

#include "base/split.h"
#include "vocalis/lexicon/unicode/characters.h"

namespace speech::tts {
namespace {

enum class Pronounced { kNo, kEmpty, kYes };

// Pronounces both parts; the texts are kept only when both parts could be pronounced.
Pronounced PronounceBoth(const PartPronouncer& pronounce, CompoundSegmentation* segmentation) {
  std::string left;
  std::string right;
  if (!pronounce(segmentation->left, &left) || !pronounce(segmentation->right, &right)) {
    return Pronounced::kNo;
  }
  segmentation->left_pronunciation = left;
  segmentation->right_pronunciation = right;
  return !left.empty() && !right.empty() ? Pronounced::kYes : Pronounced::kEmpty;
}

}  // namespace

std::string JoinCompoundParts(const std::vector<std::string>& texts) {
  std::string joined;
  for (size_t i = 0; i < texts.size(); ++i) joined += (i > 0 ? " / " : "") + texts[i];
  return joined;
}

bool FindCompoundSegmentation(const std::string& spelling, int min_length, bool at_hyphens,
                              const PartPronouncer& pronounce, CompoundSegmentation* segmentation,
                              EmptyPart empty_part) {
  if (static_cast<int>(spelling.size()) < 2 * min_length) return false;
  if (at_hyphens) {
    const std::vector<std::string> pieces = base::Split(spelling, base::ByChar{'-'});
    if (pieces.size() == 2) {
      segmentation->left = pieces[0];
      segmentation->right = pieces[1];
      segmentation->at_hyphen = true;
      return PronounceBoth(pronounce, segmentation) == Pronounced::kYes;
    }
  }
  // A malformed spelling is not cut at all.
  const std::vector<int> offsets = CheckedUtf8CharacterOffsets(spelling);
  if (offsets.empty() && !spelling.empty()) return false;
  const int n = offsets.size();
  // With a minimum of 0 the cuts reach both ends of the spelling; a negative one counts as 0, so
  // that no cut lies before the spelling's start.
  for (int i = std::max(min_length, 0); i <= n - min_length; ++i) {
    const size_t cut = i < n ? offsets[i] : spelling.size();
    segmentation->left = spelling.substr(0, cut);
    segmentation->right = spelling.substr(cut);
    const Pronounced pronounced = PronounceBoth(pronounce, segmentation);
    if (pronounced == Pronounced::kYes) return true;
    if (pronounced == Pronounced::kEmpty && empty_part == EmptyPart::kEndsSearch) return false;
  }
  return false;
}

}  // namespace speech::tts
