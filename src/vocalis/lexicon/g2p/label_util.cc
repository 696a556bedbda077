#include "vocalis/lexicon/g2p/label_util.h"

#include <algorithm>
#include <limits>

#include "base/logging.h"
#include "base/split.h"
#include "vocalis/fst/algorithms/strings/utf8_labels.h"
#include "vocalis/lexicon/unicode/hangul.h"

// Readers of the log know the label utilities' lines by the unit of the grapheme-to-phoneme code.
#undef LOG_SOURCE
#define LOG_SOURCE "speech/portable/g2p/label_util"

namespace speech {
namespace {

constexpr Rune kJamoLabelOffset = tts::kFirstJamo - 1;

}  // namespace

bool SymbolLabelUtil::StringToLabels(const std::string& text, std::vector<int32_t>* labels) const {
  const std::vector<std::string> pieces =
      base::Split(text, base::ByAnyOf{separator_}, base::kSkipEmpty);
  labels->resize(pieces.size());
  for (size_t i = 0; i < pieces.size(); ++i) {
    const int64_t key = symbols_.Find(pieces[i]);
    if (key == nlp_fst::kNoSymbol) {
      LOG(ERROR) << "Unknown symbol: " << pieces[i];
      return false;
    }
    if (key < std::numeric_limits<int32_t>::min() || key > std::numeric_limits<int32_t>::max()) {
      LOG(ERROR) << "Magnitude of symbol label too large: " << key;
      return false;
    }
    (*labels)[i] = static_cast<int32_t>(key);
  }
  return true;
}

bool SymbolLabelUtil::LabelsToString(const std::vector<int32_t>& labels, std::string* text) const {
  text->clear();
  for (const int32_t label : labels) {
    // The separator goes in before the symbol is looked up, so a refused label leaves the text
    // ending in it.
    if (!text->empty()) *text += separator_;
    const std::string symbol = symbols_.Find(label);
    if (symbol.empty()) {
      LOG(ERROR) << "Unknown symbol label: " << label;
      return false;
    }
    *text += symbol;
  }
  return true;
}

bool HangeulJamoLabelUtil::StringToLabels(const std::string& text,
                                          std::vector<int32_t>* labels) const {
  std::vector<nlp_fst::Label> runes;
  if (!nlp_fst::UTF8StringToLabels(text, &runes)) return false;
  labels->clear();
  for (const Rune jamo : tts::DecomposeHangeul({runes.begin(), runes.end()})) {
    if (jamo < tts::kFirstJamo || jamo > tts::kLastJamo) return false;
    labels->push_back(jamo - kJamoLabelOffset);
  }
  return true;
}

bool HangeulJamoLabelUtil::LabelsToString(const std::vector<int32_t>& labels,
                                          std::string* text) const {
  std::vector<Rune> jamo;
  jamo.reserve(labels.size());
  for (const int32_t label : labels) {
    // A label too large for a rune stays too large to compose.
    jamo.push_back(static_cast<Rune>(
        std::min<int64_t>(int64_t{label} + kJamoLabelOffset, std::numeric_limits<Rune>::max())));
  }
  std::vector<Rune> syllables;
  if (!tts::ComposeHangeul(jamo, &syllables)) return false;
  return nlp_fst::LabelsToUTF8String({syllables.begin(), syllables.end()}, text);
}

}  // namespace speech
