// The items of a linguistic utterance and the streams that hold them.
//
// An item has features and five links: its neighbours in its own stream, its parent in the stream
// above, and the first and last of its daughters in the stream below. The daughters are the run of
// items from the first to the last along `next`; since a stream is one list, the last daughter's
// `next` is usually the first daughter of the parent's next sibling.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vocalis/synthesis/common/tree_map.h"

namespace speech::fenra {

class LinguisticStream;

class LinguisticItem {
 public:
  LinguisticItem() = default;
  LinguisticItem(const LinguisticItem&) = delete;
  LinguisticItem& operator=(const LinguisticItem&) = delete;

  TreeMap& features() { return features_; }
  const TreeMap& features() const { return features_; }

  // Feature shorthands. An absent key reads as empty, 0 or false.
  bool Has(std::string_view key) const { return features_.Find(key) != nullptr; }
  const Val* Find(std::string_view key) const { return features_.Find(key); }
  const std::string& GetString(std::string_view key) const;
  float GetFloat(std::string_view key) const;
  bool HasName() const { return Has("name"); }
  const std::string& name() const { return GetString("name"); }

  LinguisticItem* next() const { return next_; }
  LinguisticItem* prev() const { return prev_; }
  LinguisticItem* parent() const { return parent_; }
  LinguisticItem* first_daughter() const { return first_daughter_; }
  LinguisticItem* last_daughter() const { return last_daughter_; }
  LinguisticStream* stream() const { return stream_; }

  // Links `other` after the last item of this one's run. False when it is this item.
  bool AppendSibling(LinguisticItem* other);

  // An item cannot be its own neighbour: that is logged, and the link becomes null.
  void SetNext(LinguisticItem* other);
  void SetPrev(LinguisticItem* other);

  // Makes `daughter` the first daughter and its parent this item; it also becomes the last daughter
  // when there is none. Null clears the first daughter only. False when it is this item.
  bool SetFirstDaughter(LinguisticItem* daughter);

  // Makes `daughter` the last daughter, and this item the parent of every item from the first
  // daughter up to it, which must lie after the first daughter along `next`. Null clears the last
  // daughter only. False when it is this item.
  bool SetLastDaughter(LinguisticItem* daughter);

 private:
  friend class LinguisticStream;

  TreeMap features_;
  LinguisticItem* next_ = nullptr;
  LinguisticItem* prev_ = nullptr;
  LinguisticItem* parent_ = nullptr;
  LinguisticItem* first_daughter_ = nullptr;
  LinguisticItem* last_daughter_ = nullptr;
  LinguisticStream* stream_ = nullptr;
};

// Owns its items, which stay at their address until the stream is cleared.
class LinguisticStream {
 public:
  LinguisticStream() = default;
  LinguisticStream(const LinguisticStream&) = delete;
  LinguisticStream& operator=(const LinguisticStream&) = delete;

  LinguisticItem* head() const { return head_; }
  LinguisticItem* tail() const { return tail_; }
  bool empty() const { return head_ == nullptr; }

  // A new item without features or links, after the tail.
  LinguisticItem* AppendNew();

  // Moves an item, of this stream or another, after the tail and returns it: its old neighbours
  // are joined, its parent is left behind with the rest of its daughters, and the item's features
  // and daughters go with it. Null, with nothing changed, for null or an item that no stream holds:
  // the stream deletes what it owns, and an item made outside every stream (on the stack, or owned
  // by its maker) is not its to delete. Items are made by AppendNew.
  LinguisticItem* Append(LinguisticItem* item);

  // The n-th item from the head; null when there is none.
  LinguisticItem* ItemAt(int n) const;

  // The number of items from the head along `next`.
  int Length() const;

  void Clear();

 private:
  // Takes the item's ownership and its place out of this stream and out of its parent's daughters,
  // joining its neighbours.
  std::unique_ptr<LinguisticItem> Remove(LinguisticItem* item);
  // Links an owned item after the tail.
  LinguisticItem* Adopt(std::unique_ptr<LinguisticItem> item);

  std::vector<std::unique_ptr<LinguisticItem>> items_;
  LinguisticItem* head_ = nullptr;
  LinguisticItem* tail_ = nullptr;
};

// The number of items before it in its stream; -1 for null.
int ItemIndex(const LinguisticItem* item);

// The text form of the item's features, for messages; "NULL" for null.
std::string ItemToString(const LinguisticItem* item);

// Counts along the daughter runs: an item's daughters, their daughters, and theirs. The linguistic
// features call them with the attributes at hand, but they read nothing but the item's links, so
// they take the item alone.
int NumDaughters(const LinguisticItem& item);
int NumGrandchildren(const LinguisticItem& item);
int NumGreatGrandchildren(const LinguisticItem& item);
// The same counts in decimal, as the counting features give them.
std::string NumDaughtersString(const LinguisticItem& item);
std::string NumGrandchildrenString(const LinguisticItem& item);
std::string NumGreatGrandchildrenString(const LinguisticItem& item);

// Whether the item is the first daughter of the first daughter of its grandparent, or the last of
// the last. False for an item without a grandparent.
bool IsFirstGrandchild(const LinguisticItem& item);
bool IsLastGrandchild(const LinguisticItem& item);

// Calls `visit` on each daughter of `item`, in order, until it returns false.
template <typename Visit>
void ForEachDaughter(const LinguisticItem& item, Visit&& visit) {
  const LinguisticItem* last = item.last_daughter();
  for (LinguisticItem* daughter = item.first_daughter(); daughter != nullptr;
       daughter = daughter->next()) {
    if (!visit(daughter) || daughter == last) return;
  }
}

}  // namespace speech::fenra
