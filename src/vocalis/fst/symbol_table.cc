#include "vocalis/fst/symbol_table.h"

#include <limits>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "base/hash.h"
#include "vocalis/framework/threads/mutex.h"
#include "vocalis/fst/io/binary_io.h"
#include "vocalis/fst/settings.h"

namespace nlp_fst {
namespace {

constexpr int32_t kSymbolTableMagicNumber = 0x7EB2FB74;

// Numbers strings in order of arrival, and finds them again by open addressing.
class DenseSymbolMap {
 public:
  static constexpr int64_t kAbsent = -1;

  // The index of `symbol`, and whether it is new.
  std::pair<int64_t, bool> InsertOrFind(std::string_view symbol) {
    if (4 * symbols_.size() >= 3 * buckets_.size()) Rehash(2 * buckets_.size());
    int64_t& bucket = buckets_[BucketOf(symbol)];
    if (bucket != kAbsent) return {bucket, false};
    bucket = size();
    symbols_.emplace_back(symbol);
    return {bucket, true};
  }

  int64_t Find(std::string_view symbol) const { return buckets_[BucketOf(symbol)]; }
  int64_t size() const { return static_cast<int64_t>(symbols_.size()); }
  const std::string& operator[](int64_t index) const { return symbols_[index]; }

 private:
  // The bucket that holds `symbol`, or the free one where it belongs.
  size_t BucketOf(std::string_view symbol) const {
    const size_t hash_mask = buckets_.size() - 1;
    size_t b = base::HashString32(symbol) & hash_mask;
    while (buckets_[b] != kAbsent && symbols_[buckets_[b]] != symbol) b = (b + 1) & hash_mask;
    return b;
  }

  void Rehash(size_t num_buckets) {
    buckets_.assign(num_buckets, kAbsent);
    for (int64_t i = 0; i < size(); ++i) buckets_[BucketOf(symbols_[i])] = i;
  }

  std::vector<std::string> symbols_;
  std::vector<int64_t> buckets_ = std::vector<int64_t>(16, kAbsent);  // Always a power of two.
};

// Folds bytes into 32 by exclusive or.
class CheckSummer {
 public:
  void Add(std::string_view bytes) {
    for (const char byte : bytes) digest_[count_++ % digest_.size()] ^= byte;
  }
  const std::string& digest() const { return digest_; }

 private:
  std::string digest_ = std::string(32, '\0');
  size_t count_ = 0;
};

struct CheckSums {
  std::string unlabeled;
  std::string labeled;
};

// The contents of a table. Keys 0, 1, 2, ... that were given in that order are not stored.
struct SymbolEntries {
  int64_t Add(std::string_view symbol, int64_t key) {
    const auto [index, is_new] = symbols.InsertOrFind(symbol);
    if (!is_new) return KeyAt(index);
    if (key == index && key == dense_key_limit) {
      ++dense_key_limit;
    } else {
      idx_key.push_back(key);
      key_map[key] = index;
    }
    if (key >= available_key) {
      // A stored key may be the largest number, whose successor would overflow.
      available_key = key == std::numeric_limits<int64_t>::max() ? key : key + 1;
    }
    return key;
  }

  int64_t KeyAt(int64_t index) const {
    if (index < 0 || index >= symbols.size()) return kNoSymbol;
    return index < dense_key_limit ? index : idx_key[index - dense_key_limit];
  }

  CheckSums ComputeCheckSums() const {
    CheckSummer unlabeled;
    for (int64_t i = 0; i < symbols.size(); ++i) unlabeled.Add(symbols[i] + '\0');
    CheckSummer labeled;
    const auto add_line = [&](int64_t index, int64_t key) {
      labeled.Add(symbols[index] + '\t' + std::to_string(key));
    };
    for (int64_t i = 0; i < dense_key_limit; ++i) add_line(i, i);
    for (const auto& [key, index] : key_map) {
      if (key >= dense_key_limit) add_line(index, key);
    }
    return {unlabeled.digest(), labeled.digest()};
  }

  std::string name;
  int64_t available_key = 0;
  int64_t dense_key_limit = 0;  // A symbol with an index below it has its index as key.
  DenseSymbolMap symbols;
  std::vector<int64_t> idx_key;        // The keys of the symbols from dense_key_limit on.
  std::map<int64_t, int64_t> key_map;  // Those keys back to indices.
};

}  // namespace

class SymbolTableImpl : public SymbolEntries {
 public:
  explicit SymbolTableImpl(SymbolEntries entries) : SymbolEntries(std::move(entries)) {}

  // Both checksums, computed again only after the table changed.
  void MaybeRecomputeCheckSum() const {
    const sarno::MutexLock lock(&check_sum_mutex_);
    if (check_sum_finalized_) return;
    CheckSums sums = ComputeCheckSums();
    check_sum_string_ = std::move(sums.unlabeled);
    labeled_check_sum_string_ = std::move(sums.labeled);
    check_sum_finalized_ = true;
  }

  std::string CheckSum() const {
    MaybeRecomputeCheckSum();
    const sarno::MutexLock lock(&check_sum_mutex_);
    return check_sum_string_;
  }

  std::string LabeledCheckSum() const {
    MaybeRecomputeCheckSum();
    const sarno::MutexLock lock(&check_sum_mutex_);
    return labeled_check_sum_string_;
  }

