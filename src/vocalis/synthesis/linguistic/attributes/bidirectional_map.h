// Numbers a set of names in the order in which they were first added, and answers both ways.
#pragma once

#include <limits>
#include <string>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "vocalis/framework/log/engine_log.h"

namespace speech::fenra {

// `Index` is a small integer type; the largest value never names anything, so a full map holds
// one name fewer than the type counts.
template <typename Index>
class BidirectionalMap {
 public:
  static constexpr Index kNone = std::numeric_limits<Index>::max();

  explicit BidirectionalMap(std::string name = {}) : name_(std::move(name)) {}
  virtual ~BidirectionalMap() = default;

  const std::string& name() const { return name_; }
  int size() const { return static_cast<int>(names_.size()); }

  // The name's index, appending it when it is new. kNone, after an error line, when the map is
  // full: the next index would wrap round to a negative one that names nothing.
  Index Add(const std::string& name) {
    if (const auto found = indexes_.find(name); found != indexes_.end()) return found->second;
    if (names_.size() >= static_cast<size_t>(kNone)) {
      FENRA_LOG_ERROR("Bidirectional map \"%s\" is full", name_.c_str());
      return kNone;
    }
    const auto index = static_cast<Index>(names_.size());
    indexes_.emplace(name, index);
    names_.push_back(name);
    return index;
  }

  // Forgets every name, then adds these in order.
  virtual void Set(const std::vector<std::string>& names) {
    indexes_.clear();
    names_.clear();
    for (const std::string& name : names) Add(name);
  }

  // kNone for a name that the map does not hold.
  Index Find(const std::string& name) const {
    const auto found = indexes_.find(name);
    return found == indexes_.end() ? kNone : found->second;
  }

  // The symbol's index, or -1 when the map does not hold it, after an error line unless the
  // symbol is the text "-1" itself, which stands for a symbol that was never given.
  Index Lookup(const std::string& symbol) const {
    static_assert(std::is_signed_v<Index>, "-1 must be an index that names nothing");
    const Index index = Find(symbol);
    if (index != kNone) return index;
    if (symbol != "-1") {
      FENRA_LOG_ERROR("Request for missing entry '%s' in bidirectional map \"%s\"", symbol.c_str(),
                      name_.c_str());
    }
    return -1;
  }

  // The name at the index, or an empty text after an error line.
  const std::string& GetName(Index index) const {
    // A negative index converts to a size beyond every map.
    if (static_cast<size_t>(index) >= names_.size()) {
      static const std::string* const kEmpty = new std::string;
      FENRA_LOG_ERROR("Request for missing index \"%d\" in bidirectional map \"%s\"",
                      static_cast<int>(index), name_.c_str());
      return *kEmpty;
    }
    return names_[static_cast<size_t>(index)];
  }

 private:
  std::unordered_map<std::string, Index> indexes_;
  std::vector<std::string> names_;
  std::string name_;
};

// A voice's phone set, in which "sil" always has an index.
class PhoneMapping : public BidirectionalMap<short> {
 public:
  using BidirectionalMap::BidirectionalMap;

  void Set(const std::vector<std::string>& names) override {
    BidirectionalMap::Set(names);
    Add("sil");
  }
};

}  // namespace speech::fenra
