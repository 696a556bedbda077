#include "vocalis/synthesis/linguistic/items/linguistic_item.h"

#include <algorithm>

#include "base/strings.h"
#include "vocalis/framework/log/engine_log.h"
#include "vocalis/synthesis/common/string_utils.h"

namespace speech::fenra {

const std::string& LinguisticItem::GetString(std::string_view key) const {
  const Val* value = Find(key);
  return value == nullptr ? base::EmptyString() : value->AsString();
}

float LinguisticItem::GetFloat(std::string_view key) const {
  const Val* value = Find(key);
  return value == nullptr ? 0 : value->AsFloat();
}

bool LinguisticItem::AppendSibling(LinguisticItem* other) {
  if (other == this) {
    FenraLog(kFenraError, "Cannot be your own sibling");
    return false;
  }
  LinguisticItem* last = this;
  while (last->next_ != nullptr) last = last->next_;
  last->next_ = other;
  other->prev_ = last;
  other->next_ = nullptr;
  return true;
}

void LinguisticItem::SetNext(LinguisticItem* other) {
  if (other == this) {
    FENRA_LOG_ERROR("An item's next cannot be itself");
    other = nullptr;
  }
  next_ = other;
}

void LinguisticItem::SetPrev(LinguisticItem* other) {
  if (other == this) {
    FENRA_LOG_ERROR("An item's prev cannot be itself");
    other = nullptr;
  }
  prev_ = other;
}

bool LinguisticItem::SetFirstDaughter(LinguisticItem* daughter) {
  if (daughter == this) {
    FENRA_LOG_ERROR("Cannot be your own daughter");
    return false;
  }
  if (daughter != nullptr) daughter->parent_ = this;
  first_daughter_ = daughter;
  if (last_daughter_ == nullptr) last_daughter_ = daughter;
  return true;
}

bool LinguisticItem::SetLastDaughter(LinguisticItem* daughter) {
  if (daughter == this) {
    FENRA_LOG_ERROR("Cannot be your own daughter");
    return false;
  }
  if (daughter != nullptr) {
    if (first_daughter_ == nullptr) {
      daughter->parent_ = this;
      first_daughter_ = daughter;
    } else if (daughter != first_daughter_) {
      // Stops at the end of the stream should `daughter` not follow the first daughter. When it is
      // the first daughter, the run after it is empty and no item is claimed.
      for (LinguisticItem* item = first_daughter_->next_; item != nullptr; item = item->next_) {
        item->parent_ = this;
        if (item == daughter) break;
      }
    }
  }
  last_daughter_ = daughter;
  return true;
}

LinguisticItem* LinguisticStream::AppendNew() { return Adopt(std::make_unique<LinguisticItem>()); }

LinguisticItem* LinguisticStream::Append(LinguisticItem* item) {
  if (item == nullptr || item->stream_ == nullptr) return nullptr;
  // The old stream gives the item up, so that neither it nor its clearing reaches into this one.
  std::unique_ptr<LinguisticItem> owned = item->stream_->Remove(item);
  if (owned == nullptr) return nullptr;
  return Adopt(std::move(owned));
}

std::unique_ptr<LinguisticItem> LinguisticStream::Remove(LinguisticItem* item) {
  const auto found = std::find_if(items_.begin(), items_.end(),
                                  [item](const auto& owned) { return owned.get() == item; });
  if (found == items_.end()) return nullptr;
  std::unique_ptr<LinguisticItem> owned = std::move(*found);
  items_.erase(found);
  // The parent keeps the rest of its run: a bound left on the item would reach into the stream
  // that takes it, and dangle once that one is cleared.
  if (LinguisticItem* parent = item->parent_; parent != nullptr) {
    const bool first = parent->first_daughter_ == item;
    const bool last = parent->last_daughter_ == item;
    if (first) parent->first_daughter_ = last ? nullptr : item->next_;
    if (last) parent->last_daughter_ = first ? nullptr : item->prev_;
    item->parent_ = nullptr;
  }
  if (item->prev_ != nullptr) item->prev_->next_ = item->next_;
  if (item->next_ != nullptr) item->next_->prev_ = item->prev_;
  if (head_ == item) head_ = item->next_;
  if (tail_ == item) tail_ = item->prev_;
  item->prev_ = nullptr;
  item->next_ = nullptr;
  item->stream_ = nullptr;
  return owned;
}

LinguisticItem* LinguisticStream::Adopt(std::unique_ptr<LinguisticItem> owned) {
  LinguisticItem* item = owned.get();
  items_.push_back(std::move(owned));
  item->stream_ = this;
  item->prev_ = nullptr;
  item->next_ = nullptr;
  if (head_ == nullptr) {
    head_ = item;
  } else {
    tail_->AppendSibling(item);
  }
  tail_ = item;
  return item;
}

LinguisticItem* LinguisticStream::ItemAt(int n) const {
  if (n < 0) return nullptr;
  LinguisticItem* item = head_;
  for (; item != nullptr && n > 0; --n) item = item->next();
  return item;
}

int LinguisticStream::Length() const {
  int length = 0;
  for (const LinguisticItem* item = head_; item != nullptr; item = item->next()) ++length;
  return length;
}

void LinguisticStream::Clear() {
  items_.clear();
  head_ = nullptr;
  tail_ = nullptr;
}

int ItemIndex(const LinguisticItem* item) {
  if (item == nullptr) return -1;
  int index = 0;
  for (const LinguisticItem* before = item->prev(); before != nullptr; before = before->prev()) {
    ++index;
  }
  return index;
}

std::string ItemToString(const LinguisticItem* item) {
  return item == nullptr ? "NULL" : item->features().ToString();
}

int NumDaughters(const LinguisticItem& item) {
  int count = 0;
  ForEachDaughter(item, [&](const LinguisticItem*) { return ++count, true; });
  return count;
}

int NumGrandchildren(const LinguisticItem& item) {
  int count = 0;
  ForEachDaughter(item, [&](const LinguisticItem* daughter) {
    count += NumDaughters(*daughter);
    return true;
  });
  return count;
}

int NumGreatGrandchildren(const LinguisticItem& item) {
  int count = 0;
  ForEachDaughter(item, [&](const LinguisticItem* daughter) {
    count += NumGrandchildren(*daughter);
    return true;
  });
  return count;
}

std::string NumDaughtersString(const LinguisticItem& item) {
  return IntToString(NumDaughters(item));
}

std::string NumGrandchildrenString(const LinguisticItem& item) {
  return IntToString(NumGrandchildren(item));
}

std::string NumGreatGrandchildrenString(const LinguisticItem& item) {
  return IntToString(NumGreatGrandchildren(item));
}

bool IsFirstGrandchild(const LinguisticItem& item) {
  const LinguisticItem* parent = item.parent();
  const LinguisticItem* grandparent = parent == nullptr ? nullptr : parent->parent();
  if (grandparent == nullptr || grandparent->first_daughter() == nullptr) return false;
  return grandparent->first_daughter()->first_daughter() == &item;
}

bool IsLastGrandchild(const LinguisticItem& item) {
  const LinguisticItem* parent = item.parent();
  const LinguisticItem* grandparent = parent == nullptr ? nullptr : parent->parent();
  if (grandparent == nullptr || grandparent->last_daughter() == nullptr) return false;
  return grandparent->last_daughter()->last_daughter() == &item;
}

}  // namespace speech::fenra
