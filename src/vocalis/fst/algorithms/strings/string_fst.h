// Between text and the transducer of a single path that spells it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vocalis/fst/mutable_fst.h"

namespace nlp_fst {

// What one label stands for.
enum class TokenType {
  SYMBOL = 1,  // A word between separators: a symbol of a table or, without one, a decimal label.
  BYTE = 2,
  UTF8 = 3,
};

class StringCompiler {
 public:
  // The other arguments matter for SYMBOL. `symbols` must outlive the compiler; `unknown_label`,
  // unless kNoLabel, stands in for a symbol that it lacks.
  explicit StringCompiler(TokenType token_type = TokenType::BYTE,
                          const SymbolTable* symbols = nullptr, Label unknown_label = kNoLabel,
                          bool allow_negative = false)
      : token_type_(token_type),
        symbols_(symbols),
        unknown_label_(unknown_label),
        allow_negative_(allow_negative) {}

  // Replaces `labels`. It cannot fail for BYTE.
  bool ConvertStringToLabels(std::string_view text, std::vector<Label>* labels) const;

  // Makes `fst` the acceptor of `text`: the states 0 to n in a chain. On failure it is untouched.
  bool operator()(std::string_view text, StdMutableFst* fst) const;

 private:
  bool ConvertSymbol(std::string_view symbol, Label* label) const;

  TokenType token_type_;
  const SymbolTable* symbols_;
  Label unknown_label_;
  bool allow_negative_;
};

class StringPrinter {
 public:
  // `symbols`, for SYMBOL, must outlive the printer.
  explicit StringPrinter(TokenType token_type = TokenType::BYTE,
                         const SymbolTable* symbols = nullptr)
      : token_type_(token_type), symbols_(symbols) {}

  // Replaces `text` by the output labels, epsilons included, up to the first final state. False,
  // with `text` unchanged, unless exactly one path leads there; false, with `text` empty, if a
  // label has no text.
  bool Print(const StdFst& fst, std::string* text) const;

 private:
  bool PrintSymbols(const std::vector<Label>& labels, std::string* text) const;

  TokenType token_type_;
  const SymbolTable* symbols_;
};

}  // namespace nlp_fst
