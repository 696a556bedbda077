// A map from names to values that may themselves be maps, so that the path "a.b.c" names a value
// two levels down. It carries the engine's parameters and the features of linguistic items.
//
// Its text form, that of params files, is a series of definitions, any number to a line:
//
//   rate 16000 ; mcep.weights { 0.5 1.0 } ;  # A comment.
//   name "alto" ; output.rate $rate ;
//
// val_text.h describes the values. "$path" copies another value once the whole file is read.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/common/val.h"

namespace speech::tts {
class FileResource;
}

namespace speech::fenra {

// Entries iterate in the byte order of their keys, and stay at their address until they are
// removed. The order is fixed at every level so that ToString writes nested maps the same way on
// every build; a hash table's order would be the standard library's own. A copy is deep. Threads
// may share a map that nobody changes. Refusals are logged.
class TreeMap {
 public:
  using Entries = std::map<std::string, Val, std::less<>>;

  // A "path $target ;" definition.
  struct Reference {
    std::string path;
    std::string target;
  };

  TreeMap() = default;
  TreeMap(const TreeMap& other) : own_entries_(other.entries()) {}
  TreeMap& operator=(const TreeMap& other) { return *this = TreeMap(other); }
  TreeMap(TreeMap&&) = default;
  TreeMap& operator=(TreeMap&&) = default;

  // An unowned map: it shows the entries of `owner`, which must outlive it.
  static TreeMap ViewOf(TreeMap& owner);
  bool owned() const { return viewed_entries_ == nullptr; }

  Entries::const_iterator begin() const { return entries().begin(); }
  Entries::const_iterator end() const { return entries().end(); }
  size_t size() const { return entries().size(); }
  bool empty() const { return entries().empty(); }

  // By plain key, in which a dot means nothing.

  // Refuses a key with a dot, which is likely a path by mistake.
  bool Contains(std::string_view key) const;

  // Null when absent.
  const Val* Find(std::string_view key) const;

  // Null, after the ERROR line "Feature '<key>' not defined!", when absent: for keys that loaded
  // data must have.
  const Val* Require(std::string_view key) const;
  // The same for a map, with a second ERROR line when the key holds something else.
  const TreeMap* RequireMap(std::string_view key) const;

  // An absent key is fatal: for keys that the code itself has set.
  const Val& Get(std::string_view key) const;
  Val& Get(std::string_view key);

  // Each replaces what the key held.
  void SetVal(std::string_view key, Val value);
  void SetInt(std::string_view key, int64_t value) { SetVal(key, Val(value)); }
  void SetFloat(std::string_view key, float value) { SetVal(key, Val(value)); }
  void SetBool(std::string_view key, bool value) { SetVal(key, Val(value)); }
  void SetString(std::string_view key, std::string value) { SetVal(key, Val(std::move(value))); }

  void Erase(std::string_view key);

  // Null when the key holds something other than a map.
  TreeMap* GetOrCreateSubMap(std::string_view key);

  // By dotted path.

  bool ContainsPath(std::string_view path) const { return FindAtPath(path) != nullptr; }

  // Null when the path leads nowhere.
  const Val* FindAtPath(std::string_view path) const;

  // The same with an error line; a missing map on the way is fatal.
  const Val* GetAtPath(std::string_view path) const;

  // True only when the path leads to a bool that is true.
  bool GetBoolAtPath(std::string_view path) const;

  // Creates the maps on the way. False when some other value stands in the way.
  bool SetAtPath(std::string_view path, Val value);

  // Whole maps. An unowned map refuses Merge and Clear.

  // Copies the other's values over this map's, merging nested maps.
  void Merge(const TreeMap& other);

  // Makes this map, which must be empty, an owned copy of the other.
  bool DeepCopy(const TreeMap& other);

  void Clear();

  // Text.

  // Adds the definitions of a params file, then resolves its references in order; references
  // that would copy more than 65536 values in all are refused. Comments, empty lines and lines
  // that look like a file header are skipped. What was stored before a failure stays.
  bool ReadParams(tts::FileResource& file);

  // Stores the definitions of one line in `map`. References are appended to `references`, or
  // ignored when that is null.
  static bool ParseDefinitions(const std::string& line, TreeMap* map,
                               std::vector<Reference>* references = nullptr);

  // All definitions, on one line.
  std::string ToString() const;

 private:
  const Entries& entries() const { return owned() ? own_entries_ : *viewed_entries_; }
  Entries& entries() { return owned() ? own_entries_ : *viewed_entries_; }
  void MergeEntries(const TreeMap& other);

  Entries own_entries_;
  Entries* viewed_entries_ = nullptr;
};

// For owners that embed their features: one that holds them as the second member of a pair, and
// one that holds them through a pointer.
template <typename Owner>
bool ContainsFeature(const Owner& owner, std::string_view key) {
  return owner.second.Contains(key);
}
inline Val& GetFeature(TreeMap* map, std::string_view key) { return map->Get(key); }

// Stores the pieces of "a=1;b=2" as strings under plain keys, without trimming anything.
void ParseKeyValueString(std::string_view text, TreeMap* map);

}  // namespace speech::fenra
