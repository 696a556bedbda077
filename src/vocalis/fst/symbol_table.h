// Symbol tables map between the labels of a transducer and the strings that they stand for.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace nlp_fst {

inline constexpr int64_t kNoSymbol = -1;

struct SymbolTableTextOptions {
  SymbolTableTextOptions();  // Takes the separator from the setting of the same name.

  bool allow_negative_labels = false;
  std::string fst_field_separator;
};

// The contents of a table and its checksums, shared by its copies.
class SymbolTableImpl;

// Copies are cheap: they share their contents until one of them is changed. A table that nobody
// changes may be read from several threads.
class SymbolTable {
 public:
  explicit SymbolTable(std::string name = "<unspecified>");

  // Reads the binary form. Logs and returns null on failure. `source` names the stream as the
  // transducer reader knows it; the table's own line does not show it.
  static std::unique_ptr<SymbolTable> Read(std::istream& stream, const std::string& source);

  std::unique_ptr<SymbolTable> Copy() const { return std::make_unique<SymbolTable>(*this); }

  const std::string& Name() const;
  void SetName(std::string name);

  // Returns the symbol's key. A symbol that is already there keeps the key it has, and
  // kNoSymbol adds nothing.
  int64_t AddSymbol(std::string_view symbol, int64_t key);
  int64_t AddSymbol(std::string_view symbol) { return AddSymbol(symbol, AvailableKey()); }
  // Adds the symbols of `table` in order, under new keys.
  void AddTable(const SymbolTable& table);

  // The symbol of a key, or the empty string.
  std::string Find(int64_t key) const;
  // The key of a symbol, or kNoSymbol.
  int64_t Find(std::string_view symbol) const;

  // The smallest key above every key added so far.
  int64_t AvailableKey() const;
  size_t NumSymbols() const;
  // The key of the symbol that was added `position`-th, or kNoSymbol.
  int64_t GetNthKey(int64_t position) const;

  // 32-byte digests of the symbols alone, and of the symbols with their keys.
  std::string CheckSum() const;
  std::string LabeledCheckSum() const;

  // Both log and return false on failure. The text form is one line of symbol and key each.
  bool Write(std::ostream& stream) const;
  bool WriteText(std::ostream& stream, const SymbolTableTextOptions& options = {}) const;

 private:
  void DetachImpl();

  std::shared_ptr<SymbolTableImpl> impl_;
};

// Visits the symbols in the order in which they were added.
class SymbolTableIterator {
 public:
  explicit SymbolTableIterator(const SymbolTable& table)
      : table_(table), size_(table.NumSymbols()) {}

  bool Done() const { return position_ >= size_; }
  int64_t Value() const { return table_.GetNthKey(position_); }
  std::string Symbol() const { return table_.Find(Value()); }
  void Next() { ++position_; }

 private:
  const SymbolTable& table_;
  const size_t size_;
  size_t position_ = 0;
};

// Whether two tables may be used together: one is absent, or both give every key the same symbol.
bool CompatSymbols(const SymbolTable* first, const SymbolTable* second, bool warn = true);

}  // namespace nlp_fst
