// Corrects the links of one list after items were added to or removed from a neighbouring list.
// `from` is the first item whose links can be affected. A negative argument is logged and changes
// nothing.
#pragma once

#include <algorithm>
#include <initializer_list>

#include "base/logging.h"
#include "vocalis/schemas/linguistic/links.pb.h"

namespace speech::tts {
namespace internal {

inline bool AreValidPositions(std::initializer_list<int> positions, const char* operation) {
  if (std::min(positions) >= 0) return true;
  LOG(ERROR) << "Invalid parameter in " << operation;
  return false;
}

inline void ClearChildren(Links* links) {
  links->clear_first_child();
  links->clear_last_child();
}

// Calls `adjust` for the links of each item that has children. A range with one end is dropped.
template <typename List, typename Adjust>
void AdjustChildRanges(List* list, int from, const char* operation, Adjust adjust) {
  for (int i = from; i < list->size(); ++i) {
    const Links& links = list->Get(i).links();
    if (links.has_first_child() != links.has_last_child()) {
      ClearChildren(list->Mutable(i)->mutable_links());
      LOG(ERROR) << "Missing child in " << operation;
    } else if (links.has_first_child()) {
      adjust(list->Mutable(i)->mutable_links());
    }
  }
}

}  // namespace internal

// A child was inserted at the position `inserted`.
template <typename List>
void RenumberChildrenOnAdd(List* list, int from, int inserted) {
  if (!internal::AreValidPositions({from, inserted}, __func__)) return;
  internal::AdjustChildRanges(list, from, __func__, [=](Links* links) {
    if (links->first_child() >= inserted) links->set_first_child(links->first_child() + 1);
    if (links->last_child() >= inserted) links->set_last_child(links->last_child() + 1);
  });
}

// A parent was inserted at the position `inserted`.
template <typename List>
void RenumberParentsOnAdd(List* list, int inserted) {
  if (!internal::AreValidPositions({inserted}, __func__)) return;
  for (auto& item : *list) {
    if (!item.links().has_parent() || item.links().parent() < inserted) continue;
    item.mutable_links()->set_parent(item.links().parent() + 1);
  }
}

// A run of children was removed: either some of one parent's, or all of several parents'.
template <typename List>
void RenumberChildrenOnRemove(List* list, int from, int first, int count) {
  if (!internal::AreValidPositions({from, first, count}, __func__) || count == 0) return;
  const int end = first + count;
  internal::AdjustChildRanges(list, from, __func__, [=](Links* links) {
    if (links->first_child() >= first && links->last_child() < end) {
      internal::ClearChildren(links);
      return;
    }
    if (links->last_child() >= first) links->set_last_child(links->last_child() - count);
    if (links->first_child() >= end) links->set_first_child(links->first_child() - count);
  });
}

// A run of parents was removed. Their children, if any are left, become orphans.
template <typename List>
void RenumberParentsOnRemove(List* list, int first, int from, int count) {
  if (!internal::AreValidPositions({first, from, count}, __func__) || count == 0) return;
  for (int i = from; i < list->size(); ++i) {
    if (!list->Get(i).links().has_parent()) continue;
    Links* links = list->Mutable(i)->mutable_links();
    if (links->parent() >= first + count) {
      links->set_parent(links->parent() - count);
    } else if (links->parent() >= first) {
      links->clear_parent();
    }
  }
}

}  // namespace speech::tts