  void ForgetCheckSums() {
    const sarno::MutexLock lock(&check_sum_mutex_);
    check_sum_finalized_ = false;
  }

 private:
  // The speech library's lock: a failed lock is a fatal check, not an exception.
  mutable sarno::Mutex check_sum_mutex_;
  mutable bool check_sum_finalized_ = false;  // The two strings below are up to date.
  mutable std::string check_sum_string_;
  mutable std::string labeled_check_sum_string_;
};

SymbolTableTextOptions::SymbolTableTextOptions()
    : fst_field_separator(Settings().fst_field_separator) {}

SymbolTable::SymbolTable(std::string name)
    : impl_(std::make_shared<SymbolTableImpl>(SymbolEntries())) {
  impl_->name = std::move(name);
}

void SymbolTable::DetachImpl() {
  if (impl_.use_count() > 1) impl_ = std::make_shared<SymbolTableImpl>(SymbolEntries(*impl_));
}

const std::string& SymbolTable::Name() const { return impl_->name; }

void SymbolTable::SetName(std::string name) {
  DetachImpl();
  impl_->name = std::move(name);
}

int64_t SymbolTable::AddSymbol(std::string_view symbol, int64_t key) {
  if (key == kNoSymbol) return kNoSymbol;
  DetachImpl();
  impl_->ForgetCheckSums();
  return impl_->Add(symbol, key);
}

void SymbolTable::AddTable(const SymbolTable& table) {
  const std::shared_ptr<const SymbolTableImpl> added = table.impl_;
  for (int64_t i = 0; i < added->symbols.size(); ++i) AddSymbol(added->symbols[i]);
}

std::string SymbolTable::Find(int64_t key) const {
  if (key >= 0 && key < impl_->dense_key_limit) return impl_->symbols[key];
  const auto found = impl_->key_map.find(key);
  return found == impl_->key_map.end() ? std::string() : impl_->symbols[found->second];
}

int64_t SymbolTable::Find(std::string_view symbol) const {
  return impl_->KeyAt(impl_->symbols.Find(symbol));
}

int64_t SymbolTable::AvailableKey() const { return impl_->available_key; }
size_t SymbolTable::NumSymbols() const { return impl_->symbols.size(); }
int64_t SymbolTable::GetNthKey(int64_t position) const { return impl_->KeyAt(position); }
std::string SymbolTable::CheckSum() const { return impl_->CheckSum(); }
std::string SymbolTable::LabeledCheckSum() const { return impl_->LabeledCheckSum(); }

std::unique_ptr<SymbolTable> SymbolTable::Read(std::istream& stream,
                                               const std::string& /*source*/) {
  auto table = std::make_unique<SymbolTable>();
  int32_t magic = 0;  // Any value is accepted.
  int64_t size = 0;
  bool good = ReadValue(stream, &magic) && ReadValue(stream, &table->impl_->name) &&
              ReadValue(stream, &table->impl_->available_key) && ReadValue(stream, &size);
  // A count below one has no records, so the bytes after it, the body of the transducer, are
  // where they belong: such a table reads as an empty one.
  std::string symbol;
  for (int64_t i = 0; good && i < size; ++i) {
    int64_t key = kNoSymbol;
    good = ReadValue(stream, &symbol) && ReadValue(stream, &key);
    table->AddSymbol(symbol, key);
  }
  if (good) return table;
  LOG(ERROR) << "SymbolTable::Read: Read failed";
  return nullptr;
}

bool SymbolTable::Write(std::ostream& stream) const {
  WriteValue(stream, kSymbolTableMagicNumber);
  WriteString(stream, impl_->name);
  WriteValue(stream, impl_->available_key);
  WriteValue(stream, impl_->symbols.size());
  for (int64_t i = 0; i < impl_->symbols.size(); ++i) {
    WriteString(stream, impl_->symbols[i]);
    WriteValue(stream, impl_->KeyAt(i));
  }
  if (stream.flush()) return true;
  LOG(ERROR) << "SymbolTable::Write: Write failed";
  return false;
}

bool SymbolTable::WriteText(std::ostream& stream, const SymbolTableTextOptions& options) const {
  if (options.fst_field_separator.empty()) {
    LOG(ERROR) << "Missing required field separator";
    return false;
  }
  bool warn_of_negative = !options.allow_negative_labels;
  // Each line holds the symbol as it was added, not the one that its key now finds: where two
  // symbols were added under one key, looking the key up would write the later symbol twice and
  // the earlier one never, and the text would read back as another table.
  for (int64_t i = 0; i < impl_->symbols.size(); ++i) {
    const int64_t key = impl_->KeyAt(i);
    if (key < 0 && std::exchange(warn_of_negative, false)) {
      LOG(WARNING) << "Negative symbol table entry when not allowed";
    }
    stream << impl_->symbols[i] + options.fst_field_separator[0] + std::to_string(key) + '\n';
  }
  return true;
}

bool CompatSymbols(const SymbolTable* first, const SymbolTable* second, bool warn) {
  if (!Settings().fst_compat_symbols || first == nullptr || second == nullptr) return true;
  if (first->LabeledCheckSum() == second->LabeledCheckSum()) return true;
  if (warn) {
    LOG(WARNING) << "CompatSymbols: Symbol table check sums do not match. Table sizes are "
                 << first->NumSymbols() << " and " << second->NumSymbols();
  }
  return false;
}

}  // namespace nlp_fst
