// Between a text and the integer labels of a grapheme-to-phoneme transducer: through a symbol
// table, one symbol to a label, or for Korean one conjoining jamo to a label, so that a syllable is
// read letter by letter.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "vocalis/fst/symbol_table.h"

namespace speech {

class LabelUtil {
 public:
  virtual ~LabelUtil() = default;

  // Both log and return false at what they cannot convert; the output may hold a part.
  virtual bool StringToLabels(const std::string& text, std::vector<int32_t>* labels) const = 0;
  virtual bool LabelsToString(const std::vector<int32_t>& labels, std::string* text) const = 0;
};

// Symbols between any of the separator's characters. The table must outlive the utility. A symbol
// that the table lacks, or whose key does not fit a 32-bit label either way, is refused.
class SymbolLabelUtil : public LabelUtil {
 public:
  SymbolLabelUtil(const nlp_fst::SymbolTable* symbols, std::string separator)
      : symbols_(*symbols), separator_(std::move(separator)) {}

  bool StringToLabels(const std::string& text, std::vector<int32_t>* labels) const override;
  bool LabelsToString(const std::vector<int32_t>& labels, std::string* text) const override;

 private:
  const nlp_fst::SymbolTable& symbols_;
  const std::string separator_;
};

// Label l is the jamo U+10FF + l, so the modern jamo U+1100 to U+11C2 are the labels 1 to 195.
// Syllables become their jamo; no other character has a label.
class HangeulJamoLabelUtil : public LabelUtil {
 public:
  bool StringToLabels(const std::string& text, std::vector<int32_t>* labels) const override;
  bool LabelsToString(const std::vector<int32_t>& labels, std::string* text) const override;
};

}  // namespace speech
