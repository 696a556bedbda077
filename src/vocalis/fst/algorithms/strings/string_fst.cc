#include "vocalis/fst/algorithms/strings/string_fst.h"

#include <cctype>
#include <optional>

#include "base/numbers.h"
#include "vocalis/fst/algorithms/strings/utf8_labels.h"
#include "vocalis/fst/io/split_string.h"
#include "vocalis/fst/state_map.h"

namespace nlp_fst {
namespace {

// Nothing if the path forks, ends or runs in a circle before it reaches a final state.
std::optional<std::vector<Label>> OutputsOfOnlyPath(const StdFst& fst) {
  std::vector<Label> labels;
  std::vector<bool> visited;
  for (StateId s = fst.Start(); s != kNoStateId && !ValueAt(visited, s);) {
    if (fst.Final(s) != TropicalWeight::Zero()) return labels;
    if (fst.NumArcs(s) != 1) break;
    GrowTo(visited, s) = true;
    const StdArc arc = Arcs(fst, s).Value();
    labels.push_back(arc.olabel);
    s = arc.nextstate;
  }
  return std::nullopt;
}

}  // namespace

bool StringCompiler::ConvertStringToLabels(std::string_view text,
                                           std::vector<Label>* labels) const {
  labels->clear();
  if (token_type_ == TokenType::BYTE) {
    for (const char byte : text) labels->push_back(static_cast<uint8_t>(byte));
    return true;
  }
  if (token_type_ == TokenType::UTF8) return UTF8StringToLabels(text, labels);
  const std::string separators = "\n" + Settings().fst_field_separator;
  // The text is a C string: it ends at its first NUL.
  std::string writable(text.substr(0, text.find('\0')));
  std::vector<char*> symbols;
  SplitString(writable.data(), separators.c_str(), &symbols, /*omit_empty=*/true);
  for (const char* symbol : symbols) {
    Label label = kNoLabel;
    if (!ConvertSymbol(symbol, &label) || (label < 0 && !allow_negative_)) return false;
    labels->push_back(label);
  }
  return true;
}

bool StringCompiler::ConvertSymbol(std::string_view symbol, Label* label) const {
  if (symbols_ == nullptr) {
    // The piece must be a whole decimal integer: the parser would read past whitespace round
    // the digits that is no separator ("1\r", "\v5"), so such a piece is refused first.
    const auto blank = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    if (symbol.empty() || blank(symbol.front()) || blank(symbol.back())) return false;
    return base::ParseInt32(symbol, label);
  }
  int64_t key = symbols_->Find(symbol);
  if (key == kNoSymbol) key = unknown_label_;
  *label = static_cast<Label>(key);
  // A key beyond the label range would wrap round into another symbol's label, so it fails the
  // conversion like a missing symbol.
  return key != kNoLabel && key == *label;
}

bool StringCompiler::operator()(std::string_view text, StdMutableFst* fst) const {
  std::vector<Label> labels;
  if (!ConvertStringToLabels(text, &labels)) return false;
  fst->DeleteStates();
  fst->ReserveStates(labels.size() + 1);
  StateId last = fst->AddState();
  fst->SetStart(last);
  for (const Label label : labels) {
    const StateId next = fst->AddState();
    fst->AddArc(last, StdArc(label, label, TropicalWeight::One(), next));
    last = next;
  }
  fst->SetFinal(last);
  return true;
}

bool StringPrinter::Print(const StdFst& fst, std::string* text) const {
  const std::optional<std::vector<Label>> labels = OutputsOfOnlyPath(fst);
  if (!labels) return false;
  text->clear();
  switch (token_type_) {
    case TokenType::SYMBOL:
      return PrintSymbols(*labels, text);
    case TokenType::BYTE:
      for (const Label label : *labels) text->push_back(static_cast<char>(label));
      return true;
    case TokenType::UTF8:
      return LabelsToUTF8String(*labels, text);
  }
  return false;
}

bool StringPrinter::PrintSymbols(const std::vector<Label>& labels, std::string* text) const {
  const std::string& separators = Settings().fst_field_separator;
  std::string joined;
  for (const Label label : labels) {
    const std::string symbol = symbols_ ? symbols_->Find(label) : std::to_string(label);
    if (symbol.empty()) return false;
    if (!joined.empty()) joined += separators.empty() ? ' ' : separators.back();
    joined += symbol;
  }
  *text = std::move(joined);
  return true;
}

}  // namespace nlp_fst
